// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parts.h"
#include "TestProgram.h"

#include <QCursor>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace kavelo;

namespace {

// Plays presses on the notification area icon to the program, by calling WMTrayIcon or emitting
// the icon's activated signal, and checks what the list window f1 and the menu PopupMenu2 do. A
// Session is a fresh program with the pointer at 500,700, and it finds the icon and the menu among
// f1's children. The trayer process is shared by the tests: it starts in initTestCase, and the
// test that needs a display without a notification area stops it and starts it again.
struct Session : TestProgram {
    Session()
    {
        // The pointer stands where the icon was pressed.
        QCursor::setPos(500, 700);
    }
    // Searched anew at each call, so it gives null once the icon has been deleted. Tests wait on
    // that to see the program end; a pointer kept from before would dangle.
    QSystemTrayIcon* icon() { return f1.findChild<QSystemTrayIcon*>(); }
    QMenu* iconMenu() { return part<QMenu>(f1, "PopupMenu2"); }
};

} // namespace

// The icon in a notification area, trayer's, on the test's display.
class TestTray : public QObject {
    Q_OBJECT

    QProcess m_trayHost;

    bool startTrayHost()
    {
        m_trayHost.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "100"});
        // A started process has not yet claimed the notification area, so the second wait runs the
        // event loop until Qt sees it, for at most 10 seconds.
        return m_trayHost.waitForStarted() && QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }
    bool stopTrayHost()
    {
        // Qt learns from the display that the area is gone, some time after the process has ended,
        // so both are waited for.
        m_trayHost.terminate();
        return m_trayHost.waitForFinished() && QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }
    // Docked in the notification area: it has a place there.
    static bool docked(const QSystemTrayIcon& icon) { return !icon.geometry().isEmpty(); }

