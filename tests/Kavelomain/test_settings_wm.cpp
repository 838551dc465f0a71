// SPDX-License-Identifier: GPL-3.0-or-later
// The list window's place as the close writes it, under a real window manager
// (openbox, on an X server of the test's own): the program is started, put in
// a window state, closed as the window manager closes it, and the settings
// file is compared whole with the frame the window manager reported.
#include "ByteFiles.h"
#include "ManagedServer.h"
#include "ProgramCopy.h"
#include "XInput.h"

#include <QProcess>
#include <QRect>
#include <QtTest>

using namespace kavelo;

namespace {

constexpr QRect screen(0, 0, 1600, 1200);
constexpr int timeoutMs = 20000;

QByteArray placeLines(QRect frame)
{
    return "X=" + QByteArray::number(frame.x()) + "\nY=" + QByteArray::number(frame.y()) + "\nWidth="
        + QByteArray::number(frame.width()) + "\nHeight=" + QByteArray::number(frame.height()) + '\n';
}

} // namespace

class TestSettingsWm : public QObject {
    Q_OBJECT

    std::unique_ptr<ManagedDesktop> m_desktop;
    QByteArray m_display;
    ManagedServer* m_x = nullptr;

private slots:
    void initTestCase()
    {
        m_desktop = std::make_unique<ManagedDesktop>(screen.size(), timeoutMs);
        QVERIFY(m_desktop->ready());
        m_display = m_desktop->display();
        m_x = &m_desktop->x();
    }
    void cleanupTestCase() { m_desktop.reset(); }

    // The list window, at start: a saved place that no screen shows moves
    // onto the nearest one, wholly inside it and shrunk only where larger; a
    // place whose title bar can still be grabbed stays as saved. The video
    // window, when its first movie shows it: wholly on the screen, moved the
    // least distance from its saved place. Frames in device pixels.
    void savedPlacesComeWithinReach_data()
    {
        QTest::addColumn<QByteArray>("places");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QRect>("list");
        // The video window's frame: its top-left where it stays as saved, else where its corner goes.
        QTest::addColumn<QPoint>("videoAt");
        QTest::addColumn<Qt::Corner>("videoCorner");
        const auto places = [](int x, int y, int w, int h, int x2, int y2) {
            return QByteArray("X=%1\nY=%2\nWidth=%3\nHeight=%4\nX2=%5\nY2=%6\n")
                .replace("%1", QByteArray::number(x)).replace("%2", QByteArray::number(y))
                .replace("%3", QByteArray::number(w)).replace("%4", QByteArray::number(h))
                .replace("%5", QByteArray::number(x2)).replace("%6", QByteArray::number(y2));
        };
        QTest::newRow("both on a monitor that is gone") << places(3000, 2000, 250, 150, 2800, 1900) << QByteArray("1")
            << QRect(1350, 1050, 250, 150) << QPoint(1600, 1200) << Qt::BottomRightCorner;
        QTest::newRow("past the left edge, title bar on the screen") << places(-40, 30, 500, 260, -200, 300) << QByteArray("1")
            << QRect(-40, 30, 500, 260) << QPoint(0, 300) << Qt::TopLeftCorner;
        QTest::newRow("past the right edge, title bar on the screen") << places(1400, 100, 400, 300, 1480, 500) << QByteArray("1")
            << QRect(1400, 100, 400, 300) << QPoint(1600, 500) << Qt::TopRightCorner;
        QTest::newRow("past the bottom edge, title bar on the screen") << places(100, 1150, 400, 300, 600, 1170) << QByteArray("1")
            << QRect(100, 1150, 400, 300) << QPoint(600, 1200) << Qt::BottomLeftCorner;
        QTest::newRow("title bar above the top edge") << places(100, -30, 400, 300, 600, -100) << QByteArray("1")
            << QRect(100, 0, 400, 300) << QPoint(600, 0) << Qt::TopLeftCorner;
        QTest::newRow("title bar off the right edge but for 99 pixels") << places(1501, 100, 400, 300, 1501, 600) << QByteArray("1")
            << QRect(1200, 100, 400, 300) << QPoint(1600, 600) << Qt::TopRightCorner;
        QTest::newRow("larger than the screen, title bar on it") << places(0, 0, 2000, 1500, 0, 0) << QByteArray("1")
            << QRect(0, 0, 2000, 1500) << QPoint(0, 0) << Qt::TopLeftCorner;
        QTest::newRow("larger than the screen, on a monitor that is gone") << places(3000, 2000, 2000, 1500, 3000, 2000) << QByteArray("1")
            << QRect(0, 0, 1600, 1200) << QPoint(1600, 1200) << Qt::BottomRightCorner;
        // 800 by 600 logical pixels: a place of 1000, 800 lies beyond it.
        QTest::newRow("saved at scale 1, started at scale 2") << places(1000, 800, 500, 300, 1300, 900) << QByteArray("2")
            << QRect(600, 600, 1000, 600) << QPoint(1600, 1200) << Qt::BottomRightCorner;
    }
    void savedPlacesComeWithinReach()
    {
        QFETCH(QByteArray, places);
        QFETCH(QByteArray, scale);
        QFETCH(QRect, list);
        QFETCH(QPoint, videoAt);
        QFETCH(Qt::Corner, videoCorner);
        // Qt rounds a scaled frame's margins to logical pixels.
        const int slack = scale == "1" ? 0 : 2;
        const auto near = [slack](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2 * slack; };
        const auto nearRect = [&](QRect a, QRect b) { return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight()); };

