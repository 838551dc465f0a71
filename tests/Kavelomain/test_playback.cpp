// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parts.h"
#include "TestProgram.h"

#include <QtTest>
#include <array>
#include <xcb/xcb.h>

using namespace kavelo;

namespace {

using Entries = QList<QPair<QByteArray, MediaInfo>>;

// Plays scripted movies through the real windows and checks the poll, the captions, the window
// size and the way the list moves on. Time stands still unless a test moves it: engine->advance()
// moves the movie on, then poll() runs one timer tick, and just then do caption, index or loads
// follow. The order of those two calls matters, since a poll sees what was advanced before it.
// Failures come back as false from start() and poll(), with their text recorded in boxes.errors.
const QSize pictureA(320, 240);
// Differs from pictureA in both directions, so a window that was not fitted to the new movie shows
// up in a size check.
const QSize pictureB(160, 96);

// The program with a playlist of scripted movies; the poll is driven by the test.
struct Session : TestProgram {
    // The missing paths go into the playlist without being made known to the engine, so opening
    // one fails. They come after the movies: with one movie, the first missing path has index 1.
    explicit Session(const Entries& entries, const QByteArrayList& missing = {}) : TestProgram({.testDrivesPoll = true})
    {
        for (const auto& [path, info] : entries)
            addMovie(path, info);
        for (const QByteArray& path : missing)
            f1.AddFile(path);
    }

    // The index is the item's place in the menu: 0 Next1, 1 Rep1, 2 Snd1, 3 Disp1. setChecked()
    // does not emit triggered(), unlike the trigger() some tests call.
    void setOption(int index, bool checked) { part<QMenu>(f1, "Opt1")->actions().at(index)->setChecked(checked); }
    // Starts entry i the way the list's double-click does; false when it failed.
    bool start(int i)
    {
        // The double-click handler starts whatever is selected, so the selection has to come
        // first.
        select(i);
        return guarded([this] { f1.ListBox1DblClick(); });
    }
    // One tick of the timer. It gives false when the tick raised an error, for example when the
    // next movie could not be opened.
    bool poll() { return guarded([this] { f1.Timer1Timer(); }); }
    // The native window holds the title after Qt has handled markers such as "[*]", while
    // windowTitle() returns the raw text. The raw one serves just until a native window exists.
    QString caption() const { return f2.windowHandle() ? f2.windowHandle()->title() : f2.windowTitle(); }
};

// The window's client size in device pixels: as the X server has it, when there is one.
QSize devicePixelSize(QWidget& window)
{
    // The interface is null when Qt runs on a platform other than X11; the size is then worked out
    // from the logical size and the scale.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window.winId()), nullptr);
        // With no reply the size is invalid and matches no expected one, so the comparison fails
        // instead of reading through null.
        const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
        // The caller owns an xcb reply and must free it with free(), after the sizes have been
        // copied out.
        free(geometry);
        return size;
    }
    return window.size() * window.devicePixelRatioF();
}

