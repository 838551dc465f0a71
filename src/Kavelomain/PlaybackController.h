// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MediaPlayer.h"
#include "PlaylistModel.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace kavelo {

// The rules of playback, apart from any window: which entry plays
// (PlayIndex), what follows it, and what each command does to the media
// device, each command one action of the device. The windows' handlers, the
// poll, the media keys and the desktop's player controls all come here.
class PlaybackController final : public QObject {
    Q_OBJECT

public:
    // The options of the list window's menu that playback follows.
    struct Options {
        // Next1: at a movie's end the list moves on.
        const QAction* advance;
        // Rep1: after the last entry comes the first.
        QAction* repeat;
        // Snd1: closing the video window ends the movie.
        const QAction* closeEnds;
    };
    // What playback asks of the list window.
    struct ListWindow {
        // The selected entry, -1 when none is.
        std::function<int()> selected;
        // Shows entry i selected.
        std::function<void(int)> select;
        // Opens the movie at fullPath in the video window and plays it.
        std::function<void(const QByteArray&)> playFile;
    };
    // The commands of the media keys and of the desktop's player controls.
    enum class Command { PlayPause, Play, Pause, Stop, Next, Previous };

    // The right-button scrub: whether one is under way, the x it started at
    // and the position its release seeks to.
    struct Drag {
        bool Dragging = false;
        int DragX = 0;
        int DragPos = 0;
    };

    // list is the list window's, null once it closed.
    PlaybackController(MediaPlayer& player, const std::unique_ptr<PlaylistModel>& list, Options options,
                       ListWindow window);

    const MediaPlayer& player() const { return m_player; }
    bool isOpen() const { return m_player.DeviceID() != 0; }
    void setDisplay(QWidget* panel) { m_player.setDisplay(panel); }
    void setVolume(double volume) { m_player.setVolume(volume); }
    // The entry started last, -1 when none is.
    int playIndex() const { return PlayIndex; }
    bool repeats() const;
    void setRepeats(bool repeat);
    // The entry Next or Previous would start, -1 when there is none.
    int nextEntry() const;
    int previousEntry() const;
    // Something to play: a movie open, or entries to start.
    bool canPlay() const;
    // The position the video window shows: a scrub's target while one is under way.
    int shownPosition() const;
    Drag drag() const { return m_drag; }

    // Entry i starts: what is open closes, and the entry's movie opens and plays.
    void start(int entry);
    // The poll: at a movie's end the list moves on; a movie that stands
    // still too long is closed and reported. Whether the movie plays on, its
    // progress to be shown.
    bool poll();

    // The list's edits: PlayIndex follows the entry it names.
    void entryRemoved(int i);
    void entryMoved(int from, int to);
    void listCleared();

    // The video window's commands; each does nothing without an open movie.
    void playOrPause();
    void resumeOrPause();
    void play();
    void restart();
    void step(int units);
    void beginScrub(int x);
    // Whether a scrub is under way; its target then follows x.
    bool moveScrub(int x);
    void endScrub();
    void videoClosed();

    // A command of the media keys or the desktop; a failure shows its box. Whether it succeeded.
    bool perform(Command command);
    // Seeks to position and plays, as the release of a scrub there does.
    void seek(int position);
    // Seeks by units from where the movie is, clamped as a scrub is.
    void seekBy(qint64 units);

signals:
    // The position jumped: a seek, a step, a restart, a stop.
    void seeked();

private:
    void stop();
    // With nothing open, as Play has it.
    void startSelectedOrFirst();
    // The entry given starts and the list shows it selected; -1 starts none.
    void startShown(int entry);
    // A scrub's target from any wide number: within the movie, the very end one unit before it.
    int clamped(qint64 target) const;
    // Closes and reports a movie that plays but has not moved for stallPolls polls.
    void checkStill(int position);

    MediaPlayer& m_player;
    const std::unique_ptr<PlaylistModel>& m_list;
    const Options m_options;
    const ListWindow m_window;
    int PlayIndex = -1;
    Drag m_drag;
    // The position the poll saw last, and for how many polls since it has stood still.
    int m_lastPosition = -1;
    int m_stillPolls = 0;
};

} // namespace kavelo
