// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WindowPlace.h"

#include <QtTest>
#include <limits>

using namespace kavelo;

namespace {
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
        QTest::newRow("99 px of title bar on the right") << one << QRect(1501, 100, 400, 300) << QRect(1200, 100, 400, 300);
        QTest::newRow("100 px of title bar on the left") << one << QRect(-300, 100, 400, 300) << QRect();
        QTest::newRow("99 px of title bar on the left") << one << QRect(-301, 100, 400, 300) << QRect(0, 100, 400, 300);
        QTest::newRow("title bar's 24 px on at the bottom") << one << QRect(100, 1176, 400, 300) << QRect();
        QTest::newRow("23 px of title bar at the bottom") << one << QRect(100, 1177, 400, 300) << QRect(100, 900, 400, 300);
        QTest::newRow("title bar above the top") << one << QRect(100, -1, 400, 300) << QRect(100, 0, 400, 300);
        QTest::newRow("on a monitor that is gone") << one << QRect(3000, 2000, 250, 150) << QRect(1350, 1050, 250, 150);
        QTest::newRow("larger, title bar on") << one << QRect(0, 0, 2000, 1500) << QRect();
        QTest::newRow("larger, gone") << one << QRect(3000, -5000, 2000, 900) << QRect(0, 0, 1600, 900);
        QTest::newRow("narrower than the grip, wholly on") << one << QRect(10, 10, 60, 40) << QRect();
        QTest::newRow("beside the right monitor's top") << QList<QRect>{screen, right} << QRect(2000, 50, 400, 300)
                                                         << QRect(2000, 200, 400, 300);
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
        QCOMPARE(kavelo::frameWithinReach(saved.topLeft(), saved.size(), areas).value_or(QRect()), placed);
    }

    // Any int a settings file holds: no overflow, and the frame lands inside.
    void extremeValues_data()
    {
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("size");
        QTest::newRow("largest place and size") << QPoint(intMax, intMax) << QSize(intMax, intMax);
        QTest::newRow("smallest place, largest size") << QPoint(intMin, intMin) << QSize(intMax, intMax);
        QTest::newRow("smallest place and size") << QPoint(intMin, intMin) << QSize(intMin, intMin);
        QTest::newRow("zero size far away") << QPoint(intMax, 0) << QSize(0, 0);
    }
    void extremeValues()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, size);
        const std::optional<QRect> placed = kavelo::frameWithinReach(topLeft, size, {screen});
        QVERIFY(placed);
        QVERIFY(!placed->isEmpty());
        QVERIFY(screen.contains(*placed));
    }
};

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
