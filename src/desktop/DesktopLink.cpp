// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/DesktopLink.h"

#include "core/PlaybackController.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "widgets/Guarded.h"

#include <QKeyEvent>
#include <QWidget>
#include <optional>

namespace kavelo {

namespace {

// Media keys on the focused list or video window. The keyboard's play/pause
// key arrives from X11 as Key_MediaPlay (XF86AudioPlay), so that one toggles,
// as the desktops' own media-key handlers have it.
class MediaKeys final : public QObject {
    using Command = PlaybackController::Command;

    // An empty result means the key is not a media key; eventFilter() then leaves the event to the
    // window.
    static std::optional<Command> commandOf(int key)
    {
        switch (key) {
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause:
            return Command::PlayPause;
        case Qt::Key_MediaPause:
            return Command::Pause;
        case Qt::Key_MediaStop:
            return Command::Stop;
        case Qt::Key_MediaNext:
            return Command::Next;
        case Qt::Key_MediaPrevious:
            return Command::Previous;
        default:
            return std::nullopt;
        }
    }

public:
    MediaKeys(QObject* parent, PlaybackController& playback) : QObject(parent), m_playback(playback) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const std::optional<Command> command = commandOf(static_cast<QKeyEvent*>(event)->key());
        if (command)
            guarded([&] { m_playback.perform(*command); });
        // A media key is consumed and the window does not see it; every other press goes on to the
        // window as usual.
        return command.has_value();
    }

private:
    PlaybackController& m_playback;
};

// Whether the video window can be seen changes with these.
class VisibilityEvents final : public QObject {
public:
    // The timer is the parent, so the filter is deleted with the timer it starts.
    VisibilityEvents(QWidget& window, QTimer& update) : QObject(&update), m_update(update)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The filter runs before the window has handled the event, so visibility is not read
            // here but when the timer fires. Starting a timer that already runs restarts it: a
            // burst of events still ends in one update.
            m_update.start();
            break;
        default:
            break;
        }
        // The filter just watches: the window must still get its own show, hide and state events.
        return false;
    }

private:
    QTimer& m_update;
};

} // namespace

DesktopLink::DesktopLink(PlaybackController& playback, QWidget& listWindow, QWidget& videoWindow, Mpris::Window window)
    : m_playback(playback), m_videoWindow(videoWindow)
{
    // One filter serves both windows; as a child of the link it goes when the link does.
    auto* keys = new MediaKeys(this, m_playback);
    listWindow.installEventFilter(keys);
    videoWindow.installEventFilter(keys);

    // Single shot at interval 0 fires once when control is back in the event loop, which folds
    // many stateChanged signals of one handler into one update.
    m_update.setSingleShot(true);
    m_update.setInterval(0);
    connect(&m_update, &QTimer::timeout, this, [this] { guarded([this] { update(); }); });
    const auto update = [this] { m_update.start(); };
    connect(&m_playback, &PlaybackController::stateChanged, &m_update, update);
    new VisibilityEvents(videoWindow, m_update);

    // update() uses both objects without a check, so they must be set before the timer can first
    // fire.
    m_screenSaver = std::make_unique<ScreenSaverInhibitor>(videoWindow);
    m_mpris = std::make_unique<Mpris>(m_playback, std::move(window));
}

DesktopLink::~DesktopLink()
{
    // Members are destroyed in reverse order, the MPRIS player and the inhibitor before the timer;
    // a pending update must not fire in between.
    m_update.stop();
}

bool DesktopLink::playingInView() const
{
    const MediaPlayer& player = m_playback.player();
    // isVisible() stays true for a minimised window, hence the separate test. A paused movie does
    // not count.
    return player.DeviceID() != 0 && player.Mode() == MediaPlayer::mpPlaying && m_videoWindow.isVisible()
        && !m_videoWindow.isMinimized();
}

void DesktopLink::update()
{
    m_screenSaver->setInhibited(playingInView());
    m_mpris->refresh();
}

} // namespace kavelo
