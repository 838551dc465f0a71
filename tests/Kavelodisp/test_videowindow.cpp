// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/IdlePointer.h"
#include "Parts.h"
#include "SessionEnd.h"
#include "system/ProfileFile.h"
#include "TestProgram.h"

#include <QtTest>

using namespace kavelo;

namespace {

// The scripted engine, with a log of what the device asked of it.
class LoggingBackend final : public ScriptedBackend {
public:
    // Holds "pause", "run" and "seek N" entries. standAt() empties it last, so a test that has
    // called it reads only what its own input caused.
    QStringList log;

    void setPaused(bool paused, QDeadlineTimer deadline) override
    {
        log << (paused ? "pause" : "run");
        ScriptedBackend::setPaused(paused, deadline);
    }
    void seek(int position, QDeadlineTimer deadline) override
    {
        log << QStringLiteral("seek %1").arg(position);
        ScriptedBackend::seek(position, deadline);
    }
};

// In the device's own position units. Positions run from 0 to 900, where 900 is the end itself and
// 899 the last place from which something is still played.
constexpr int movieLength = 900;

// The program with two movies in its list, the first one started.
struct Session : TestProgram {
    // Not owned here: it is the engine that was handed to TestProgram, seen as its real type.
    LoggingBackend* backend;
    const MediaPlayer& player;

    // With started false the two movies are listed but none is opened, for tests that need no
    // device or must set options before the first movie starts.
    explicit Session(bool started = true)
        : TestProgram({.engine = std::make_unique<LoggingBackend>(), .testDrivesPoll = true}),
          backend(static_cast<LoggingBackend*>(engine)), player(core.player())
    {
        for (const QByteArray path : {"/movies/clip.avi", "/movies/next.mpg"})
            addMovie(path, MediaInfo{QSize(320, 240), movieLength});
        if (started) {
            select(0);
            f1.ListBox1DblClick();
        }
        // Shown in either case, so that a Session without a movie still has a visible window to
        // take mouse and key input.
        f2.show();
    }

    // Playing, paused, stopped or at its end, at position pos.
    void standAt(const QString& state, int pos)
    {
        // Enter plays from every state, as the rows of keys_data() say, so this gives one common
        // starting point and standAt() can be called again within a test. A state not named below,
        // such as "playing", is left at this.
        QTest::keyClick(&f2, Qt::Key_Return);
        engine->pos = pos;
        if (state == "paused") {
            // A click on a playing movie pauses it, and the position just set is kept.
            f2.Panel1Click();
        } else if (state == "stopped") {
            core.playback().perform(PlaybackController::Command::Stop);
            // Stopping also seeks, as the media stop key's row in oneInputGivesOneAction_data()
            // shows, so the wanted position has to be set a second time.
            engine->pos = pos;
        } else if (state == "end") {
            // The pos argument does not count here: standAt("end", 50) stands at 900.
            engine->pos = movieLength;
        }
        // Drops the commands used to get here. Only log is emptied; a test that reads
        // engine->calls has to clear that list itself.
        backend->log.clear();
    }
    // Reads the native window's title rather than the widget's. windowHandle() is null until the
    // native window exists, which the show() in the constructor takes care of.
    QString caption() const { return f2.windowHandle()->title(); }
    QWidget* panel() { return part<QWidget>(f2, "Panel1"); }
    // Looks at the cursor set on the panel, where the blank shape stands for a hidden pointer; the
    // real pointer of the desktop plays no part.
    bool pointerHidden() { return panel()->cursor().shape() == Qt::BlankCursor; }
    // Keys as they come: a key with its modifiers, as Qt combines them.
    void type(int combined)
    {
        // Splits one int such as Shift | Key_F into its two halves. The modifiers occupy the bits
        // of 0xfe000000, and special keys such as Escape carry 0x01000000, which lies outside that
        // mask, so they come through whole.
        QTest::keyClick(&f2, Qt::Key(combined & ~Qt::KeyboardModifierMask), Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    // Asks for both, since the state can change before the window has its new size. Callers use it
    // in QTRY_VERIFY to wait until the two agree.
    bool coversTheScreen() const { return f2.isFullScreen() && f2.geometry() == f2.screen()->geometry(); }
    // Moved by hand once the window has taken the place its movie gave it.
    void moveVideoWindow(QPoint to)
    {
        // A failure here leaves only this helper: the test is marked as failed, but its caller
        // goes on with the next line.
        QVERIFY(QTest::qWaitForWindowExposed(&f2));
        // Lets placing that is still queued happen first; otherwise it could come after the move
        // and undo it.
        QCoreApplication::processEvents();
        f2.move(to);
    }
};

// The waits below are derived from this one value, twice as long for hiding and half a second
// longer for staying, so they follow when it is changed.
constexpr auto idle = IdlePointer::idle;

} // namespace

// A function ending in _data fills the table for the test of the same name, which Qt Test then
// runs once for each row. The Session or Core is a local of the test, so a row starts from fresh
// state and does not depend on the one before.
class TestVideoWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void placedWhereTheListWindowSaysAndHidden()
    {
        // Declared before the form, and so destroyed after it: the form is given the core's
        // playback and options.
        Core core(std::make_unique<ScriptedBackend>());
        TForm2 form(core.playback(), core.options());
        // An empty QSize stands for no saved size, so only the place is restored. Restoring must
        // not show the window, which is checked below.
        form.restoreFrame(QPoint(37, 54), QSize());
        QCOMPARE(form.pos(), QPoint(37, 54));
        QVERIFY(!form.isVisible());
        QVERIFY(!form.drag().Dragging);
        QCOMPARE(form.drag().DragX, 0);
        // This starting value matters later: a right-button release with no press before it seeks
        // to DragPos, which is then 0.
        QCOMPARE(form.drag().DragPos, 0);
    }

