// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/WindowPlace.h"

#include <QtTest>
#include <limits>

using namespace kavelo;

namespace {
// Checks where saved windows are put back when the screens may have changed since.
// frameWithinReach() gives a new frame for a window whose title bar can no longer be grabbed, and
// nothing for one that may stay. fittedClient() takes a corner, a picture size and the frame's
// margins, and gives the area inside the frame. Tables of worked cases feed both, and a last test
// gives them the ends of the int range. All coordinates are literal, so no real monitor plays a
// part.
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();
const QRect screen(0, 0, 1600, 1200);
// A second monitor to the right of the first, smaller and lower.
const QRect right(1600, 200, 1280, 1024);
} // namespace

class TestWindowPlace : public QObject {
    Q_OBJECT

private slots:
    // Where a saved frame goes; an empty rectangle for one that stays as saved.
    void frameWithinReach_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed");
        const QList<QRect> one{screen};
        QTest::newRow("on the screen") << one << QRect(100, 80, 400, 300) << QRect();
        QTest::newRow("past the left edge, title bar on") << one << QRect(-40, 30, 500, 260) << QRect();
        QTest::newRow("100 px of title bar on the right") << one << QRect(1500, 100, 400, 300) << QRect();
        // From x 1501 only 1600 - 1501 = 99 columns of the title bar are on the screen, one too
        // few. The frame then moves wholly inside, to 1600 - 400 = 1200, not just far enough to
        // show 100.
        QTest::newRow("99 px of title bar on the right") << one << QRect(1501, 100, 400, 300) << QRect(1200, 100, 400, 300);
        QTest::newRow("100 px of title bar on the left") << one << QRect(-300, 100, 400, 300) << QRect();
        QTest::newRow("99 px of title bar on the left") << one << QRect(-301, 100, 400, 300) << QRect(0, 100, 400, 300);
        QTest::newRow("title bar's 24 px on at the bottom") << one << QRect(100, 1176, 400, 300) << QRect();
        // From y 1177 only 1200 - 1177 = 23 rows are left of the 24 needed, so the frame rises to
        // 1200 - 300 = 900.
        QTest::newRow("23 px of title bar at the bottom") << one << QRect(100, 1177, 400, 300) << QRect(100, 900, 400, 300);
        // One row above the top is enough to move the frame, though 23 rows of its title bar still
        // show.
        QTest::newRow("title bar above the top") << one << QRect(100, -1, 400, 300) << QRect(100, 0, 400, 300);
        QTest::newRow("on a monitor that is gone") << one << QRect(3000, 2000, 250, 150) << QRect(1350, 1050, 250, 150);
        QTest::newRow("larger, title bar on") << one << QRect(0, 0, 2000, 1500) << QRect();
        // Only the side that is too long is cut: the width goes from 2000 to 1600, the height
        // stays 900.
        QTest::newRow("larger, gone") << one << QRect(3000, -5000, 2000, 900) << QRect(0, 0, 1600, 900);
        // A frame of 60 can never show 100 columns, so being wholly on is enough.
        QTest::newRow("narrower than the grip, wholly on") << one << QRect(10, 10, 60, 40) << QRect();
        // The frame reaches down into the right monitor, but its title bar lies above that
        // monitor's top at 200, in no area at all.
        QTest::newRow("beside the right monitor's top") << QList<QRect>{screen, right} << QRect(2000, 50, 400, 300)
                                                         << QRect(2000, 200, 400, 300);
        // The frame touches neither area. The right monitor ends at 1600 + 1280 = 2880, so x
        // becomes 2880 - 400 = 2480, and y may stay, as 900 + 300 is within 1224.
        QTest::newRow("nearest is the right monitor") << QList<QRect>{screen, right} << QRect(3000, 900, 400, 300)
                                                      << QRect(2480, 900, 400, 300);
        QTest::newRow("nearest is the first screen") << QList<QRect>{screen, right} << QRect(-900, 1300, 400, 300)
                                                     << QRect(0, 900, 400, 300);
        QTest::newRow("logical pixels at scale 2") << QList<QRect>{QRect(0, 0, 800, 600)} << QRect(1000, 800, 500, 300)
                                                   << QRect(300, 300, 500, 300);
        QTest::newRow("a panel's edge: the available area") << QList<QRect>{QRect(0, 30, 1600, 1170)} << QRect(100, 10, 400, 300)
                                                            << QRect(100, 30, 400, 300);
        QTest::newRow("no screen at all") << QList<QRect>{} << QRect(3000, 2000, 250, 150) << QRect();
    }
    void frameWithinReach()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QRect, saved);
        QFETCH(QRect, placed);
        // The slot hides the function of its own name, so the call needs the namespace. No value,
        // meaning the frame stays, is compared as the empty rectangle of the table.
        QCOMPARE(kavelo::frameWithinReach(saved.topLeft(), saved.size(), areas).value_or(QRect()), placed);
    }

    // Where the video window shows a picture: its size in logical pixels
    // where the frame fits, else the largest of its shape that does; moved the
    // least distance that puts the frame inside the area it shares most with.
    void fittedClient_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("client");
        const QList<QRect> one{screen};
        const QList<QRect> laptop{QRect(0, 0, 1280, 720)};
        // The corner given is the frame's, the result is the client's: (50, 60) plus the margins 1
        // and 20 is (51, 80).
        QTest::newRow("fits where saved") << one << QPoint(50, 60) << QSize(320, 240) << QRect(51, 80, 320, 240);
        // The frame adds 1 + 1 to the width and 20 + 4 to the height, so 320 x 240 needs exactly
        // 322 x 264.
        QTest::newRow("fits exactly") << QList<QRect>{QRect(0, 0, 322, 264)} << QPoint(0, 0) << QSize(320, 240)
                                      << QRect(1, 20, 320, 240);
        // The frame leaves 1278 x 696. At full height the width is 696 * 1920 / 1080 = 1237, which
        // fits.
        QTest::newRow("1080p on a laptop: height bounds it") << laptop << QPoint(0, 0) << QSize(1920, 1080)
                                                             << QRect(1, 20, 1237, 696);
        QTest::newRow("wide on a tall screen: width bounds it") << QList<QRect>{QRect(0, 0, 602, 1000)} << QPoint(0, 0)
                                                                << QSize(1000, 500) << QRect(1, 20, 600, 300);
        QTest::newRow("past the right edge") << laptop << QPoint(1100, 200) << QSize(320, 240) << QRect(959, 220, 320, 240);
        QTest::newRow("past the left and top edges") << laptop << QPoint(-50, -10) << QSize(320, 240) << QRect(1, 20, 320, 240);
        // Shrinking comes before moving: the shrunk frame is 1239 wide, so it goes to 1280 - 1239
        // = 41 and the client to 42. Placed by its unshrunk size it would land elsewhere.
        QTest::newRow("shrunk and moved") << laptop << QPoint(600, 300) << QSize(1920, 1080) << QRect(42, 20, 1237, 696);
        QTest::newRow("on a monitor that is gone") << one << QPoint(3000, 2000) << QSize(320, 240) << QRect(1279, 956, 320, 240);
        // The frame is 642 wide: 100 columns lie on the first screen and 542 on the right one, so
        // it moves right to 1600.
        QTest::newRow("mostly on the right monitor") << QList<QRect>{screen, right} << QPoint(1500, 300) << QSize(640, 480)
                                                     << QRect(1601, 320, 640, 480);
        QTest::newRow("beside the right monitor's top") << QList<QRect>{screen, right} << QPoint(2000, 50) << QSize(320, 240)
                                                        << QRect(2001, 220, 320, 240);
        QTest::newRow("a panel's edge: the available area") << QList<QRect>{QRect(0, 30, 1280, 690)} << QPoint(0, 0)
                                                            << QSize(1920, 1080) << QRect(1, 50, 1184, 666);
        // With no area to fit into, the corner and the size are kept and only the margins are
        // added.
        QTest::newRow("no screen at all") << QList<QRect>{} << QPoint(3000, 2000) << QSize(320, 240) << QRect(3001, 2020, 320, 240);
        // Headers that claim such pictures: a window a hand can still use.
        QTest::newRow("one pixel wide") << one << QPoint(50, 60) << QSize(1, 4095) << QRect(51, 20, 64, 1176);
        QTest::newRow("one pixel high") << one << QPoint(50, 60) << QSize(4095, 1) << QRect(1, 80, 1598, 64);
        QTest::newRow("a tiny picture") << one << QPoint(50, 60) << QSize(10, 10) << QRect(51, 80, 64, 64);
        QTest::newRow("one pixel wide, no scaling") << one << QPoint(50, 60) << QSize(1, 100) << QRect(51, 80, 64, 100);
        QTest::newRow("tiny, no screen at all") << QList<QRect>{} << QPoint(3000, 2000) << QSize(1, 1) << QRect(3001, 2020, 64, 64);
    }
    void fittedClient()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, picture);
        QFETCH(QRect, client);
        // openbox's frame: a border of 1, a title bar of 19 above it and a handle of 3 below.
        const QMargins frame(1, 20, 1, 4);
        QCOMPARE(kavelo::fittedClient(topLeft, picture, frame, areas), client);
    }

    // Any int a settings file holds: no overflow, and the frame lands inside.
    void extremeValues_data()
    {
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("size");
        // Corner and size are separate columns because a QRect stores its far corner, and working
        // that out here would already overflow.
        QTest::newRow("largest place and size") << QPoint(intMax, intMax) << QSize(intMax, intMax);
        QTest::newRow("smallest place, largest size") << QPoint(intMin, intMin) << QSize(intMax, intMax);
        QTest::newRow("smallest place and size") << QPoint(intMin, intMin) << QSize(intMin, intMin);
        QTest::newRow("zero size far away") << QPoint(intMax, 0) << QSize(0, 0);
    }
    void extremeValues()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, size);
        // None of these frames has a title bar within reach, so a new place must come back each
        // time.
        const std::optional<QRect> placed = kavelo::frameWithinReach(topLeft, size, {screen});
        QVERIFY(placed);
        // An empty or negative saved size must still give a frame with some area.
        QVERIFY(!placed->isEmpty());
        QVERIFY(screen.contains(*placed));
        // A picture always has a size.
        if (size.isEmpty())
            return;
        // Only the two rows with the largest size get this far; the picture must shrink until its
        // client area fits on the screen.
        const QRect client = kavelo::fittedClient(topLeft, size, QMargins(1, 20, 1, 4), {screen});
        QVERIFY(!client.isEmpty());
        QVERIFY(screen.contains(client));
    }
};

// This main makes only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