// The lengths all differ, and b also differs in size from its neighbours, so each step from one
// entry to the next leaves a visible trace.
Entries threeMovies()
{
    return {{"/movies/a.mpg", {pictureA, 100}}, {"/movies/b.avi", {pictureB, 50}}, {"/movies/c.mpg", {pictureA, 80}}};
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void startOpensFitsShowsAndPlays()
    {
        Session p(threeMovies());
        // Starting from the middle of the list shows that the selected entry is opened, not simply
        // the first.
        QVERIFY(p.start(1));
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.engine->loads, QByteArrayList{"/movies/b.avi"});
        QCOMPARE(p.core.player().FileName(), QByteArray("/movies/b.avi"));
        QCOMPARE(p.core.player().Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(p.f2.isVisible());
        QCOMPARE(p.caption(), QStringLiteral("/movies/b.avi"));
        QCOMPARE(p.f2.size(), pictureB);
        QCOMPARE(part<QWidget>(p.f2, "Panel1")->size(), p.f2.size());

        // Starting another while one plays closes the old device first and fits the new movie.
        QVERIFY(p.start(0));
        QCOMPARE(p.engine->loads, (QByteArrayList{"/movies/b.avi", "/movies/a.mpg"}));
        QCOMPARE(p.f2.size(), pictureA);
        QCOMPARE(p.caption(), QStringLiteral("/movies/a.mpg"));
        QVERIFY(p.boxes.errors.isEmpty());
    }

    // With no selection the double-click must pass quietly: no error, no load, and the play index
    // still at -1.
    void startWithNothingSelectedDoesNothing()
    {
        Session p(threeMovies());
        p.select(-1);
        QVERIFY(guarded([&] { p.f1.ListBox1DblClick(); }));
        QCOMPARE(p.core.playback().playIndex(), -1);
        QVERIFY(p.engine->loads.isEmpty());
        QVERIFY(!p.f2.isVisible());
    }

    void progressCaptionShowsNameAndPosition()
    {
        // The folder name is Japanese and must vanish from the caption once a poll has run: the
        // full path is shown on opening, the bare file name with its position afterwards.
        Session p({{"/movies/夏の日/clip.avi", {pictureA, 900}}});
        QVERIFY(p.start(0));
        p.engine->advance(120);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), QStringLiteral("clip.avi [120/900]"));
        p.engine->advance(1);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), QStringLiteral("clip.avi [121/900]"));
    }

    // A movie that names no length plays to its real end before the poll moves on.
    void unknownLengthIsLearntAtTheEnd()
    {
        Session p({{"/movies/a.avi", {pictureA, unknownLength}}, {"/movies/b.avi", {pictureB, 50}}});
        // The engine alone knows that the movie ends at 70; the movie's own data gives no length.
        p.engine->ends.insert("/movies/a.avi", 70);
        QVERIFY(p.start(0));
        p.engine->advance(69);
        QVERIFY(p.poll());
        // At 69 the end is not reached, so the poll must stay on this entry and show "?" for the
        // length.
        QCOMPARE(p.core.playback().playIndex(), 0);
        QCOMPARE(p.caption(), QStringLiteral("a.avi [69/?]"));
        p.engine->advance(1);
        // Reaching the real end makes position and length both 70. That equality is what lets the
        // next poll move on to b.
        QCOMPARE(p.core.player().Position(), 70);
        QCOMPARE(p.core.player().Length(), 70);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.engine->loaded, QByteArray("/movies/b.avi"));
    }

    // A movie that plays on past the length its header gave ends at that length.
    void playingPastTheLengthEndsTheMovie()
    {
        Session p({{"/movies/a.avi", {pictureA, 50}}, {"/movies/b.avi", {pictureB, 50}}});
        QVERIFY(p.start(0));
        // Set after opening, so the player has already taken 50 as the length and must keep to it.
        p.engine->length = 80; // where the file really ends
        p.engine->advance(50);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 0);
        // The engine stands at 50 and is still playing, yet the position is held at 49. Reporting
        // 50 now would look like the end and cut the movie short.
        QCOMPARE(p.caption(), QStringLiteral("a.avi [49/50]"));
        // At 51 the movie has gone past its stated length, so the position becomes 50 and the poll
        // moves on, although the file would run to 80.
        p.engine->advance(1);
        QCOMPARE(p.core.player().Position(), 50);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.engine->loaded, QByteArray("/movies/b.avi"));
    }

    // A playing movie that stands still for fifteen polls, with no sign of
    // the engine playing on, is closed and reported, where the list stops as
    // after a failed open; one held still, or one the engine still plays, is
    // not; one whose next frame is due soon is waited for until then.
    void stillMovie_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("moveEvery"); // polls between moves of one unit; 0 never
        // What the engine does meanwhile: "sound" plays on, "sound stands" still,
        // "reading" data arrives, "due N" its next frame is N s after the one shown.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("reportedAt"); // the poll that reports it; 0 none within 90
        QTest::newRow("stalled") << "" << 0 << "" << 15;
        QTest::newRow("creeping") << "" << 9 << "" << 0;
        QTest::newRow("paused") << "paused" << 0 << "" << 0;
        QTest::newRow("scrub held") << "scrub" << 0 << "" << 0;
        QTest::newRow("stepped") << "step" << 0 << "" << 0;
        QTest::newRow("its sound plays on") << "" << 0 << "sound" << 0;
        QTest::newRow("its sound stands still too") << "" << 0 << "sound stands" << 15;
        QTest::newRow("data arrives") << "" << 0 << "reading" << 0;
        QTest::newRow("next frame 20.7 s on") << "" << 0 << "due 20.7" << 36;
        QTest::newRow("next frame a minute on") << "" << 0 << "due 60" << 75;
        QTest::newRow("next frame 2000 s on") << "" << 0 << "due 2000" << 15;
    }
    void stillMovie()
    {
        QFETCH(QString, hold);
        QFETCH(int, moveEvery);
        QFETCH(QString, engine);
        QFETCH(int, reportedAt);
        Session p(threeMovies());
        if (engine == "sound stands")
            p.engine->engineActivity.soundAt = 3.5;
        else if (engine == "reading")
            p.engine->engineActivity.reading = true;
        else if (engine.startsWith("due "))
            p.engine->engineActivity.nextFrameDue = engine.mid(4).toDouble();
        QVERIFY(p.start(1));
        p.engine->advance(7);
        QVERIFY(p.poll());
        if (hold == "paused")
            p.f2.Panel1Click();
        else if (hold == "scrub")
            p.f2.Panel1MouseDown(Qt::RightButton, 10);
        else if (hold == "step") {
            int right = 39;
            p.f2.FormKeyDown(right, 0);
        }
        const int position = p.core.player().Position();
        int failedPoll = 0;
        for (int poll = 1; poll <= 90 && failedPoll == 0; ++poll) {
            if (moveEvery > 0 && poll % moveEvery == 0)
                p.engine->advance(1);
            if (engine == "sound")
                p.engine->engineActivity.soundAt = 3.5 + poll;
            if (!p.poll())
                failedPoll = poll;
        }
        const QByteArrayList entries = p.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(p.core.playback().playIndex(), 1);
        if (reportedAt == 0) {
            QCOMPARE(failedPoll, 0);
            QVERIFY(p.boxes.errors.isEmpty());
            QVERIFY(p.core.player().DeviceID() != 0);
            QVERIFY(p.core.player().Position() >= position);
            return;
        }
        QCOMPARE(failedPoll, reportedAt);
        QCOMPARE(p.boxes.errors, QStringList{"b.avi は再生を続けられません."});
        QCOMPARE(p.core.player().DeviceID(), 0);
        // Later polls leave the list where it stopped, as after a failed open.
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.engine->loads, QByteArrayList{"/movies/b.avi"});
        QCOMPARE(p.boxes.errors.size(), 1);
    }

    // A length or position beyond a day of frames, or below zero, is shown as unknown.
    void absurdNumbersShowAsUnknown_data()
    {
        // At 25 frames a second a day is 25 * 86400 = 2160000 frames. That length is still shown,
        // one more becomes "?". Length and position are judged apart, so a position of 5 is shown
        // beside an unknown length. In the last row the position is one short of the length, which
        // keeps the movie from ending.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a day") << 25 * 86400 << 5 << "a.avi [5/2160000]";
        QTest::newRow("beyond a day") << 25 * 86400 + 1 << 5 << "a.avi [5/?]";
        QTest::newRow("both beyond") << 671088645 << 671088644 << "a.avi [?/?]";
    }
    void absurdNumbersShowAsUnknown()
    {
        QFETCH(int, length);
        QFETCH(int, position);
        QFETCH(QString, caption);
        Session p({{"/movies/a.avi", {pictureA, length, 25}}});
        QVERIFY(p.start(0));
        p.engine->advance(position);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), caption);
    }

    // Both names hold text that Qt would otherwise replace: "[*]" is the modified marker of a
    // window title, "%1" and "%2" are places that QString::arg() fills.
    void captionIsShownLiterally_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("modified marker") << QByteArray("a[*].avi");
        QTest::newRow("argument markers") << QByteArray("x%1y%2.mpg");
    }
    void captionIsShownLiterally()
    {
        QFETCH(QByteArray, name);
        // Both captions are checked, the path shown on opening and the name with numbers, because
        // the second is put together from parts.
        Session p({{"/movies/" + name, {pictureA, 900}}});
        QVERIFY(p.start(0));
        QCOMPARE(p.caption(), QString::fromUtf8("/movies/" + name));
        p.engine->advance(5);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), QString::fromUtf8(name + " [5/900]"));
    }

    // The poll acts only with a device open, PlayIndex >= 0, not paused and Next1 checked.
    void pollGate_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<bool>("acts");
        // A closed gate has to hold in both states, since the poll does different things there: it
        // rewrites the caption in progress and opens the next entry at the end.
        for (const bool atEnd : {false, true}) {
            const char* where = atEnd ? " at end" : " in progress";
            QTest::addRow("all hold%s", where) << "" << atEnd << true;
            QTest::addRow("no device%s", where) << "no device" << atEnd << false;
            QTest::addRow("PlayIndex -1%s", where) << "PlayIndex -1" << atEnd << false;
            QTest::addRow("Next1 unchecked%s", where) << "Next1 unchecked" << atEnd << false;
        }
        // A paused movie never stands at its end.
        QTest::addRow("paused in progress") << "paused" << false << false;
    }
    void pollGate()
    {
        QFETCH(QString, gate);
        QFETCH(bool, atEnd);
        QFETCH(bool, acts);
        Session p(threeMovies());
        QVERIFY(p.start(0));
        p.engine->advance(atEnd ? 100 : 30);
        if (gate == "no device") {
            // Started again, it fails to open and leaves no device.
            p.engine->files.remove("/movies/a.mpg");
            // The failed start closes the movie that was playing but leaves its caption on the
            // window.
            QVERIFY(!p.start(0));
        } else if (gate == "PlayIndex -1") {
            // Deleting the playing first entry leaves it playing with PlayIndex -1.
            p.select(0);
            p.f1.Delete1Click();
        } else if (gate == "Next1 unchecked") {
            p.setOption(0, false);
        } else if (gate == "paused") {
            p.f2.Panel1Click();
        }
        // Taken after the gate is set up, as that step changes them itself: the failed start adds
        // a load, and the deletion sets the index to -1.
        const int playIndex = p.core.playback().playIndex();
        const qsizetype loads = p.engine->loads.size();

        // Polled twice so that an action put off to the second tick is caught too. At the end the
        // first poll opens b, and the second must leave it playing.
        QVERIFY(p.poll());
        QVERIFY(p.poll());
        if (!acts) {
            // The full path is still there because no poll has replaced it with name and position.
            QCOMPARE(p.caption(), QStringLiteral("/movies/a.mpg"));
            QCOMPARE(p.engine->loads.size(), loads);
            QCOMPARE(p.core.playback().playIndex(), playIndex);
        } else if (atEnd) {
            QCOMPARE(p.core.playback().playIndex(), 1);
            QCOMPARE(p.engine->loads.last(), QByteArray("/movies/b.avi"));
        } else {
            QCOMPARE(p.caption(), QStringLiteral("a.mpg [30/100]"));
        }
    }

    void endOfMovie_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("deletedBelow"); // entries deleted above the one playing
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("nextIndex");
        QTest::addColumn<QByteArray>("nextLoad"); // empty: nothing opened

        // Which entry follows which is playback's own rule, tested without a window; these are what the windows show of it.
        QTest::newRow("next entry") << 3 << 0 << 0 << false << 1 << QByteArray("/movies/b.avi");
        QTest::newRow("last, repeat") << 3 << 2 << 0 << true << 0 << QByteArray("/movies/a.mpg");
        QTest::newRow("last, no repeat") << 3 << 2 << 0 << false << -1 << QByteArray();
        // With a and b deleted just c is left, at index 0, while the play index still points
        // beyond it. Repeat then wraps to 0 and opens c again.
        QTest::newRow("past the end, repeat") << 3 << 2 << 2 << true << 0 << QByteArray("/movies/c.mpg");
    }
    void endOfMovie()
    {
        QFETCH(int, entries);
        QFETCH(int, started);
        QFETCH(int, deletedBelow);
        QFETCH(bool, repeat);
        QFETCH(int, nextIndex);
        QFETCH(QByteArray, nextLoad);
        Session p(threeMovies().mid(0, entries));
        p.setOption(1, repeat);
        QVERIFY(p.start(started));
        for (int i = 0; i < deletedBelow; ++i) {
            p.select(0);
            p.f1.Delete1Click();
        }
        // Makes sure the row really tests an index past the end; if deleting moved the index back
        // to c, this would fail.
        if (deletedBelow > 0)
            QVERIFY(p.core.playback().playIndex() > p.core.playlist().size() - 1);
        // Asked of the player and not of the playlist, whose indices no longer match after
        // deletions.
        const QByteArray playing = p.core.player().FileName();
        const QSize size = p.f2.size();

        // Far more than the longest movie here, so it reaches the end whichever entry is playing.
        p.engine->advance(1000);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), nextIndex);
        QVERIFY(p.boxes.errors.isEmpty());
        if (nextLoad.isEmpty()) {
            // The device stays open at the end and the window as it was.
            QCOMPARE(p.engine->loads.size(), 1);
            QVERIFY(p.core.player().DeviceID() != 0);
            QCOMPARE(p.core.player().Position(), p.core.player().Length());
            QCOMPARE(p.caption(), QFile::decodeName(playing));
            QCOMPARE(p.f2.size(), size);
            QVERIFY(p.f2.isVisible());
            // A further poll at the end must not start the list over, as the index is now -1.
            QVERIFY(p.poll());
            QCOMPARE(p.engine->loads.size(), 1);
            QCOMPARE(p.core.playback().playIndex(), -1);
        } else {
            QCOMPARE(p.engine->loads.size(), 2);
            QCOMPARE(p.engine->loads.last(), nextLoad);
            // The selection in the list follows the entry that playback has moved to.
            QCOMPARE(p.listBox()->currentIndex().row(), nextIndex);
            QCOMPARE(p.core.player().Mode(), int(MediaPlayer::mpPlaying));
            QCOMPARE(p.caption(), QFile::decodeName(nextLoad));
        }
    }

    // Without Next1 the poll does nothing at all: the list stays put, and the caption keeps the
    // full path it had on opening.
    void withoutNext1MovieStaysAtItsEnd()
    {
        Session p(threeMovies());
        p.setOption(0, false);
        QVERIFY(p.start(0));
        p.engine->advance(100);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 0);
        QCOMPARE(p.engine->loads.size(), 1);
        QCOMPARE(p.caption(), QStringLiteral("/movies/a.mpg"));
    }

    void pauseFreezesCaptionAndList()
    {
        Session p(threeMovies());
        QVERIFY(p.start(0));
        p.engine->advance(40);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), QStringLiteral("a.mpg [40/100]"));
        p.f2.Panel1Click();
        // Time asked for while paused must not count. Otherwise this poll would find the movie at
        // its end.
        p.engine->advance(100);
        QVERIFY(p.poll());
        QCOMPARE(p.caption(), QStringLiteral("a.mpg [40/100]"));
        // Resumed, it runs to its end and the list moves on.
        p.f2.Panel1Click();
        p.engine->advance(100);
        QVERIFY(p.poll());
        QCOMPARE(p.core.playback().playIndex(), 1);
    }

    void optionItemsFlipOnlyTheirOwnCheck_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 4; ++i)
            QTest::addRow("item %d", i) << i;
    }
    void optionItemsFlipOnlyTheirOwnCheck()
    {
        QFETCH(int, index);
        Session p(Entries{});
        const QList<QAction*> items = part<QMenu>(p.f1, "Opt1")->actions();
        // Fixes the order of the items, which setOption() relies on with its bare indices.
        QCOMPARE(items, (QList<QAction*>{part(p.f1, "Next1"), part(p.f1, "Rep1"), part(p.f1, "Snd1"), part(p.f1, "Disp1")}));
        const QList<bool> defaults{true, true, true, false};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(items[i]->isChecked(), defaults[i]);
        // The first trigger flips the chosen item and the second flips it back. The other three
        // are compared in both rounds, so an item that drags another along is found.
        for (int round = 1; round <= 2; ++round) {
            items[index]->trigger();
            for (int i = 0; i < 4; ++i)
                QCOMPARE(items[i]->isChecked(), i == index && round == 1 ? !defaults[i] : defaults[i]);
        }
    }

    // However the screen is scaled, the window is the movie's size in
    // logical pixels, as on an unscaled screen, and the X server's window is
    // that size at the screen's scale: Qt rounds it to whole device pixels.
    void windowIsTheMovieInLogicalPixels_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("hiddenFirst");
        // Under 64 pixels a side the window is larger: see degeneratePictureGetsAWindowAHandCanUse.
        for (const QSize picture : {QSize(75, 65), QSize(151, 99), QSize(256, 144), QSize(257, 145), QSize(600, 400)}) {
            QTest::addRow("%dx%d", picture.width(), picture.height()) << picture << false;
            QTest::addRow("%dx%d hidden, then shown", picture.width(), picture.height()) << picture << true;
        }
    }
    void windowIsTheMovieInLogicalPixels()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, hiddenFirst);
        Session p({{"/movies/a.mpg", {pictureA, 100}}, {"/movies/b.avi", {picture, 100}}});
        QVERIFY(p.start(0));
        part(p.f1, "Disp1")->setChecked(hiddenFirst);
        QVERIFY(p.start(1));
        if (hiddenFirst)
            part(p.f1, "Disp1")->trigger();
        QVERIFY(p.f2.isVisible());
        const qreal scale = p.f2.devicePixelRatioF();
        const QSize device(qRound(picture.width() * scale), qRound(picture.height() * scale));
        QTRY_COMPARE(devicePixelSize(p.f2), device);
        // Still so once everything the server said has been taken in.
        QTest::qWait(100);
        QCOMPARE(devicePixelSize(p.f2), device);
        QCOMPARE(p.f2.size(), picture);
    }

    // A header that claims a picture a pixel wide or high, or next to none:
    // a window a hand can click, drag and close, wholly on the screen.
    void degeneratePictureGetsAWindowAHandCanUse_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("1x4095") << QSize(1, 4095);
        QTest::newRow("4095x1") << QSize(4095, 1);
        QTest::newRow("3x2") << QSize(3, 2);
        QTest::newRow("1x100") << QSize(1, 100);
    }
    void degeneratePictureGetsAWindowAHandCanUse()
    {
        QFETCH(QSize, picture);
        Session p({{"/movies/a.avi", {picture, 100}}});
        QVERIFY(p.start(0));
        QVERIFY(p.f2.isVisible());
        QTRY_VERIFY(p.f2.width() >= 64 && p.f2.height() >= 64);
        QTest::qWait(100);
        const QRect available = p.f2.screen()->availableGeometry();
        const QString where = QStringLiteral("client %1x%2, frame %3,%4 %5x%6 on %7x%8")
                                  .arg(p.f2.width()).arg(p.f2.height())
                                  .arg(p.f2.frameGeometry().x()).arg(p.f2.frameGeometry().y())
                                  .arg(p.f2.frameGeometry().width()).arg(p.f2.frameGeometry().height())
                                  .arg(available.width()).arg(available.height());
        QVERIFY2(p.f2.width() >= 64 && p.f2.height() >= 64, qPrintable(where));
        QVERIFY2(available.contains(p.f2.frameGeometry()), qPrintable(where));
    }

    void disp1HidesAndShows()
    {
        Session p(threeMovies());
        part(p.f1, "Disp1")->trigger();
        QVERIFY(p.start(0));
        QVERIFY(!p.f2.isVisible());
        QCOMPARE(p.core.player().Mode(), int(MediaPlayer::mpPlaying));
        // A hidden window is fitted all the same, so it has the right size when it is shown later.
        QCOMPARE(p.f2.size(), pictureA);

        part(p.f1, "Disp1")->trigger();
        QVERIFY(p.f2.isVisible());
        part(p.f1, "Disp1")->trigger();
        QVERIFY(!p.f2.isVisible());

        // With no device open the window is left alone: a start that fails leaves none.
        p.engine->files.remove("/movies/a.mpg");
        QVERIFY(!p.start(0));
        // The check mark is cleared as usual, but with no device open that must not bring up the
        // window.
        part(p.f1, "Disp1")->trigger();
        QVERIFY(!part(p.f1, "Disp1")->isChecked());
        QVERIFY(!p.f2.isVisible());
    }

    void failedOpenLeavesWindowAndStopsTheList()
    {
        Session p({{"/movies/a.mpg", {pictureA, 100}}}, {"/movies/lost.avi", "/movies/b.mpg"});
        // Makes the third entry playable, so if the list did run on past the failure, a third load
        // would give it away.
        p.engine->files.insert("/movies/b.mpg", {pictureB, 10});
        QVERIFY(p.start(0));
        p.engine->advance(10);
        QVERIFY(p.poll());
        const QString caption = p.caption();
        const QSize size = p.f2.size();

        // The end of a reaches the failing entry through the poll.
        p.engine->advance(100);
        // The poll itself opens the next entry, so the failure to open comes out of the poll.
        QVERIFY(!p.poll());
        QCOMPARE(p.boxes.errors, QStringList{QStringLiteral("file not found.")});
        QCOMPARE(p.core.playback().playIndex(), 1);
        QCOMPARE(p.core.player().DeviceID(), 0);
        // The player already names the file that failed, while caption and size still belong to
        // the movie before it.
        QCOMPARE(p.core.player().FileName(), QByteArray("/movies/lost.avi"));
        QCOMPARE(p.caption(), caption);
        QCOMPARE(p.f2.size(), size);
        QVERIFY(p.f2.isVisible());

        // Continuous play stops there.
        QVERIFY(p.poll());
        // The engine records attempts as well, so the failed path is listed once; polling again
        // must not add to it.
        QCOMPARE(p.engine->loads, (QByteArrayList{"/movies/a.mpg", "/movies/lost.avi"}));
        QCOMPARE(p.boxes.errors.size(), 1);

        // A hidden window stays hidden.
        p.f2.hide();
        QVERIFY(!p.start(1));
        QVERIFY(!p.f2.isVisible());
        QCOMPARE(p.boxes.errors.size(), 2);
    }

    void movieWithoutVideoKeepsSizeAndShowsNoEmptyWindow()
    {
        // An invalid QSize stands for a movie with sound alone. There is nothing to fit the window
        // to, so it keeps its size and is hidden.
        Session p({{"/movies/a.mpg", {pictureA, 100}}, {"/movies/sound.mpg", {QSize(), 1500}}});
        QVERIFY(p.start(0));
        const QSize size = p.f2.size();
        QVERIFY(p.start(1));
        QCOMPARE(p.f2.size(), size);
        QVERIFY(!p.f2.isVisible());
        QCOMPARE(p.caption(), QStringLiteral("/movies/sound.mpg"));
        QCOMPARE(p.core.player().Mode(), int(MediaPlayer::mpPlaying));
        p.engine->advance(700);
        QVERIFY(p.poll());
        // Position and caption go on as for other movies, even with the window out of sight.
        QCOMPARE(p.caption(), QStringLiteral("sound.mpg [700/1500]"));
    }
};

QTEST_MAIN(TestPlayback)
#include "test_playback.moc"
