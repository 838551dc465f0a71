// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Core.h"
#include "ScriptedBackend.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kavelo;

namespace {

// Checks which entries a playback controller starts, how PlayIndex follows the list, how positions
// are clamped and when jumps are signalled, all on a scripted engine. Each test builds a fresh
// Playback, which joins a core to that engine and plays the list window's part. The test brings it
// to a state through starts, list edits and a position written straight into the engine, then runs
// the call under test and compares what controller, player and signals report. The written
// position has to come last in that setup, since starting or stopping a movie puts it back to 0.
constexpr int movieLength = 100;

// Playback with no window: the core on a list of scripted movies, and a
// list window that only records what it is shown.
struct Playback {
    // The lambdas below capture this, so a Playback has to stay where it was built. They write
    // this->selected because the parameter hides the member of the same name.
    explicit Playback(int entries, int selected = -1) : selected(selected)
    {
        QByteArrayList paths;
        for (int i = 0; i < entries; ++i) {
            paths << QByteArray("/movies/") + QByteArray::number(i) + ".avi";
            engine->files.insert(paths.last(), {QSize(320, 240), movieLength});
        }
        core.adder().addFiles(paths);
        controller.setSelection([this] { return this->selected; });
        // Feeds the shown entry back as the selection, as a real list would, and keeps it in
        // selections, so a test sees which entries were shown and how often.
        QObject::connect(&controller, &PlaybackController::entryShown, &controller, [this](int i) {
            selections << i;
            this->selected = i;
        });
    }

    // Entry i started, as from the list's double-click.
    void startAt(int i, int position = 0)
    {
        // The position goes into the engine directly, after the start: no seek runs through the
        // controller, and so none is signalled.
        controller.start(i);
        engine->pos = position;
    }
    // The open movie playing, paused, stopped or at its end, at position.
    void standAt(const QString& state, int position)
    {
        // Playing first gives each state the same footing: playOrPause() then surely pauses.
        // "playing" and "end" need no further command.
        controller.play();
        if (state == "paused")
            controller.playOrPause();
        else if (state == "stopped")
            controller.perform(PlaybackController::Command::Stop);
        // Set after Stop, which goes back to 0; otherwise "stopped" at 40 could not be reached.
        // "end" ignores the position asked for.
        engine->pos = state == "end" ? movieLength : position;
    }
    // The entry whose movie is open, -1 with none.
    int shownEntry() const
    {
        // Found by path, not by PlayIndex, so it can confirm PlayIndex independently. An open
        // movie whose entry has left the list also gives -1.
        return controller.isOpen() ? list.fullPaths().indexOf(player.FileName()) : -1;
    }

    // Owned by core through the unique_ptr below; this pointer is for scripting and looking, and
    // must not be deleted. It has to be declared before core, as members are initialised in order
    // of declaration, and the references into core after it.
    ScriptedBackend* engine = new ScriptedBackend;
    Core core{std::unique_ptr<MediaBackend>(engine)};
    PlaybackController& controller = core.playback();
    const MediaPlayer& player = core.player();
    PlaylistModel& list = core.playlist();
    Options& options = core.options();
    int selected;
    QList<int> selections;
};

} // namespace

// Each slot runs once for each row of its _data twin, whose values must follow the order of the
// columns. No state passes from row to row.
class TestPlaybackController : public QObject {
    Q_OBJECT

private slots:
    // What the poll does at a movie's end and before it.
    void pollAtTheEnd_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("playIndex");
        QTest::addColumn<int>("removedBefore"); // entries deleted ahead of the one playing
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<bool>("repeat");
        // Whether the poll reports progress, which it also does for a stopped movie but not for a
        // paused one.
        QTest::addColumn<bool>("playsOn");
        QTest::addColumn<int>("startedEntry"); // -1: nothing new starts
        QTest::addColumn<int>("playIndexAfter");