        ProgramCopy kavelo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        QVERIFY(kavelo.start("[SYSTEM]\n" + places + "Next=0\nRep=0\n[FILE]\nNum=1\nF0=" KAVELO_TEST_DATA "/red.mpg\n", environment));
        xcb_window_t listWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((listWindow = m_x->windowOf(kavelo.processId())) != 0, timeoutMs);
        const QRect listFrame = settledFrame(*m_x, listWindow, [&](QRect frame) { return nearRect(frame, list); });
        QVERIFY2(nearRect(listFrame, list), qPrintable(QStringLiteral("list window at %1,%2 %3x%4")
            .arg(listFrame.x()).arg(listFrame.y()).arg(listFrame.width()).arg(listFrame.height())));

        // Down selects the first entry (none is current before), Space starts it.
        QVERIFY(xdotool({"windowactivate", "--sync", QString::number(listWindow), "key", "--delay", "100", "Down", "space"}, m_display));
        xcb_window_t videoWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((videoWindow = m_x->windowsOf(kavelo.processId()).value(1)) != 0, timeoutMs);
        const auto corner = [videoCorner](QRect frame) {
            switch (videoCorner) {
            case Qt::TopLeftCorner: return frame.topLeft();
            case Qt::TopRightCorner: return QPoint(frame.x() + frame.width(), frame.y());
            case Qt::BottomLeftCorner: return QPoint(frame.x(), frame.y() + frame.height());
            case Qt::BottomRightCorner: break;
            }
            return QPoint(frame.x() + frame.width(), frame.y() + frame.height());
        };
        const QRect videoFrame = settledFrame(*m_x, videoWindow, [&](QRect frame) { return near(corner(frame), videoAt); });
        QVERIFY2(near(corner(videoFrame), videoAt), qPrintable(QStringLiteral("video window at %1,%2 %3x%4")
            .arg(videoFrame.x()).arg(videoFrame.y()).arg(videoFrame.width()).arg(videoFrame.height())));
        QVERIFY(screen.adjusted(-slack, -slack, slack, slack).contains(videoFrame));

