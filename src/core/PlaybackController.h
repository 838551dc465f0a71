// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Options.h"
#include "core/PlaylistModel.h"
#include "media/MediaPlayer.h"

#include <QObject>
#include <QSize>
#include <functional>
#include <optional>

namespace kavelo {

// The rules of playback, apart from any window: which entry plays
// (PlayIndex), what follows it, and what each command does to the media
// device, each command one action of the device. The windows' handlers, the
// poll, the media keys and the desktop's player controls all come here; a
// command that fails throws, and whoever gave it shows the failure.
class PlaybackController final : public QObject {
    Q_OBJECT

public:
    // The commands of the media keys and of the desktop's player controls.
    enum class Command { PlayPause, Play, Pause, Stop, Next, Previous };

    // The right-button scrub: whether one is under way, the x it started at
    // and the position its release seeks to.
    struct Drag {
        bool Dragging = false;
        int DragX = 0;
        int DragPos = 0;
    };

    // PlayIndex follows the entries of list as they are edited.
    PlaybackController(MediaPlayer& player, const PlaylistModel& list, Options& options);
    ~PlaybackController() override;

    const MediaPlayer& player() const { return m_player; }
    bool isOpen() const { return m_player.DeviceID() != 0; }
    void setVolume(double volume) { m_player.setVolume(volume); }
    // The list window's selected entry, -1 when none is; Play with nothing open starts it.
    void setSelection(std::function<int()> selected) { m_selected = std::move(selected); }
    // The entry started last, -1 when none is.
    int playIndex() const { return PlayIndex; }
    bool repeats() const { return m_options[Option::Rep1]; }
    void setRepeats(bool repeat) { m_options.set(Option::Rep1, repeat); }
    // The entry Next or Previous would start, -1 when there is none.
    int nextEntry() const;
    int previousEntry() const;
    // Something to play: a movie open, or entries to start.
    bool canPlay() const;
    // The position the video window shows: a scrub's target while one is under way.
    int shownPosition() const;
    Drag drag() const { return m_drag; }

    // Who starts a movie: the user (a command, a key, the desktop's controls),
    // or the list moving on by itself.
    enum class StartedBy { User, List };
    // Entry i starts: what is open closes, and the entry's movie opens and plays.
    void start(int entry, StartedBy by = StartedBy::User);
    // The poll: at a movie's end the list moves on; a movie that stands
    // still too long is closed and reported.
    void poll();

    // The video window's commands; each does nothing without an open movie.
    void playOrPause();
    void resumeOrPause();
    void play();
    void restart();
    void step(int units);
    void beginScrub(int x);
    void moveScrub(int x);
    void endScrub();
    void videoClosed();

    // A command of the media keys or the desktop.
    void perform(Command command);
    // Seeks to position and plays, as the release of a scrub there does.
    void seek(int position);
    // Seeks by units from where the movie is, clamped as a scrub is.
    void seekBy(qint64 units);

signals:
    // Entry i is the one that starts now: the list shows it selected.
    void entryShown(int entry);
    // The movie at fullPath has opened, not yet playing; picture is its
    // natural size, empty without video.
    void opened(QSize picture, const QByteArray& fullPath, PlaybackController::StartedBy by);
    // Where the open movie stands, or the scrub's target while one is under way.
    void progress(int position, int length);
    // The position jumped: a seek, a step, a restart, a stop.
    void seeked();
    // After every command that may have changed the open file, the mode or
    // the position; at each poll, which finds a movie that ended by itself;
    // and after every edit of the entries and every change of an option.
    void stateChanged();

private:
    void stop();
    // Stops at position, and plays on from there when playOn: one action of the device.
    void stopAt(int position, bool playOn);
    // Plays when play is true, else pauses.
    void playIf(bool play);
    // With nothing open, as Play has it.
    void startSelectedOrFirst();
    // The entry given starts and the list shows it selected; -1 starts none.
    void startShown(int entry, StartedBy by = StartedBy::User);
    // A scrub's target from any wide number: within the movie, the very end one unit before it.
    int clamped(qint64 target) const;
    // Closes and reports a movie that plays but has not moved, nor shown any
    // other sign of the engine playing on, for stallPolls polls; one whose
    // next frame is due soon gets until then as well.
    void checkStill(int position);
    // Whether the poll plays on.
    bool pollOnce();

    MediaPlayer& m_player;
    const PlaylistModel& m_list;
    Options& m_options;
    std::function<int()> m_selected = [] { return -1; };
    int PlayIndex = -1;
    Drag m_drag;
    // The position the poll saw last, and for how many polls since it has stood still.
    int m_lastPosition = -1;
    int m_stillPolls = 0;
    // The sound's place at the poll before, where it plays.
    std::optional<double> m_lastSound;
};

} // namespace kavelo
