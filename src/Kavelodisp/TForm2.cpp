// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelodisp/TForm2.h"
#include "ui_Kavelodisp.h"

#include "core/Options.h"
#include "system/PathRules.h"
#include "system/VirtualKeys.h"
#include "widgets/Guarded.h"
#include "widgets/IdlePointer.h"
#include "widgets/VideoPanel.h"
#include "widgets/WindowPlace.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtMath>
#include <mutex>

namespace kavelo {

namespace {
// A screen reader sees the video window as a window, named by its caption:
// a plain top-level widget is only a filler to it.
QAccessibleInterface* videoWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(TForm2::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}
} // namespace

TForm2::TForm2(PlaybackController& playback, const Options& options)
    : ui(std::make_unique<Ui::TForm2>()), m_playback(playback), m_options(options), MPlay1(playback.player())
{
    ui->setupUi(this);
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(videoWindowAccessible); });
    m_pointer = new IdlePointer(*ui->Panel1, [this] { return MPlay1.Mode() == MediaPlayer::mpPlaying && !drag().Dragging; });
    connect(&m_playback, &PlaybackController::stateChanged, m_pointer, &IdlePointer::follow);
    ui->Panel1->installEventFilter(this);
    connect(&m_playback, &PlaybackController::opened, this, &TForm2::showOpened);
    connect(&m_playback, &PlaybackController::progress, this, &TForm2::showProgress);
    connect(&m_options, &Options::changed, this, [this](Option option, bool on) {
        if (option == Option::Disp1)
            followDisp1(on);
    });
    guarded([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    // The frame goes there once the first movie gives the window its size.
    move(m_place);
}

void TForm2::showOpened(QSize picture, const QByteArray& fullPath, PlaybackController::StartedBy by)
{
    // The movie's size in logical pixels, as far as the screen it opens on has
    // room; the surface scales the picture to whatever size the window is, so
    // a window the user maximized or made full screen stays so.
    if (!picture.isEmpty() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        fitToPicture(*this, m_placed ? savedFrame().topLeft() : m_place, picture);
        m_placed = true;
        m_beforeFullScreen.reset();
    }
    setCaption(QFile::decodeName(fullPath));
    // Without video there is nothing to show: the window would be an empty black area.
    if (m_options[Option::Disp1] || picture.isEmpty()) {
        hide();
    } else if (by == PlaybackController::StartedBy::List) {
        // The user may be at work in the list: it keeps the keyboard.
        show();
        raise();
    } else {
        showInFront(this);
    }
}

void TForm2::followDisp1(bool hidden)
{
    if (!m_playback.isOpen())
        return;
    if (hidden)
        hide();
    else
        showInFront(this);
}

void TForm2::showOrHide()
{
    if (isVisible())
        hide();
    else if (m_playback.isOpen())
        showInFront(this);
}

VideoDisplay TForm2::display() const
{
    return displayIn(ui->Panel1);
}

void TForm2::restoreFrame(QPoint place, QSize)
{
    m_place = place;
    move(m_place);
}

QRect TForm2::savedFrame() const
{
    return m_beforeFullScreen ? m_beforeFullScreen->frame : frameBounds(*this);
}

void TForm2::toggleFullScreen()
{
    if (isFullScreen()) {
        leaveFullScreen();
        m_beforeFullScreen.reset();
    } else {
        m_beforeFullScreen = enterFullScreen(*this);
    }
}

void TForm2::leaveFullScreen()
{
    if (isFullScreen())
        kavelo::leaveFullScreen(*this, m_beforeFullScreen);
}

void TForm2::setCaption(const QString& caption)
{
    // "[*]" would otherwise become Qt's modified-marker placeholder.
    QString literal = caption;
    literal.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (literal == windowTitle())
        return;
    setWindowTitle(literal);
    // Where Qt draws the title bar itself (Wayland without the compositor's),
    // it draws the new title only as it paints the window again; the panel
    // hides the window and the picture is a window of its own, so a pixel
    // of the panel is painted again.
    ui->Panel1->update(0, 0, 1, 1);
    // A screen reader keeps the name it was told last: it is told each new one.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void TForm2::showProgress(int position, int length)
{
    const QString name = QFile::decodeName(splitPath(MPlay1.FileName()).name);
    // A number no movie reaches, below zero or beyond a day, is a damaged file's or not known yet.
    const auto shown = [this](int units) {
        return units < 0 || units > MPlay1.UnitsPerSecond() * 86400 ? QStringLiteral("?") : QString::number(units);
    };
    // In one step: a name holding "%1" must not take the numbers.
    setCaption(QStringLiteral("%1 [%2/%3]").arg(name, shown(position), shown(length)));
}

void TForm2::Panel1Click()
{
    m_playback.playOrPause();
}

void TForm2::Panel1DblClick()
{
    m_playback.restart();
}

void TForm2::Panel1MouseDown(Qt::MouseButton button, int x)
{
    if (button == Qt::RightButton)
        m_playback.beginScrub(x);
}

void TForm2::Panel1MouseMove(int x)
{
    m_playback.moveScrub(x);
}

void TForm2::Panel1MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        m_playback.endScrub();
}

void TForm2::FormKeyDown(int& key, int)
{
    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        m_playback.play();
        break;
    case VK_HOME:
        m_playback.restart();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        m_playback.step(key == VK_LEFT ? -1 : 1);
        break;
    case VK_UP:
    case VK_DOWN:
        m_playback.resumeOrPause();
        break;
    default:
        break;
    }
}

void TForm2::FormClose()
{
    m_playback.videoClosed();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->Panel1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();
    const int x = qFloor(mouse->position().x());
    m_pointer->wake();
    guarded([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (button == Qt::LeftButton)
                m_leftPressed = true;
            Panel1MouseDown(button, x);
            break;
        case QEvent::MouseButtonDblClick:
            // The press of a double-click starts no click of its own.
            if (button == Qt::LeftButton) {
                m_leftPressed = false;
                Panel1DblClick();
            }
            Panel1MouseDown(button, x);
            break;
        case QEvent::MouseButtonRelease:
            if (button == Qt::LeftButton && m_leftPressed) {
                m_leftPressed = false;
                if (ui->Panel1->rect().contains(mouse->position().toPoint()))
                    Panel1Click();
            }
            Panel1MouseUp(button);
            break;
        default:
            Panel1MouseMove(x);
            break;
        }
    });
    return true;
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    m_pointer->wake();
    int key = virtualKey(event->key());
    guarded([&] {
        // A key held down would flip the window to and fro.
        if ((event->key() == Qt::Key_F11 || event->key() == Qt::Key_F) && !event->isAutoRepeat())
            toggleFullScreen();
        else if (event->key() == Qt::Key_Escape && isFullScreen())
            toggleFullScreen();
        FormKeyDown(key, shiftState(event->modifiers()));
    });
    QWidget::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent* event)
{
    // Shown as a window again, it has a frame of its own to report.
    if (!isFullScreen())
        m_beforeFullScreen.reset();
    QWidget::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    // The window only hides, to show again as it was before full screen; it lives as long as the program.
    if (isFullScreen()) {
        hide();
        leaveFullScreen();
    }
    event->accept();
}

} // namespace kavelo