private slots:
    void initTestCase()
    {
        setUpApplication();
        // The menu must fit below the pointer's place to open exactly there.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // 508 + 300 and 692 + 200 put the far corner near 808,892, which the size in the message
        // rounds up.
        QVERIFY2(screen.contains(QRect(508, 692, 300, 200)), "the test needs a screen of at least 810 x 900");
        // With another area present, Qt would still report one after trayer stops, and
        // stopTrayHost would time out.
        QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "the display has a notification area of its own");
        QVERIFY(startTrayHost());
    }
    void cleanupTestCase() { stopTrayHost(); }

    void iconFromStartUpToClose()
    {
        Session program;
        QSystemTrayIcon* icon = program.icon();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Kavelo"));
        QVERIFY(!icon->icon().isNull());
        // Copies of a QIcon share their cache key, so equal keys mean the very icon of the
        // application, not one that looks like it.
        QCOMPARE(icon->icon().cacheKey(), QApplication::windowIcon().cacheKey());
        QTRY_VERIFY_WITH_TIMEOUT(docked(*icon), 10000);

        // Once the close's handler has returned.
        program.f1.close();
        QTRY_VERIFY(!program.icon());
        QVERIFY(program.boxes.errors.isEmpty());
        QVERIFY(program.boxes.messages.isEmpty());
    }

    void rightPressOpensMenuBesideThePointer()
    {
        Session program;
        program.showList();
        // The menu's corner is expected 8 pixels right of the pointer and 8 above it: 500 + 8 =
        // 508 and 700 - 8 = 692.
        program.f1.WMTrayIcon(516);
        QMenu* menu = program.iconMenu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->geometry().topLeft(), QPoint(508, 692));
        QVERIFY(program.f1.isVisible());
        menu->hide();
    }

    void leftPressTogglesTheList()
    {
        Session program;
        program.showList();
        program.f1.WMTrayIcon(513);
        QVERIFY(!program.f1.isVisible());
        // The same message brings the list back, and the wait below requires it to become the
        // active window too, not just to show.
        program.f1.WMTrayIcon(513);
        QVERIFY(program.f1.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&program.f1));
        QVERIFY(!program.iconMenu()->isVisible());
    }

    // Releases and double-clicks are listed because the presses alone act: if a release acted as
    // well, one click would toggle the list twice.
    void otherMessagesDoNothing_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("move") << 512;
        QTest::newRow("left release") << 514;
        QTest::newRow("left double-click") << 515;
        QTest::newRow("right release") << 517;
        QTest::newRow("right double-click") << 518;
        QTest::newRow("middle press") << 519;
        QTest::newRow("zero") << 0;
    }
    void otherMessagesDoNothing()
    {
        QFETCH(int, message);
        Session program;
        program.showList();
        program.f1.WMTrayIcon(message);
        QVERIFY(program.f1.isVisible());
        QVERIFY(!program.iconMenu()->isVisible());
    }

    // The icon's presses reach WMTrayIcon as the press messages; a double-click only through its presses.
    void activationReasons()
    {
        Session program;
        program.showList();
        QSystemTrayIcon* icon = program.icon();

        // Emitting the signal by hand spares the test real clicks on trayer's window, but still
        // runs the program's own connection to it.
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        emit icon->activated(QSystemTrayIcon::MiddleClick);
        QVERIFY(program.f1.isVisible());
        QVERIFY(!program.iconMenu()->isVisible());

        emit icon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!program.f1.isVisible());

        // The list is hidden at this point, so this also shows that the menu opens without it.
        emit icon->activated(QSystemTrayIcon::Context);
        QTRY_VERIFY(program.iconMenu()->isVisible());
        QCOMPARE(program.iconMenu()->geometry().topLeft(), QPoint(508, 692));
        program.iconMenu()->hide();
    }

    void exitFromIconMenuWhileListIsHidden()
    {
        Session program;
        program.addMovie("/m/a.mpg", MediaInfo{QSize(32, 24), 50});
        program.showList();
        program.f1.WMTrayIcon(513);
        QVERIFY(!program.f1.isVisible());

        program.f1.WMTrayIcon(516);
        QMenu* menu = program.iconMenu();
        QTRY_VERIFY(menu->isVisible());
        // actionGeometry is in the menu's own coordinates, as mouseClick expects. It is read once
        // the menu shows, when its items have been laid out.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(part(program.f1, "Exit3")).center());

        QTRY_VERIFY(program.core.isClosed());
        // Once the menu's handler has returned: the icon is the menu's own.
        QTRY_VERIFY(!program.icon());
        // Leaving through the menu, with the list hidden, must still leave a settings file in the
        // session's folder.
        QVERIFY(QFileInfo::exists(program.folder.filePath(QStringLiteral("kavelo.ini"))));
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // With no notification area the hide commands minimize the list window,
    // which the taskbar gives back; once an area comes, the icon docks there
    // and they hide it as designed.
    void noNotificationAreaMinimizesUntilOneComes()
    {
        // Stopped before the Session is built, so that the icon is created with no area to dock
        // in.
        QVERIFY(stopTrayHost());
        Session program;
        program.showList();
        QSystemTrayIcon* icon = program.icon();
        QVERIFY(!docked(*icon));
        for (const char* item : {"Hide1", "Hide2"}) {
            part(program.f1, item)->trigger();
            // Qt counts a minimized window as visible, so the two checks together tell minimizing
            // from hiding.
            QVERIFY(program.f1.isVisible());
            QVERIFY(program.f1.isMinimized());
            // Restored so that the second command also starts from a normal window.
            program.f1.showNormal();
        }

        // The same Session and icon carry on here: an icon made before the area existed has to
        // dock without a restart.
        QVERIFY(startTrayHost());
        QTRY_VERIFY_WITH_TIMEOUT(docked(*icon), 10000);
        part(program.f1, "Hide1")->trigger();
        QVERIFY(!program.f1.isVisible());
        QVERIFY(!program.f1.isMinimized());
        // Hidden this time, the list has to come back by a left press on the icon.
        program.f1.WMTrayIcon(513);
        QVERIFY(program.f1.isVisible());
        QVERIFY(program.boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestTray)
#include "test_tray.moc"