    void nothingHappensWithoutDevice()
    {
        // Both movies are in the list but none is opened. Clicks, a whole right-button drag and
        // keys must then neither load the listed movie nor bring up an error.
        Session p(false);
        QWidget* panel = p.panel();
        QTest::mouseClick(panel, Qt::LeftButton);
        QTest::mouseDClick(panel, Qt::LeftButton);
        QTest::mousePress(panel, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseMove(panel, QPoint(60, 10));
        QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(60, 10));
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up})
            QTest::keyClick(&p.f2, key);
        QVERIFY(!p.f2.drag().Dragging);
        QCOMPARE(p.f2.windowTitle(), QStringLiteral("Kavelo Display"));
        QVERIFY(p.f2.close());
        QVERIFY(!p.f2.isVisible());
        // The log has not been cleared since the Session was built, so this covers the start of
        // the program as well as the input above.
        QVERIFY(p.backend->log.isEmpty());
        QVERIFY(p.engine->loads.isEmpty());
        QVERIFY(p.boxes.errors.isEmpty());
    }

    void clickPausesOrPlays_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::newRow("playing pauses") << "playing" << int(MediaPlayer::mpPaused) << 50;
        QTest::newRow("paused resumes") << "paused" << int(MediaPlayer::mpPlaying) << 50;
        QTest::newRow("stopped plays") << "stopped" << int(MediaPlayer::mpPlaying) << 50;
        // Here standAt() ignores the 50 and puts the movie at 900. Playing from the end starts
        // over, hence 0.
        QTest::newRow("at end starts over") << "end" << int(MediaPlayer::mpPlaying) << 0;
    }
    void clickPausesOrPlays()
    {
        QFETCH(QString, state);
        QFETCH(int, mode);
        QFETCH(int, position);
        Session p;
        p.standAt(state, 50);
        QTest::mouseClick(p.panel(), Qt::LeftButton);
        QCOMPARE(p.player.Mode(), mode);
        QCOMPARE(p.player.Position(), position);
    }

    void pressAndReleaseMakeAClickOnlyTogether()
    {
        Session p;
        p.standAt("playing", 50);
        // A release with no press before it: the movie must go on playing.
        QTest::mouseRelease(p.panel(), Qt::LeftButton);
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        // A release away from the panel is no click.
        QTest::mousePress(p.panel(), Qt::LeftButton);
        // x = -5 lies left of the panel, so the button goes down on it and comes up outside.
        QTest::mouseRelease(p.panel(), Qt::LeftButton, {}, QPoint(-5, 10));
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        // The mode alone would not reveal a pause followed at once by a run; the empty log does.
        QVERIFY(p.backend->log.isEmpty());
    }

    // Widgets get press, release, double-click, release; a child window forwards
    // the second press as well.
    void doubleClickComesAfterItsClick_data()
    {
        QTest::addColumn<bool>("secondPress");
        QTest::newRow("widget order") << false;
        QTest::newRow("forwarded order") << true;
    }
    void doubleClickComesAfterItsClick()
    {
        QFETCH(bool, secondPress);
        Session p;
        p.standAt("playing", 50);
        p.f2.Panel1Click();
        p.f2.Panel1DblClick();
        // The expected commands are recorded from the two handlers called directly, click first
        // and double-click second, so the test demands the same order from real events without
        // spelling out the list.
        const QStringList expected = p.backend->log;
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));

        // Back to the same state with an empty log, so that the two recordings can be compared
        // entry by entry.
        p.standAt("playing", 50);
        QWidget* panel = p.panel();
        QTest::mousePress(panel, Qt::LeftButton);
        QTest::mouseRelease(panel, Qt::LeftButton);
        // The extra press must add nothing. If it counted as a second click, one more command
        // would stand in the log and the comparison with the expected list would fail.
        if (secondPress)
            QTest::mousePress(panel, Qt::LeftButton);
        QTest::mouseDClick(panel, Qt::LeftButton);
        QTest::mouseRelease(panel, Qt::LeftButton);
        QCOMPARE(p.backend->log, expected);
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        // The single click only pauses at 50; it is the double-click that goes back to the start
        // and plays.
        QCOMPARE(p.player.Position(), 0);
    }

    void scrub_data()
    {
        // start is where the movie stands, dx how far the mouse goes, target what the drag shows
        // before the release, and playsFrom the position once the button is up. The last two
        // differ only where the target is the very end.
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("playsFrom");

        // A pixel is worth 3 units: 50 + 100 * 3 = 350.
        QTest::newRow("100 px right") << "playing" << 50 << 100 << 350 << 350;
        // 50 - 300 would be -250, which is held at 0.
        QTest::newRow("100 px left to before start") << "playing" << 50 << -100 << 0 << 0;
        QTest::newRow("exactly to start") << "paused" << 300 << -100 << 0 << 0;
        QTest::newRow("one px left") << "paused" << 300 << -1 << 297 << 297;
        // 850 + 300 = 1150 lies beyond the end and is brought back to 899, one unit before it, so
        // a little is left to play.
        QTest::newRow("past the end") << "playing" << 850 << 100 << movieLength - 1 << movieLength - 1;
        // 600 + 300 is exactly 900, which is not brought back. The drag shows 900, and playing
        // from the end then starts at 0.
        QTest::newRow("exactly the end starts over") << "playing" << 600 << 100 << movieLength << 0;
        QTest::newRow("no move, playing") << "playing" << 420 << 0 << 420 << 420;
        QTest::newRow("no move, paused") << "paused" << 420 << 0 << 420 << 420;
        QTest::newRow("stopped") << "stopped" << 420 << 10 << 450 << 450;
    }
    void scrub()
    {
        QFETCH(QString, state);
        QFETCH(int, start);
        QFETCH(int, dx);
        QFETCH(int, target);
        QFETCH(int, playsFrom);
        Session p;
        p.standAt(state, start);
        // The press pauses a playing movie and leaves a paused one paused, but a stopped one stays
        // stopped during the drag.
        const int stillMode = state == "stopped" ? MediaPlayer::mpStopped : MediaPlayer::mpPaused;
        QWidget* panel = p.panel();
        const QPoint from(150, 40);

        QTest::mousePress(panel, Qt::RightButton, {}, from);
        QVERIFY(p.f2.drag().Dragging);
        QCOMPARE(p.player.Mode(), stillMode);
        // Two moves show that the target is counted from the point of the press. For dx 100 from
        // 50 the first gives 200 and the second 350; adding up both distances from the press would
        // give 500. The different heights, 7 and 3, show that only the horizontal distance counts.
        QTest::mouseMove(panel, from + QPoint(dx / 2, 7));
        QTest::mouseMove(panel, from + QPoint(dx, 3));
        QCOMPARE(p.f2.drag().DragPos, target);
        // The drag changes only the target and the caption. The engine is sought once, at the
        // release, so its position is still the one from the start.
        QCOMPARE(p.player.Position(), start);
        QCOMPARE(p.player.Mode(), stillMode);
        QCOMPARE(p.caption(), QStringLiteral("clip.avi [%1/%2]").arg(target).arg(movieLength));

        QTest::mouseRelease(panel, Qt::RightButton, {}, from + QPoint(dx, 3));
        QVERIFY(!p.f2.drag().Dragging);
        QCOMPARE(p.player.Position(), playsFrom);
        // The release plays whatever the state was before, even from paused or stopped and even if
        // the mouse did not move.
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(p.boxes.errors.isEmpty());
    }

    void scrubToTheEndLetsThePollMoveOn()
    {
        Session p;
        p.standAt("playing", 850);
        QTest::mousePress(p.panel(), Qt::RightButton, {}, QPoint(10, 10));
        // 190 pixels are 570 units, and 850 + 570 is past 900, so the target is 899.
        QTest::mouseMove(p.panel(), QPoint(200, 10));
        // The paused drag keeps its caption through the poll.
        QVERIFY(guarded([&] { p.f1.Timer1Timer(); }));
        QCOMPARE(p.caption(), QStringLiteral("clip.avi [899/900]"));
        QTest::mouseRelease(p.panel(), Qt::RightButton, {}, QPoint(200, 10));
        // From 899 one unit brings the movie to 900, its end, which the next poll notices and
        // answers by starting the second entry.
        p.engine->advance(1);
        QVERIFY(guarded([&] { p.f1.Timer1Timer(); }));
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.engine->loaded, QByteArray("/movies/next.mpg"));
    }

    void releaseWithoutPressSeeksToLastTarget()
    {
        Session p;
        p.standAt("playing", 500);
        QTest::mouseRelease(p.panel(), Qt::RightButton);
        // There has been no drag yet, so DragPos still has its first value, 0, and the movie goes
        // from 500 to the start.
        QCOMPARE(p.player.Position(), 0);
        QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));

        QTest::mousePress(p.panel(), Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseMove(p.panel(), QPoint(20, 10));
        QTest::mouseRelease(p.panel(), Qt::RightButton, {}, QPoint(20, 10));
        // The movie stood at 0 after the release above, and 10 pixels to the right add 30.
        QCOMPARE(p.player.Position(), 30);
        // Playing on to 130 makes the next check telling: the release without a press goes back to
        // 30, the target of the drag that is over, and not to where the movie is.
        p.engine->advance(100);
        QTest::mouseRelease(p.panel(), Qt::RightButton);
        QCOMPARE(p.player.Position(), 30);
    }

    void keys_data()
    {
        // start is the position handed to standAt(); mode and position are what the player reports
        // after one key. In the rows with state "end" the start of 0 has no effect, since
        // standAt() goes to 900.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        // Plain ints, because the mode column is an int and the type streamed into a row must
        // match its column.
        const int playing = MediaPlayer::mpPlaying;
        const int paused = MediaPlayer::mpPaused;
        const int stopped = MediaPlayer::mpStopped;

        QTest::newRow("Enter playing") << int(Qt::Key_Return) << "playing" << 50 << playing << 50;
        QTest::newRow("Enter paused") << int(Qt::Key_Return) << "paused" << 50 << playing << 50;
        QTest::newRow("keypad Enter stopped") << int(Qt::Key_Enter) << "stopped" << 50 << playing << 50;
        QTest::newRow("Enter at end") << int(Qt::Key_Return) << "end" << 0 << playing << 0;
        QTest::newRow("Space paused") << int(Qt::Key_Space) << "paused" << 50 << playing << 50;
        QTest::newRow("Space at end") << int(Qt::Key_Space) << "end" << 0 << playing << 0;
        QTest::newRow("Home playing") << int(Qt::Key_Home) << "playing" << 50 << playing << 0;
        QTest::newRow("Home paused") << int(Qt::Key_Home) << "paused" << 50 << playing << 0;
        // Left and Right go one unit and leave the movie paused, even if it was playing. Left at 0
        // stays at 0, and Right at the end stays at 900 with the mode stopped.
        QTest::newRow("Left playing") << int(Qt::Key_Left) << "playing" << 50 << paused << 49;
        QTest::newRow("Left paused") << int(Qt::Key_Left) << "paused" << 50 << paused << 49;
        QTest::newRow("Left at start") << int(Qt::Key_Left) << "paused" << 0 << paused << 0;
        QTest::newRow("Right playing") << int(Qt::Key_Right) << "playing" << 50 << paused << 51;
        QTest::newRow("Right paused") << int(Qt::Key_Right) << "paused" << 50 << paused << 51;
        QTest::newRow("Right at end") << int(Qt::Key_Right) << "end" << 0 << stopped << movieLength;
        QTest::newRow("Up playing") << int(Qt::Key_Up) << "playing" << 50 << paused << 50;
        QTest::newRow("Up paused") << int(Qt::Key_Up) << "paused" << 50 << playing << 50;
        // Up switches between playing and paused only. Unlike Enter, it does not start a stopped
        // movie.
        QTest::newRow("Up stopped") << int(Qt::Key_Up) << "stopped" << 50 << stopped << 50;
        QTest::newRow("Down playing") << int(Qt::Key_Down) << "playing" << 50 << paused << 50;
        QTest::newRow("Down paused") << int(Qt::Key_Down) << "paused" << 50 << playing << 50;
        QTest::newRow("other key") << int(Qt::Key_A) << "paused" << 50 << paused << 50;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << "playing" << 50 << playing << 50;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(QString, state);
        QFETCH(int, start);
        QFETCH(int, mode);
        QFETCH(int, position);
        Session p;
        p.standAt(state, start);
        QTest::keyClick(&p.f2, Qt::Key(key));
        QCOMPARE(p.player.Mode(), mode);
        QCOMPARE(p.player.Position(), position);
        QVERIFY(p.boxes.errors.isEmpty());
    }

    // A user's input that gives the device several commands gives them as one
    // action: every engine call in it counts its budget from one start.
    void oneInputGivesOneAction_data()
    {
        QTest::addColumn<QString>("input");
        // The engine calls the input must cause, by name and in order. Their deadlines are
        // compared separately at the end of the test.
        QTest::addColumn<QByteArrayList>("calls");
        QTest::newRow("list double-click") << "list double-click" << QByteArrayList{"unload", "load", "run"};
        QTest::newRow("media stop key") << "media stop key" << QByteArrayList{"pause", "seek"};
        QTest::newRow("panel double-click") << "panel double-click" << QByteArrayList{"pause", "seek", "run"};
        QTest::newRow("right-button release") << "right-button release" << QByteArrayList{"seek", "run"};
        QTest::newRow("desktop seek") << "desktop seek" << QByteArrayList{"pause", "seek", "run"};
        QTest::newRow("Home") << "Home" << QByteArrayList{"pause", "seek", "run"};
        QTest::newRow("Left") << "Left" << QByteArrayList{"pause", "seek"};
        QTest::newRow("Right") << "Right" << QByteArrayList{"pause", "seek"};
        QTest::newRow("close under Snd1") << "close under Snd1" << QByteArrayList{"pause", "seek", "run"};
    }
    void oneInputGivesOneAction()
    {
        QFETCH(QString, input);
        QFETCH(QByteArrayList, calls);
        Session p;
        // Needed by the last row, where closing the window under Snd1 jumps to just before the end
        // and plays on. It is set before any input is given.
        part(p.f1, "Snd1")->setChecked(true);
        // The list must be on screen for its row to have a place that can be double-clicked.
        p.showList();
        p.standAt("playing", 50);
        // Each call slower than the clock's grain: a command that started its
        // own clock would get a later start.
        for (const QByteArray name : {"load", "unload", "pause", "run", "seek"})
            p.engine->takes.insert(name, std::chrono::milliseconds(20));
        QWidget* panel = p.panel();
        const QPoint from(150, 40);
        // standAt() clears the log but not this list, which still holds the calls that opened and
        // started the first movie.
        p.engine->calls.clear();

        if (input == "list double-click") {
            QListView* list = p.listBox();
            const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
            // Sent to the native window, so the point in the list's viewport is first turned into
            // one in the list window. Row 1 is the second movie, which is why the first has to be
            // unloaded.
            QTest::mouseDClick(p.f1.windowHandle(), Qt::LeftButton, {}, list->viewport()->mapTo(&p.f1, at));
            QCOMPARE(p.engine->loaded, QByteArray("/movies/next.mpg"));
        } else if (input == "media stop key") {
            QTest::keyClick(&p.f2, Qt::Key_MediaStop);
        } else if (input == "panel double-click") {
            QTest::mouseClick(panel, Qt::LeftButton, {}, from);
            // The first click of the pair is an action of its own with its own start, so its calls
            // are dropped before the double-click.
            p.engine->calls.clear();
            QTest::mouseDClick(panel, Qt::LeftButton, {}, from);
            QTest::mouseRelease(panel, Qt::LeftButton, {}, from);
        } else if (input == "right-button release") {
            QTest::mousePress(panel, Qt::RightButton, {}, from);
            QTest::mouseMove(panel, from + QPoint(20, 0));
            // The press already paused the movie as a separate input; only the release is
            // measured.
            p.engine->calls.clear();
            QTest::mouseRelease(panel, Qt::RightButton, {}, from + QPoint(20, 0));
            // 50 plus 20 pixels at 3 units each.
            QCOMPARE(p.player.Position(), 110);
        } else if (input == "desktop seek") {
            QVERIFY(guarded([&] { p.core.playback().seek(300); }));
        } else if (input == "Home") {
            QTest::keyClick(&p.f2, Qt::Key_Home);
        } else if (input == "Left") {
            QTest::keyClick(&p.f2, Qt::Key_Left);
        } else if (input == "Right") {
            QTest::keyClick(&p.f2, Qt::Key_Right);
        } else {
            // Catches a row whose input has no branch above, instead of quietly testing the close
            // for it.
            QCOMPARE(input, QStringLiteral("close under Snd1"));
            QVERIFY(p.f2.close());
        }

        QCOMPARE(p.boxes.errors, QStringList());
        const QList<ScriptedBackend::Call>& given = p.engine->calls;
        QByteArrayList names;
        for (const ScriptedBackend::Call& call : given)
            names << call.name;
        // Also makes sure that the list is not empty, which given.first() below relies on.
        QCOMPARE(names, calls);
        const MediaBudgets budgets;
        // Works back from a deadline to the moment its budget began: the deadline less the budget.
        // A load has a longer or shorter budget of its own, so deadlines of one action may differ
        // while their starts must be equal.
        const auto start = [&](const ScriptedBackend::Call& call) {
            const std::chrono::milliseconds budget = call.name == "load" ? budgets.open : budgets.other;
            return call.deadline.deadlineNSecs() - std::chrono::nanoseconds(budget).count();
        };
        for (const ScriptedBackend::Call& call : given)
            QCOMPARE(start(call), start(given.first()));
    }

    // F11 and F in either case go in and out, Esc only comes out; none of
    // them touches the movie, and Alt+Enter is still Enter.
    void fullScreenKeys_data()
    {
        // The two lists run side by side: after keys[i] the window must be as fullScreen[i] says.
        // mode is checked once, after the last key.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<bool>>("fullScreen");
        QTest::addColumn<int>("mode");
        const int paused = MediaPlayer::mpPaused;
        const int shift = int(Qt::ShiftModifier), alt = int(Qt::AltModifier);
        QTest::newRow("F11 in, F11 out") << QList<int>{Qt::Key_F11, Qt::Key_F11} << QList<bool>{true, false} << paused;
        QTest::newRow("f in, Esc out") << QList<int>{Qt::Key_F, Qt::Key_Escape} << QList<bool>{true, false} << paused;
        QTest::newRow("F in, f out") << QList<int>{shift | Qt::Key_F, Qt::Key_F} << QList<bool>{true, false} << paused;
        QTest::newRow("Esc alone does nothing") << QList<int>{Qt::Key_Escape} << QList<bool>{false} << paused;
        QTest::newRow("Esc twice, F11 again") << QList<int>{Qt::Key_F11, Qt::Key_Escape, Qt::Key_Escape, Qt::Key_F11}
                                              << QList<bool>{true, false, false, true} << paused;
        QTest::newRow("Alt+Enter plays") << QList<int>{alt | Qt::Key_Return} << QList<bool>{false} << int(MediaPlayer::mpPlaying);
        QTest::newRow("Space in full screen plays") << QList<int>{Qt::Key_F11, Qt::Key_Space} << QList<bool>{true, true}
                                                    << int(MediaPlayer::mpPlaying);
    }
    void fullScreenKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<bool>, fullScreen);
        QFETCH(int, mode);
        Session p;
        p.moveVideoWindow(QPoint(60, 40));
        p.standAt("paused", 50);
        // The client area, taken before the first key; each way out of full screen has to bring
        // back exactly this.
        const QRect windowed = p.f2.geometry();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            p.type(keys[i]);
            if (fullScreen[i])
                QTRY_VERIFY(p.coversTheScreen());
            else
                QTRY_COMPARE(p.f2.geometry(), windowed);
            QCOMPARE(p.f2.isFullScreen(), fullScreen[i]);
        }
        QCOMPARE(p.player.Mode(), mode);
        // Holds for the rows that end playing too, as the engine's position does not move by
        // itself.
        QCOMPARE(p.player.Position(), 50);
        QVERIFY(p.f2.isVisible());
        QVERIFY(p.boxes.errors.isEmpty());
    }

    // A key held down repeats: the window goes full screen once.
    void heldKeyGoesFullScreenOnce()
    {
        Session p;
        for (const bool repeat : {false, true, true, true}) {
            // Built by hand, as QTest::keyClick() has no way to mark a press as a repeat.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(&p.f2, &press);
        }
        // The four presses are chosen so that a fault shows: if repeats counted, the window would
        // go in, out, in and out again, and end as a window.
        QTRY_VERIFY(p.coversTheScreen());
    }

    // However the window comes back with a movie, it comes back full screen,
    // and Esc then gives it the frame it had before.
    void fullScreenStaysWithTheList_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the list moves on") << "next";
        QTest::newRow("hidden by the icon's item, then a movie started") << "toggled, started";
        QTest::newRow("hidden by Disp1, shown again") << "Disp1";
        QTest::newRow("hidden by the icon's item, shown again") << "toggled twice";
    }
    void fullScreenStaysWithTheList()
    {
        QFETCH(QString, way);
        Session p;
        p.moveVideoWindow(QPoint(60, 40));
        const QRect windowed = p.f2.geometry();
        p.type(Qt::Key_F11);
        QTRY_VERIFY(p.coversTheScreen());

        if (way == "next") {
            // Standing at the end, the first movie gives way to the second at the next poll, with
            // no input from the user.
            p.engine->pos = movieLength;
            QVERIFY(guarded([&] { p.f1.Timer1Timer(); }));
            QCOMPARE(p.engine->loaded, QByteArray("/movies/next.mpg"));
        } else if (way.startsWith(u"toggled")) {
            // The same item hides and shows the window. After this first use, one row uses it
            // again and the other lets a newly started movie bring the window back.
            part(p.f1, "DispHide1")->trigger();
            QVERIFY(!p.f2.isVisible());
            if (way == "toggled twice") {
                part(p.f1, "DispHide1")->trigger();
            } else {
                p.select(1);
                p.f1.ListBox1DblClick();
                QCOMPARE(p.engine->loaded, QByteArray("/movies/next.mpg"));
            }
        } else {
            part(p.f1, "Disp1")->trigger();
            QVERIFY(!p.f2.isVisible());
            part(p.f1, "Disp1")->trigger();
        }
        QVERIFY(p.f2.isVisible());
        // Full screen is to survive both the hiding and the change of movie, so the wait is for
        // the state and the size together.
        QTRY_VERIFY(p.coversTheScreen());

        p.type(Qt::Key_Escape);
        // The frame from before must have been kept through all of that; a frame taken anew when
        // the window came back would be the whole screen.
        QTRY_COMPARE(p.f2.geometry(), windowed);
        QVERIFY(!p.f2.isFullScreen());
        QVERIFY(p.boxes.errors.isEmpty());
    }

    // Closed full screen, the window hides as it was before; the next movie shows it so.
    void closeWhileFullScreenHidesTheWindowAsItWas()
    {
        Session p;
        p.moveVideoWindow(QPoint(60, 40));
        // The frame's top left rather than the client's, because savedFrame() is compared with it
        // below.
        const QPoint windowed = p.f2.frameGeometry().topLeft();
        p.type(Qt::Key_F);
        QTRY_VERIFY(p.coversTheScreen());
        QVERIFY(p.f2.close());
        QVERIFY(!p.f2.isVisible());
        // Here closing differs from hiding by an item of the list window: it ends full screen,
        // while the other keeps it for the next showing.
        QVERIFY(!p.f2.isFullScreen());
        QCOMPARE(p.f2.savedFrame().topLeft(), windowed);

        p.select(1);
        p.f1.ListBox1DblClick();
        QVERIFY(p.f2.isVisible());
        QVERIFY(!p.f2.isFullScreen());
        QTRY_COMPARE(p.f2.frameGeometry().topLeft(), windowed);
        // The size of the picture given to addMovie(), so nothing of the screen's size is left
        // over.
        QCOMPARE(p.f2.size(), QSize(320, 240));
    }

    // Closed full screen and shown again by the icon's item, the window is a
    // window again: the place it is moved to is the one kept.
    void shownAgainAfterAFullScreenCloseKeepsItsNewPlace()
    {
        Session p;
        p.moveVideoWindow(QPoint(60, 40));
        p.type(Qt::Key_F11);
        QTRY_VERIFY(p.coversTheScreen());
        QVERIFY(p.f2.close());
        part(p.f1, "DispHide1")->trigger();
        QVERIFY(p.f2.isVisible());
        QVERIFY(!p.f2.isFullScreen());
        p.moveVideoWindow(QPoint(150, 90));
        // Were the window still taken to be full screen, savedFrame() would go on giving the place
        // from before, 60,40, and not the new one.
        QTRY_COMPARE(p.f2.savedFrame().topLeft(), QPoint(150, 90));
    }

    // The settings keep the video window's place from before full screen,
    // whenever they are written while it is full screen.
    void placeFromBeforeFullScreenIsSaved_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("the list window closes") << "close" << false;
        QTest::newRow("the session ends") << "session" << false;
        QTest::newRow("the list window closes, video hidden") << "close" << true;
    }
    void placeFromBeforeFullScreenIsSaved()
    {
        QFETCH(QString, end);
        QFETCH(bool, hidden);
        Session p;
        p.showList();
        p.moveVideoWindow(QPoint(130, 70));
        const QPoint windowed = p.f2.frameGeometry().topLeft();
        p.type(Qt::Key_F11);
        QTRY_VERIFY(p.coversTheScreen());
        // Hidden without leaving full screen, the window must still hand over the earlier place
        // when the settings are written.
        if (hidden)
            part(p.f1, "DispHide1")->trigger();
        if (end == "close")
            QVERIFY(p.f1.close());
        else
            QVERIFY(askToSaveSession());
        // Read only after the close or the session's request, as that is what writes the file.
        const ProfileFile settings(p.folder.filePath(QStringLiteral("kavelo.ini")));
        // X2 and Y2 hold the top left of the frame. The full-screen window's place would be the
        // top left of its screen instead.
        QCOMPARE(settings.readText("SYSTEM", "X2"), QByteArray::number(windowed.x()));
        QCOMPARE(settings.readText("SYSTEM", "Y2"), QByteArray::number(windowed.y()));
    }

    // Over a movie that plays, the pointer hides once the hand has left it
    // alone for a while; paused, stopped, scrubbing or with no movie it stays.
    void pointerHidesOnlyWhilePlaying_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("hides");
        QTest::newRow("playing") << "playing" << true;
        QTest::newRow("paused") << "paused" << false;
        QTest::newRow("stopped") << "stopped" << false;
        QTest::newRow("scrubbing") << "scrubbing" << false;
        QTest::newRow("no movie") << "none" << false;
    }
    void pointerHidesOnlyWhilePlaying()
    {
        QFETCH(QString, state);
        QFETCH(bool, hides);
        Session p(state != "none");
        QWidget* panel = p.panel();
        if (state == "scrubbing") {
            p.standAt("playing", 50);
            // The right button stays down for the rest of the test, so the drag, and with it the
            // pause, lasts through the wait.
            QTest::mousePress(panel, Qt::RightButton, {}, QPoint(20, 20));
        } else if (state != "none") {
            p.standAt(state, 50);
        }
        // The motion starts the wait afresh, so the time measured from here is not shortened by
        // what went before.
        QTest::mouseMove(panel, QPoint(30, 20));
        QElapsedTimer still;
        still.start();
        if (!hides) {
            // Staying visible can only be shown by waiting longer than the pointer would need to
            // hide.
            QTest::qWait(int(idle.count()) + 500);
            QVERIFY(!p.pointerHidden());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(p.pointerHidden(), int(idle.count()) * 2);
        // Qt's coarse timers may end up to a twentieth early.
        QVERIFY(still.elapsed() >= idle.count() * 19 / 20);
        // One pixel is enough to bring the pointer back, and the wait then begins again.
        QTest::mouseMove(panel, QPoint(31, 20));
        QVERIFY(!p.pointerHidden());
        QTRY_VERIFY_WITH_TIMEOUT(p.pointerHidden(), int(idle.count()) * 2);
        // A key press counts as activity just as a motion does.
        QTest::keyClick(&p.f2, Qt::Key_Shift);
        QVERIFY(!p.pointerHidden());
    }

    // A hidden pointer shows again as soon as the movie stops playing, whoever stops it.
    void pointerShowsWhenTheMovieStops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click pauses") << "click";
        QTest::newRow("the media keys pause") << "media key";
        QTest::newRow("the movie ends") << "end";
    }
    void pointerShowsWhenTheMovieStops()
    {
        QFETCH(QString, how);
        Session p;
        // Without this the end of the movie would start the next one, and the "end" row would not
        // see playing stop.
        part(p.f1, "Next1")->setChecked(false);
        p.standAt("playing", 50);
        // No motion is sent before this: over a playing movie the pointer hides even if the mouse
        // has not been touched.
        QTRY_VERIFY_WITH_TIMEOUT(p.pointerHidden(), int(idle.count()) * 2);
        if (how == "click") {
            QTest::mouseClick(p.panel(), Qt::LeftButton, {}, QPoint(30, 20));
            QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPaused));
        } else if (how == "media key") {
            // Goes straight to the playback controller, so no event reaches the video window and
            // the pointer has to follow the change of state itself.
            QVERIFY(guarded([&] { p.core.playback().perform(PlaybackController::Command::Pause); }));
        } else {
            p.engine->pos = movieLength;
            QVERIFY(guarded([&] { p.f1.Timer1Timer(); }));
        }
        QVERIFY(!p.pointerHidden());
        // Showing the pointer is not enough: no wait left from the time of playing may hide it
        // again afterwards.
        QTest::qWait(int(idle.count()) + 500);
        QVERIFY(!p.pointerHidden());
    }

    void closeHidesAndEndsUnderSnd1_data()
    {
        // The columns after started tell what one poll after the close must find: the entry being
        // played, -1 for none, and whether the window has come back.
        QTest::addColumn<bool>("snd1");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("rep1");
        QTest::addColumn<int>("started"); // -1: nothing opened
        QTest::addColumn<int>("playIndexAfterPoll");
        QTest::addColumn<bool>("shownAfterPoll");

        // Under Snd1 closing skips to the end, so the list moves on and the next movie shows the
        // window again. From entry 1 of two, Rep1 decides between going round to 0 and stopping at
        // -1.
        QTest::newRow("Snd1, next entry") << true << "playing" << true << 0 << 1 << true;
        QTest::newRow("Snd1, paused, next entry") << true << "paused" << true << 0 << 1 << true;
        QTest::newRow("Snd1, last entry, repeat") << true << "playing" << true << 1 << 0 << true;
        QTest::newRow("Snd1, last entry, no repeat") << true << "playing" << false << 1 << -1 << false;
        // Without Snd1 closing only hides: entry 0 plays on at 50 unseen, and the poll has no
        // reason to show the window.
        QTest::newRow("no Snd1 plays on") << false << "playing" << true << 0 << 0 << false;
        QTest::newRow("no device") << true << "" << true << -1 << -1 << false;
    }
    void closeHidesAndEndsUnderSnd1()
    {
        QFETCH(bool, snd1);
        QFETCH(QString, state);
        QFETCH(bool, rep1);
        QFETCH(int, started);
        QFETCH(int, playIndexAfterPoll);
        QFETCH(bool, shownAfterPoll);
        // Starts without a movie, so that both options are set first and the row itself picks the
        // entry to start, or none.
        Session p(false);
        part(p.f1, "Snd1")->setChecked(snd1);
        part(p.f1, "Rep1")->setChecked(rep1);
        if (started >= 0) {
            p.select(started);
            p.f1.ListBox1DblClick();
            p.standAt(state, 50);
        }
        const QByteArrayList loads = p.engine->loads;
        // A QPointer turns null when its object is deleted, so the check after close() shows that
        // closing hides the form and does not destroy it.
        QPointer<TForm2> form = &p.f2;

        QVERIFY(p.f2.close());
        QVERIFY(form);
        QVERIFY(!p.f2.isVisible());
        if (snd1 && started >= 0) {
            // One unit before the end and playing, also in the row that was paused: the movie has
            // to reach its end by itself for the list to move on.
            QCOMPARE(p.player.Position(), movieLength - 1);
            QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
            // It plays its last unit and stands at its end.
            p.engine->advance(1);
            QCOMPARE(p.player.Position(), movieLength);
        } else if (started >= 0) {
            QCOMPARE(p.player.Position(), 50);
            QCOMPARE(p.player.Mode(), int(MediaPlayer::mpPlaying));
        }

        QVERIFY(guarded([&] { p.f1.Timer1Timer(); }));
        QCOMPARE(p.core.playback().playIndex(), playIndexAfterPoll);
        QCOMPARE(p.f2.isVisible(), shownAfterPoll);
        // A window that comes back does so with exactly one newly loaded movie; in the other rows
        // nothing is loaded.
        QCOMPARE(p.engine->loads.size(), loads.size() + (shownAfterPoll ? 1 : 0));
        // At the end of the list nothing is being played any more, yet the last movie stays open
        // on its device.
        if (playIndexAfterPoll == -1 && started >= 0)
            QVERIFY(p.player.DeviceID() != 0);
        QVERIFY(p.boxes.errors.isEmpty());
    }
};

// Creates a QApplication, which the widgets here need; the tests that drive the program from
// outside do with QTEST_GUILESS_MAIN.
QTEST_MAIN(TestVideoWindow)
#include "test_videowindow.moc"
