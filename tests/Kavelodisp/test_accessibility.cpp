// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told, through Qt's accessibility interfaces: the
// playlist and the picture have names, the video window is a window named by
// its caption, and the boxes say what they are. test_screen_reader.py asks
// the same, and for the caption's changes, over the AT-SPI bus.
#include "widgets/ModalBoxes.h"
#include "Parts.h"
#include "TestProgram.h"

#include <QAccessible>
#include <QMessageBox>
#include <QtTest>

using namespace kavelo;

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void namesAndRoles()
    {
        TestProgram p({.testDrivesPoll = true});
        p.addMovie("/m/a.mpg", MediaInfo{QSize(160, 120), 100});
        p.select(0);
        p.f1.ListBox1DblClick();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(p.listBox());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("再生リスト"));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&p.f2);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), p.f2.windowTitle());
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(part<QWidget>(p.f2, "Panel1"));
        QVERIFY(picture);
        QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("映像"));
    }

    // No row is current without being selected: not when the list first has
    // the focus, nor after the selected entry is deleted; Down then selects
    // the first, as it is current from then on.
    void noCurrentRowWithoutSelection()
    {
        TestProgram p;
        for (const char* name : {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"})
            p.addMovie(name, MediaInfo{QSize(160, 120), 100});
        p.showList();
        p.f1.activateWindow();
        p.listBox()->setFocus();
        QTRY_VERIFY(p.listBox()->hasFocus());
        QVERIFY(!p.listBox()->currentIndex().isValid());
        QTest::keyClick(p.listBox(), Qt::Key_Down);
        QCOMPARE(p.f1.selectedIndex(), 0);
        QCOMPARE(p.listBox()->currentIndex().row(), 0);
        p.select(1);
        part(p.f1, "Delete1")->trigger();
        QCOMPARE(p.core.playlist().size(), 2);
        QCOMPARE(p.f1.selectedIndex(), -1);
        QVERIFY(!p.listBox()->currentIndex().isValid());
    }

    // A movie the list moves on to by itself comes to the front, but the
    // keyboard stays where the user works; one the user starts takes it.
    void movingOnLeavesTheKeyboardInTheList()
    {
        TestProgram p({.testDrivesPoll = true});
        p.addMovie("/m/a.mpg", MediaInfo{QSize(160, 120), 100});
        p.addMovie("/m/b.mpg", MediaInfo{QSize(160, 120), 100});
        part(p.f1, "Next1")->setChecked(true);
        p.showList();
        p.select(0);
        p.f1.ListBox1DblClick();
        QTRY_COMPARE(QApplication::activeWindow(), &p.f2);

        p.f1.activateWindow();
        p.listBox()->setFocus();
        QTRY_COMPARE(QApplication::activeWindow(), &p.f1);
        p.engine->pos = 100;
        p.f1.Timer1Timer();
        QCOMPARE(p.core.player().FileName(), QByteArray("/m/b.mpg"));
        QVERIFY(p.f2.isVisible());
        QTest::qWait(100);
        QCOMPARE(QApplication::activeWindow(), &p.f1);
        QCOMPARE(QApplication::focusWidget(), p.listBox());
    }

    // The error box tells a reader it is an error, the rejection box that it is
    // a notice; their visible captions stay empty.
    void boxesSayWhatTheyAre_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("description");
        QTest::newRow("error") << true << QStringLiteral("エラー");
        QTest::newRow("notice") << false << QStringLiteral("お知らせ");
    }
    void boxesSayWhatTheyAre()
    {
        QFETCH(bool, error);
        QFETCH(QString, description);
        QString seenDescription;
        QString seenCaption;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                seenDescription = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
                seenCaption = box->windowTitle();
                box->accept();
            }
        });
        poll.start(10);
        if (error)
            modalBoxes().error(QStringLiteral("開けません"));
        else
            modalBoxes().message(QStringLiteral("x.txtはMPG,AVIではありません。"));
        QCOMPARE(seenDescription, description);
        QCOMPARE(seenCaption, QStringLiteral(" "));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
