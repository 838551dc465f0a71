// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "Mpris.h"
#include "ScreenSaverInhibitor.h"
#include "TForm2.h"

#include <QKeyEvent>
#include <optional>

namespace kavelo {

namespace {

// Media keys on the focused list or video window. The keyboard's play/pause
// key arrives from X11 as Key_MediaPlay (XF86AudioPlay), so that one toggles,
// as the desktops' own media-key handlers have it.
class MediaKeys final : public QObject {
    using Command = PlaybackController::Command;

    // Any key not listed gives nullopt, which makes the filter let the press through.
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
            m_playback.perform(*command);
        // True ends the event here, so a media key is not handled a second time by the window;
        // every other key goes on as usual.
        return command.has_value();
    }

private:
    PlaybackController& m_playback;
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
            // Only starts the timer, as the event is filtered before the window has acted on it;
            // the state is read later, in updateDesktop.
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
    auto* keys = new MediaKeys(this, *m_playback);
    // A key press the focused child ignores is passed up to its window, so a filter on the window
    // is enough.
    installEventFilter(keys);
    Form2->installEventFilter(keys);

    // With a single shot at interval 0 the update runs once control is back in the event loop.
    // Starting a timer that is already waiting just restarts it, so a burst of changes ends in one
    // update that sees the final state.
    m_desktopUpdate.setSingleShot(true);
    m_desktopUpdate.setInterval(0);
    connect(&m_desktopUpdate, &QTimer::timeout, this, [this] { guarded([this] { updateDesktop(); }); });
    const auto update = [this] { m_desktopUpdate.start(); };
    MPlay1.setChangeHandler(update);
    // Owned by Form2, its parent, so it needs no delete here.
    new VisibilityEvents(*Form2, m_desktopUpdate);
    // The end of a movie and the end of the list are seen by the poll.
    connect(&Timer1, &QTimer::timeout, &m_desktopUpdate, update);
    connect(ui->Rep1, &QAction::toggled, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::rowsInserted, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::rowsRemoved, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::dataChanged, &m_desktopUpdate, update);
    connect(PathList.get(), &PlaylistModel::modelReset, &m_desktopUpdate, update);

    m_screenSaver = std::make_unique<ScreenSaverInhibitor>(*Form2);
    m_mpris = std::make_unique<Mpris>(*m_playback, Mpris::Window{[this] { showInFront(this); }, [this] { Exit1Click(); }});
}

bool TForm1::playingInView() const
{
    // Mode() is asked only once DeviceID() is non-zero. A paused movie does not count, nor does
    // one playing in a hidden or minimized window, so the screen saver is held off only while
    // there is a picture to see.
    return MPlay1.DeviceID() != 0 && MPlay1.Mode() == MediaPlayer::mpPlaying && Form2->isVisible()
        && !Form2->isMinimized();
}

void TForm1::updateDesktop()
{
    // Both parts are checked because the connections made in linkDesktop outlast unlinkDesktop: a
    // later tick of Timer1 can still start the update after they are gone.
    if (m_screenSaver)
        m_screenSaver->setInhibited(playingInView());
    if (m_mpris)
        m_mpris->refresh();
}

void TForm1::unlinkDesktop()
{
    // A waiting update is dropped and the player's handler removed first, so neither acts on the
    // parts while they are taken down.
    m_desktopUpdate.stop();
    MPlay1.setChangeHandler(nullptr);
    m_mpris.reset();
    m_screenSaver.reset();
}

} // namespace kavelo
