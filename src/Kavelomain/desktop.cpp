// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "Mpris.h"
#include "ScreenSaverInhibitor.h"
#include "TForm2.h"
#include "VirtualKeys.h"

#include <QKeyEvent>

namespace kavelo {

namespace {

// Media keys on the focused list or video window. The keyboard's play/pause
// key arrives from X11 as Key_MediaPlay (XF86AudioPlay), so that one toggles,
// as the desktops' own media-key handlers have it.
class MediaKeys final : public QObject {
public:
    explicit MediaKeys(TForm1& form) : QObject(&form), m_form(form) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        void (TForm1::*action)() = nullptr;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause:
            action = &TForm1::MediaPlayPause;
            break;
        case Qt::Key_MediaPause:
            action = &TForm1::MediaPause;
            break;
        case Qt::Key_MediaStop:
            action = &TForm1::MediaStop;
            break;
        case Qt::Key_MediaNext:
            action = &TForm1::MediaNext;
            break;
        case Qt::Key_MediaPrevious:
            action = &TForm1::MediaPrevious;
            break;
        default:
            return false;
        }
        TForm1& form = m_form;
        guarded([&form, action] { (form.*action)(); });
        return true;
    }

private:
    TForm1& m_form;
};

// Whether the video window can be seen changes with these.
class VisibilityEvents final : public QObject {
public:
    VisibilityEvents(QWidget& window, QTimer& update) : QObject(&window), m_update(update)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            m_update.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer& m_update;
};

} // namespace

void TForm1::linkDesktop()
{
    auto* keys = new MediaKeys(*this);
    installEventFilter(keys);
    Form2->installEventFilter(keys);

    m_desktopUpdate.setSingleShot(true);
    m_desktopUpdate.setInterval(0);
    connect(&m_desktopUpdate, &QTimer::timeout, this, [this] { guarded([this] { updateDesktop(); }); });
    const auto update = [this] { m_desktopUpdate.start(); };
    MPlay1.setChangeHandler(update);
    new VisibilityEvents(*Form2, m_desktopUpdate);
    // The end of a movie and the end of the list are seen by the poll.
    connect(&Timer1, &QTimer::timeout, &m_desktopUpdate, update);
    connect(ui->Rep1, &QAction::toggled, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::rowsInserted, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::rowsRemoved, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::dataChanged, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::modelReset, &m_desktopUpdate, update);

    m_screenSaver = std::make_unique<ScreenSaverInhibitor>(*Form2);
    m_mpris = std::make_unique<Mpris>(*this);
}

bool TForm1::playingInView() const
{
    return MPlay1.DeviceID() != 0 && MPlay1.Mode() == MediaPlayer::mpPlaying && Form2->isVisible()
        && !Form2->isMinimized();
}

void TForm1::updateDesktop()
{
    if (m_screenSaver)
        m_screenSaver->setInhibited(playingInView());
    if (m_mpris)
        m_mpris->refresh();
}

void TForm1::unlinkDesktop()
{
    m_desktopUpdate.stop();
    MPlay1.setChangeHandler(nullptr);
    m_mpris.reset();
    m_screenSaver.reset();
}

void TForm1::MediaPlayPause()
{
    if (MPlay1.DeviceID() == 0)
        MediaPlay();
    else
        Form2->Panel1Click();
}

void TForm1::MediaPlay()
{
    if (MPlay1.DeviceID() != 0) {
        int key = VK_RETURN;
        Form2->FormKeyDown(key, 0);
        return;
    }
    // Nothing open: the selected entry starts, or the first.
    if (selectedIndex() < 0)
        selectEntry(0);
    ListBox1DblClick();
}

void TForm1::MediaPause()
{
    if (MPlay1.Mode() == MediaPlayer::mpPlaying)
        Form2->Panel1Click();
}

void TForm1::MediaStop()
{
    if (MPlay1.DeviceID() == 0)
        return;
    // As the restart does, without playing on.
    const MediaPlayer::Action action(MPlay1);
    MPlay1.Stop();
    MPlay1.setPosition(0);
}

int TForm1::nextEntry() const
{
    if (PlayIndex + 1 < PathList->size())
        return PlayIndex + 1;
    return repeats() && !PathList->isEmpty() ? 0 : -1;
}

int TForm1::previousEntry() const
{
    if (PlayIndex > 0 && PlayIndex <= PathList->size())
        return PlayIndex - 1;
    return repeats() && PlayIndex == 0 ? PathList->size() - 1 : -1;
}

void TForm1::MediaNext()
{
    const int next = nextEntry();
    if (next < 0)
        return;
    selectEntry(next);
    ListBox1DblClick();
}

void TForm1::MediaPrevious()
{
    const int previous = previousEntry();
    if (previous < 0)
        return;
    selectEntry(previous);
    ListBox1DblClick();
}

void TForm1::MediaSeek(int position)
{
    if (MPlay1.DeviceID() == 0)
        return;
    Form2->releaseScrubAt(position);
}

bool TForm1::repeats() const
{
    return ui->Rep1->isChecked();
}

void TForm1::setRepeats(bool repeat)
{
    ui->Rep1->setChecked(repeat);
}

} // namespace kavelo
