// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm2.h"
#include "ui_Kavelodisp.h"

#include "Errors.h"
#include "PathRules.h"
#include "VirtualKeys.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtMath>

namespace kavelo {

namespace {
// How far a right-button drag of one pixel moves the scrub target.
constexpr int scrubUnitsPerPixel = 3;
}

TForm2::TForm2(MediaPlayer& player, std::function<bool()> closeEndsMovie, QPoint place)
    : ui(std::make_unique<Ui::TForm2>()), MPlay1(player), m_closeEndsMovie(std::move(closeEndsMovie)), m_place(place)
{
    ui->setupUi(this);
    MPlay1.setDisplay(ui->Panel1);
    ui->Panel1->installEventFilter(this);
    guarded([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::FormCreate()
{
    move(m_place);
}

void TForm2::setCaption(const QString& caption)
{
    // "[*]" would otherwise become Qt's modified-marker placeholder.
    QString literal = caption;
    setWindowTitle(literal.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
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
    if (MPlay1.DeviceID() == 0)
        return;
    if (MPlay1.Mode() == MediaPlayer::mpPlaying)
        MPlay1.Pause();
    else
        MPlay1.Play();
}

void TForm2::Panel1DblClick()
{
    if (MPlay1.DeviceID() == 0)
        return;
    const MediaPlayer::Action action(MPlay1);
    MPlay1.Stop();
    MPlay1.setPosition(0);
    MPlay1.Play();
}

void TForm2::Panel1MouseDown(Qt::MouseButton button, int x)
{
    if (MPlay1.DeviceID() == 0 || button != Qt::RightButton)
        return;
    if (MPlay1.Mode() != MediaPlayer::mpPaused)
        MPlay1.Pause();
    Dragging = true;
    DragX = x;
    DragPos = MPlay1.Position();
}

void TForm2::Panel1MouseMove(int x)
{
    if (MPlay1.DeviceID() == 0 || !Dragging)
        return;
    const int length = MPlay1.Length();
    // Wide: a movie of unknown length is as long as an int allows.
    const qint64 target = qint64(MPlay1.Position()) + qint64(x - DragX) * scrubUnitsPerPixel;
    if (target < 0)
        DragPos = 0;
    else if (target > length)
        DragPos = length - 1;
    else
        DragPos = int(target);
    showProgress(DragPos, length);
}

void TForm2::Panel1MouseUp(Qt::MouseButton button)
{
    // A release that no press on the panel began seeks all the same.
    if (MPlay1.DeviceID() == 0 || button != Qt::RightButton)
        return;
    Dragging = false;
    const MediaPlayer::Action action(MPlay1);
    MPlay1.setPosition(DragPos);
    MPlay1.Play();
}

void TForm2::releaseScrubAt(int position)
{
    DragPos = position;
    Panel1MouseUp(Qt::RightButton);
}

void TForm2::FormKeyDown(int& key, int)
{
    if (MPlay1.DeviceID() == 0)
        return;
    const MediaPlayer::Action action(MPlay1);
    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        if (MPlay1.Mode() != MediaPlayer::mpPlaying)
            MPlay1.Play();
        break;
    case VK_HOME:
        Panel1DblClick();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (MPlay1.Mode() != MediaPlayer::mpPaused)
            MPlay1.Pause();
        MPlay1.setPosition(MPlay1.Position() + (key == VK_LEFT ? -1 : 1));
        break;
    case VK_UP:
    case VK_DOWN:
        if (MPlay1.Mode() == MediaPlayer::mpPaused)
            MPlay1.Play();
        else
            MPlay1.Pause();
        break;
    default:
        break;
    }
}

void TForm2::FormClose()
{
    if (MPlay1.DeviceID() == 0 || !m_closeEndsMovie())
        return;
    // One unit before the end: a Play at the very end would start the movie over.
    const MediaPlayer::Action action(MPlay1);
    MPlay1.Stop();
    MPlay1.setPosition(MPlay1.Length() - 1);
    MPlay1.Play();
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
    int key = virtualKey(event->key());
    guarded([&] { FormKeyDown(key, shiftState(event->modifiers())); });
    QWidget::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    // The window only hides; it lives as long as the program.
    event->accept();
}

} // namespace kavelo