        m_x->ask(listWindow, "_NET_CLOSE_WINDOW", {0, 2});
        QVERIFY(kavelo.waitForFinished(timeoutMs));
        QCOMPARE(kavelo.exitCode(), 0);
    }

    // The close writes the frame the window manager reports for the state the
    // window is in: the maximized bounds, the bounds a minimized window is
    // restored to. Openbox drops the border when it maximizes, and says so
    // in steps, so each state is tried several times.
    void closeWritesTheReportedFrame_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("runs");
        QTest::newRow("normal") << QStringList{} << 2;
        QTest::newRow("maximized") << QStringList{"maximized"} << 12;
        QTest::newRow("minimized") << QStringList{"minimized"} << 4;
        QTest::newRow("maximized, then minimized") << QStringList{"maximized", "minimized"} << 4;
        QTest::newRow("maximized, then hidden from the menu") << QStringList{"notification area", "maximized", "hidden"} << 4;
        // No icon could bring it back: the menu's hide minimizes it.
        QTest::newRow("no notification area: maximized, then hidden from the menu") << QStringList{"maximized", "hidden"} << 2;
    }
    void closeWritesTheReportedFrame()
    {
        QFETCH(QStringList, states);
        QFETCH(int, runs);
        QProcess trayHost;
        if (states.removeAll(u"notification area")) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
            trayHost.setProcessEnvironment(environment);
            trayHost.start(QStringLiteral("trayer"), {});
            QVERIFY(trayHost.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(m_x->hasTrayHost(), timeoutMs);
        }
        for (int run = 0; run < runs; ++run) {
            ProgramCopy kavelo;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
            QVERIFY(kavelo.start("[SYSTEM]\nX=120\nY=90\nWidth=400\nHeight=300\n[FILE]\nNum=0\n", environment));
            xcb_window_t window = 0;
            QTRY_VERIFY_WITH_TIMEOUT((window = m_x->windowOf(kavelo.processId())) != 0, timeoutMs);
            QRect expected = settledFrame(*m_x, window, [](QRect frame) { return frame == QRect(120, 90, 400, 300); });
            QCOMPARE(expected, QRect(120, 90, 400, 300));

            for (const QString& state : states) {
                if (state == u"maximized") {
                    m_x->ask(window, "_NET_WM_STATE", {1, m_x->atom("_NET_WM_STATE_MAXIMIZED_VERT"), m_x->atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1});
                    QTRY_VERIFY_WITH_TIMEOUT(m_x->hasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ"), timeoutMs);
                    expected = settledFrame(*m_x, window, [](QRect frame) { return frame == screen; });
                    QCOMPARE(expected, screen);
                } else if (state == u"hidden") {
                    // ファイル, then its second item, リストウィンドウを隠す.
                    QVERIFY(xdotool({"mousemove", "--window", QString::number(window), "20", "10", "click", "1"}, m_display));
                    QTRY_VERIFY_WITH_TIMEOUT(m_x->shownWindowOf(kavelo.processId(), XServer::Popup), timeoutMs);
                    QVERIFY(xdotool({"key", "Down", "Down", "Return"}, m_display));
                    if (trayHost.state() == QProcess::Running) {
                        QTRY_VERIFY_WITH_TIMEOUT(m_x->windowOf(kavelo.processId()) == 0, timeoutMs);
                        QTRY_COMPARE_WITH_TIMEOUT(m_x->windowState(window), ManagedServer::withdrawnState, timeoutMs);
                    } else {
                        QTRY_COMPARE_WITH_TIMEOUT(m_x->windowState(window), ManagedServer::iconicState, timeoutMs);
                        QCOMPARE(m_x->windowOf(kavelo.processId()), window);
                        QCOMPARE(settledFrame(*m_x, window, [](QRect) { return true; }), expected);
                    }
                } else {
                    m_x->ask(window, "WM_CHANGE_STATE", {3});
                    QTRY_VERIFY_WITH_TIMEOUT(m_x->hasState(window, "_NET_WM_STATE_HIDDEN"), timeoutMs);
                    // A minimized window keeps the frame it is restored to.
                    QCOMPARE(settledFrame(*m_x, window, [](QRect) { return true; }), expected);
                }
            }

            // As the window manager closes it; a hidden window is no longer its to close, and is asked itself.
            if (m_x->windowOf(kavelo.processId()) == 0)
                m_x->askToClose(window);
            else
                m_x->ask(window, "_NET_CLOSE_WINDOW", {0, 2});
            QVERIFY(kavelo.waitForFinished(timeoutMs));
            QCOMPARE(kavelo.exitCode(), 0);
            QCOMPARE(readBytes(kavelo.settingsPath()),
                     "[SYSTEM]\n" + placeLines(expected) + "X2=50\nY2=50\nNext=1\nRep=1\nSnd=1\nDisp=0\n[FILE]\nNum=0\n");
        }
        trayHost.terminate();
        trayHost.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSettingsWm)
#include "test_settings_wm.moc"