        QTest::newRow("middle entry ends: the next") << 3 << 1 << 0 << "end" << true << false << false << 2 << 2;
        QTest::newRow("first entry ends: the second") << 3 << 0 << 0 << "end" << true << true << false << 1 << 1;
        // Running off the end clears PlayIndex to -1, though nothing is loaded in its place.
        QTest::newRow("last ends: the list stops") << 3 << 2 << 0 << "end" << true << false << false << -1 << -1;
        QTest::newRow("last ends, repeat: the first") << 3 << 2 << 0 << "end" << true << true << false << 0 << 0;
        QTest::newRow("only entry, repeat: itself again") << 1 << 0 << 0 << "end" << true << true << false << 0 << 0;
        // Deleting two of four entries leaves two, but PlayIndex stays 3. The next would be 4,
        // beyond the list, so repeat goes to entry 0, by now /movies/2.avi.
        QTest::newRow("entries before it deleted, repeat") << 4 << 3 << 2 << "end" << true << true << false << 0 << 0;
        QTest::newRow("entries before it deleted") << 4 << 3 << 2 << "end" << true << false << false << -1 << -1;
        // With Next1 off, repeat has no say: PlayIndex stays 1 and the movie stays open.
        QTest::newRow("Next1 off: stays at the end") << 3 << 1 << 0 << "end" << false << true << false << -1 << 1;
        QTest::newRow("paused mid-movie: nothing") << 3 << 1 << 0 << "paused" << true << true << false << -1 << 1;
        QTest::newRow("playing mid-movie: progress") << 3 << 1 << 0 << "playing" << true << true << true << -1 << 1;
        QTest::newRow("stopped mid-movie: progress") << 3 << 1 << 0 << "stopped" << true << true << true << -1 << 1;
    }
    void pollAtTheEnd()
    {
        QFETCH(int, entries);
        QFETCH(int, playIndex);
        QFETCH(int, removedBefore);
        QFETCH(QString, state);
        QFETCH(bool, advance);
        QFETCH(bool, repeat);
        QFETCH(bool, playsOn);
        QFETCH(int, startedEntry);
        QFETCH(int, playIndexAfter);

        Playback p(entries);
        p.startAt(playIndex);
        // Entries move up after each delete, so removing entry 0 again and again takes them from
        // the front.
        for (int i = 0; i < removedBefore; ++i) {
            p.list.removeAt(0);
        }
        p.standAt(state, 40);
        p.options.set(Option::Next1, advance);
        p.options.set(Option::Rep1, repeat);
        // Taken after the start, which loads a movie itself; any difference later is the poll's
        // doing.
        const QByteArrayList loadsBefore = p.engine->loads;
        QSignalSpy progress(&p.controller, &PlaybackController::progress);

        p.controller.poll();
        QCOMPARE(progress.size(), playsOn ? 1 : 0);
        if (playsOn)
            QCOMPARE(progress.at(0), (QVariantList{40, movieLength}));

        QCOMPARE(p.controller.playIndex(), playIndexAfter);
        if (startedEntry < 0) {
            QCOMPARE(p.engine->loads, loadsBefore);
            // Empty although startAt() started an entry: start() with a given entry does not emit
            // entryShown, so selections holds just what the poll chose.
            QVERIFY(p.selections.isEmpty());
        } else {
            QCOMPARE(p.selections, QList<int>{startedEntry});
            QCOMPARE(p.player.FileName(), p.list.fullPath(startedEntry));
            QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
            QCOMPARE(p.player.Position(), 0);
        }
    }

    // The entries Next and Previous start, from any place in the list.
    void nextAndPrevious_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("playIndex");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");

        QTest::newRow("nothing started yet") << 3 << -1 << false << 0 << -1;
        QTest::newRow("middle") << 3 << 1 << false << 2 << 0;
        QTest::newRow("first") << 3 << 0 << false << 1 << -1;
        QTest::newRow("first, repeat: the last before it") << 3 << 0 << true << 1 << 2;
        QTest::newRow("last") << 3 << 2 << false << -1 << 1;
        QTest::newRow("last, repeat: the first after it") << 3 << 2 << true << 0 << 1;
        // PlayIndex 2 in a list of two: the next, 3, does not exist, but the previous, 1, does.
        QTest::newRow("beyond the list, after deletes") << 2 << 2 << false << -1 << 1;
        // PlayIndex 3 in a list of two: repeat takes the next to 0, but the previous, 2, is beyond
        // the list and repeat does not wrap it.
        QTest::newRow("beyond the list, repeat") << 2 << 3 << true << 0 << -1;
        QTest::newRow("empty list, repeat") << 0 << -1 << true << -1 << -1;
    }
    void nextAndPrevious()
    {
        QFETCH(int, entries);
        QFETCH(int, playIndex);
        QFETCH(bool, repeat);
        QFETCH(int, next);
        QFETCH(int, previous);

        // Entries ahead of the one playing deleted leave PlayIndex beyond the list.
        Playback p(std::max(entries, playIndex + 1));
        // For PlayIndex 3 and two entries, four are made, the last is started and two are deleted
        // from the front, which leaves PlayIndex at 3.
        if (playIndex >= 0)
            p.startAt(playIndex);
        while (p.list.size() > entries) {
            p.list.removeAt(0);
        }
        p.options.set(Option::Rep1, repeat);
        QCOMPARE(p.controller.playIndex(), playIndex);
        QCOMPARE(p.controller.nextEntry(), next);
        QCOMPARE(p.controller.previousEntry(), previous);

        const QByteArray open = p.player.FileName();
        p.controller.perform(PlaybackController::Command::Next);
        // Without a next entry the command changes nothing: unlike a poll at the end of the last
        // movie, it keeps PlayIndex.
        QCOMPARE(p.controller.playIndex(), next < 0 ? playIndex : next);
        QCOMPARE(p.player.FileName(), next < 0 ? open : p.list.fullPath(next));
    }

    // An edit of the list moves PlayIndex with the entry it names, and only that.
    void editsMovePlayIndex_data()
    {
        QTest::addColumn<int>("playIndex");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("playIndexAfter");

        // Stepping back to 1 makes the next entry 2, the one that moved into the deleted one's
        // place. Deleting entry 0 gives -1 for the same reason.
        QTest::newRow("delete the one playing") << 2 << "delete" << 2 << 1;
        QTest::newRow("delete the first while it plays") << 0 << "delete" << 0 << -1;
        QTest::newRow("delete one before it: kept as it is") << 2 << "delete" << 0 << 2;
        QTest::newRow("delete one after it") << 2 << "delete" << 3 << 2;
        QTest::newRow("move the one playing up") << 2 << "up" << 2 << 1;
        QTest::newRow("move the one playing down") << 2 << "down" << 2 << 3;
        // The move puts the playing entry at 1, yet PlayIndex stays 2: it follows a move of its
        // own entry, not of a neighbour.
        QTest::newRow("move the one above it down") << 2 << "down" << 1 << 2;
        QTest::newRow("move the one below it up") << 2 << "up" << 3 << 2;
        QTest::newRow("clear") << 2 << "clear" << -1 << -1;
    }
    void editsMovePlayIndex()
    {
        QFETCH(int, playIndex);
        QFETCH(QString, edit);
        QFETCH(int, entry);
        QFETCH(int, playIndexAfter);

        Playback p(4);
        p.startAt(playIndex);
        if (edit == "delete")
            p.list.removeAt(entry);
        else if (edit == "up")
            p.list.moveToNeighbour(entry, entry - 1);
        else if (edit == "down")
            p.list.moveToNeighbour(entry, entry + 1);
        else
            p.list.clear();
        QCOMPARE(p.controller.playIndex(), playIndexAfter);
    }

    // A scrub's target and a relative seek stay within the movie: the very end one unit before it.
    void scrubAndSeekAreClamped_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("playsFrom");

        // A pixel is worth three units: 40 + 10 * 3 = 70.
        QTest::newRow("forward") << 40 << 10 << 70 << 70;
        QTest::newRow("back") << 40 << -10 << 10 << 10;
        QTest::newRow("before the start") << 40 << -20 << 0 << 0;
        // A Play at the very end starts the movie over, as the device has it.
        QTest::newRow("onto the end") << 40 << 20 << 100 << 0;
        // 40 + 21 * 3 = 103 is past the end and becomes 99, while exactly 100 in the row above is
        // kept as the target.
        QTest::newRow("past the end") << 40 << 21 << 99 << 99;
        QTest::newRow("far past the end") << 40 << 1'000'000 << 99 << 99;
    }
    void scrubAndSeekAreClamped()
    {
        QFETCH(int, from);
        QFETCH(int, pixels);
        QFETCH(int, target);
        QFETCH(int, playsFrom);

        Playback p(1);
        p.startAt(0, from);
        // 500 is just where the drag begins; the distance from it counts, not the place itself.
        p.controller.beginScrub(500);
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPaused));
        QSignalSpy progress(&p.controller, &PlaybackController::progress);
        p.controller.moveScrub(500 + pixels);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.at(0), (QVariantList{target, movieLength}));
        QCOMPARE(p.controller.drag().DragPos, target);
        QCOMPARE(p.controller.shownPosition(), target);
        // While dragging, only the shown position moves; the player stays paused at from until
        // endScrub() seeks and plays on.
        QCOMPARE(p.player.Position(), from);
        p.controller.endScrub();
        QCOMPARE(p.player.Position(), playsFrom);
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(!p.controller.drag().Dragging);

        // Back to the start point without a seek, so that seekBy() by the same distance must land
        // where the scrub did.
        p.engine->pos = from;
        p.controller.seekBy(qint64(pixels) * 3);
        QCOMPARE(p.player.Position(), playsFrom);
    }

    // Every command that makes the position jump says so once, after the jump; the others do not.
    void jumpsAreSignalled_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("jumps");
        QTest::addColumn<int>("positionAfter");

        QTest::newRow("restart") << "restart" << 1 << 0;
        QTest::newRow("step back") << "left" << 1 << 39;
        QTest::newRow("step on") << "right" << 1 << 41;
        QTest::newRow("scrub released") << "scrub" << 1 << 70;
        QTest::newRow("seek") << "seek" << 1 << 12;
        QTest::newRow("stop") << "stop" << 1 << 0;
        // Closing the video takes the position to 99, one unit before the end, rather than to 100.
        QTest::newRow("video closed under Snd1") << "close" << 1 << 99;
        QTest::newRow("pause") << "pause" << 0 << 40;
        QTest::newRow("scrub moved, not released") << "drag" << 0 << 40;
    }
    void jumpsAreSignalled()
    {
        QFETCH(QString, command);
        QFETCH(int, jumps);
        QFETCH(int, positionAfter);

        Playback p(1);
        p.startAt(0, 40);
        p.options.set(Option::Snd1, true);
        QSignalSpy seeked(&p.controller, &PlaybackController::seeked);
        int positionAtSignal = -1;
        // Reads the position while the signal is being emitted, which shows that the jump came
        // first. The -1 remains if no signal arrives.
        connect(&p.controller, &PlaybackController::seeked, this, [&] { positionAtSignal = p.player.Position(); });
        if (command == "restart") {
            p.controller.restart();
        } else if (command == "left" || command == "right") {
            p.controller.step(command == "left" ? -1 : 1);
        } else if (command == "scrub" || command == "drag") {
            p.controller.beginScrub(0);
            // Ten pixels from 40 make 70, reached only if the scrub is released.
            p.controller.moveScrub(10);
            if (command == "scrub")
                p.controller.endScrub();
        } else if (command == "seek") {
            p.controller.seek(12);
        } else if (command == "stop") {
            p.controller.perform(PlaybackController::Command::Stop);
        } else if (command == "close") {
            p.controller.videoClosed();
        } else {
            p.controller.perform(PlaybackController::Command::Pause);
        }
        QCOMPARE(seeked.size(), jumps);
        QCOMPARE(p.player.Position(), positionAfter);
        if (jumps)
            QCOMPARE(positionAtSignal, positionAfter);
    }

    // Play with nothing open starts the selected entry, or the first; the list shows it selected.
    void playWithNothingOpen_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("started");

        QTest::newRow("none selected: the first") << 3 << -1 << 0;
        QTest::newRow("the selected one") << 3 << 2 << 2;
        QTest::newRow("empty list: nothing") << 0 << -1 << -1;
    }
    void playWithNothingOpen()
    {
        QFETCH(int, entries);
        QFETCH(int, selected);
        QFETCH(int, started);

        // Each command gets a new Playback, because the first would leave a movie open and the
        // second would then act on that one.
        for (const auto command : {PlaybackController::Command::Play, PlaybackController::Command::PlayPause}) {
            Playback p(entries, selected);
            p.controller.perform(command);
            QCOMPARE(p.controller.playIndex(), started);
            QCOMPARE(p.shownEntry(), started);
            if (started >= 0)
                QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        }
    }
};

// The moc file has to be included below because the Q_OBJECT class is defined in this source file,
// not in a header.
QTEST_MAIN(TestPlaybackController)
#include "test_playbackcontroller.moc"
