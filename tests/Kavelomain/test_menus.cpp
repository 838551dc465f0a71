// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parts.h"
#include "TestProgram.h"

#include <QRawFont>
#include <QtTest>

using namespace kavelo;

namespace {

// Exercises the list window's menus, keys and mouse, and reads the effect back from the playlist,
// the selection, the engine's loads and the recorded boxes. A test builds its own Session, so no
// state passes from one to the next; where movies matter it adds entries, selects one, then
// triggers an action, a key or a click. Entries are named by single letters, so a whole playlist
// fits in a string such as "bac". Tests with a _data partner run once per row of the table that
// partner fills.
struct Session : TestProgram {
    using TestProgram::TestProgram;

    // Entries "/m/a.mpg", "/m/b.mpg", ... one per letter of names; the engine knows them all.
    void addEntries(const QString& names)
    {
        // An empty string adds nothing, which gives the key tests their empty playlist. The
        // letters should differ within one call, since order() tells entries apart by letter
        // alone.
        for (const QChar letter : names)
            addMovie("/m/" + QString(letter).toLatin1() + ".mpg", MediaInfo{QSize(32, 24), 50});
    }
    // The playlist as the first letters of its display names, in order.
    QString order()
    {
        // Reads the names through the playlist, not the view, so the result is right even while
        // the window is hidden. An empty playlist gives an empty string.
        QString letters;
        for (int i = 0; i < core.playlist().size(); ++i)
            letters += QLatin1Char(core.playlist().name(i).at(0));
        return letters;
    }
    // "/m/a.mpg" open in the device, the video window hidden.
    void openDevice() { startHidden(0); }
};

} // namespace

class TestMenus : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the application-wide setup is done
    // when the first Session creates its windows.
    void initTestCase() { setUpApplication(); }

    void window()
    {
        Session program;
        QCOMPARE(program.f1.windowTitle(), QStringLiteral("Kavelo"));
        QCOMPARE(program.f1.menuWidget(), part<QMenuBar>(program.f1, "MainMenu1"));
        QCOMPARE(program.listBox()->selectionMode(), QAbstractItemView::SingleSelection);
        // Never sorted: the list shows the entries themselves, in their order.
        QCOMPARE(program.listBox()->model(), &program.core.playlist());
    }

    void fontShowsJapanese()
    {
        Session program;
        const QFont font = program.listBox()->font();
        // QFontInfo describes the font that was really matched, while QFont would just repeat what
        // was asked for.
        QCOMPARE(QFontInfo(font).pixelSize(), 12);
        const QString family = QFontInfo(font).family();
        // One of these families is enough, as machines differ in what they have installed. On a
        // mismatch the family really found is printed.
        QVERIFY2(QStringList({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")})
                     .contains(family),
                 qPrintable(family));
        // The chosen face itself has the glyphs of every caption, without falling back.
        const QRawFont face = QRawFont::fromFont(font);
        // The search is recursive, so items inside the submenus and popup menus are covered too.
        // Separators have no text and pass without a check.
        for (QAction* item : program.f1.findChildren<QAction*>())
            for (const QChar c : item->text())
                QVERIFY2(face.supportsCharacter(c), qPrintable(item->objectName()));
        // The menus are asked separately from the list: one popup menu and one menu of the menu
        // bar must resolve to the same family as the list.
        QCOMPARE(QFontInfo(part<QMenu>(program.f1, "PopupMenu2")->font()).family(), family);
        QCOMPARE(QFontInfo(part<QMenu>(program.f1, "File1")->font()).family(), family);
    }

    // Each menu: its items in order as name=caption, separators as name=-,
    // option items with =checked or =unchecked, the check mark of a run without settings.
    void menuStructure_data()
    {
        // The number of fields in an item matters: two make a plain item or a separator, three
        // make a checkable one. A new item needs its row entry at the right place, since the
        // comparison goes by position.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("MainMenu1") << "MainMenu1" << QStringList{"File1=ファイル", "Edit1=編集", "Opt1=設定"};
        QTest::newRow("File1") << "File1" << QStringList{"Open1=開く", "Hide1=リストウィンドウを隠す", "Sep1=-", "Exit1=終了"};
        QTest::newRow("Edit1") << "Edit1"
                               << QStringList{"Delete1=削除", "DelAll1=全て削除", "Sep3=-", "Up1=上に移動", "Down1=下に移動"};
        QTest::newRow("Opt1") << "Opt1"
                              << QStringList{"Next1=連続再生=checked", "Rep1=くり返し再生=checked",
                                             "Snd1=映像を閉じたら終了=checked", "Disp1=映像非表示=unchecked"};
        QTest::newRow("PopupMenu1") << "PopupMenu1"
                                    << QStringList{"Up2=上へ移動", "Down2=下へ移動", "Delete2=削除", "DelAll2=全削除", "Sep4=-",
                                                   "Open2=開く", "Hide2=リストを隠す", "Sep2=-", "Exit2=終了"};
        QTest::newRow("PopupMenu2") << "PopupMenu2"
                                    << QStringList{"DispHide1=映像表示切替え", "HideList1=リスト表示切替え", "Sep5=-", "Exit3=終了"};
    }
    void menuStructure()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        Session program;
        // Looked up as a plain QWidget because the owner is a QMenuBar for MainMenu1 and a QMenu
        // for the other rows; both hand out their items through actions().
        const QWidget* owner = program.f1.findChild<QWidget*>(menu);
        QVERIFY(owner);
        const QList<QAction*> actions = owner->actions();
        // The counts must agree before the loop, which indexes both lists with the same i.
        QCOMPARE(actions.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            // "Disp1=映像非表示=unchecked" splits into name, caption and state; "Sep1=-" gives just two
            // parts, with "-" in the caption's place.
            const QStringList expected = items[i].split(QLatin1Char('='));
            QAction* action = actions[i];
            // An entry of the menu bar is known by the object name of the menu it opens, so
            // "File1" is found on the QMenu and not on its action.
            const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
            QCOMPARE(name, expected[0]);
            QCOMPARE(action->isSeparator(), expected[1] == QLatin1String("-"));
            if (!action->isSeparator())
                QCOMPARE(action->text(), expected[1]);
            QCOMPARE(action->isCheckable(), expected.size() == 3);
            // value(2) gives an empty string when there is no third field, so a plain item is
            // required to be unchecked and nothing is read past the end of the list.
            QCOMPARE(action->isChecked(), expected.value(2) == QLatin1String("checked"));
            QVERIFY(action->isEnabled());
            QVERIFY(action->isVisible());
            QVERIFY(action->shortcut().isEmpty());
            // No access keys: an "&" would make Qt underline the next letter.
            QVERIFY(!action->text().contains(QLatin1Char('&')));
        }
    }

    // Every item runs the handler of its command.
    void bindings_data()
    {
        // The effect is a short code that bindings() takes apart. The order rows start from "abc"
        // with b selected: deleting gives "ac", moving up "bac", moving down "acb".
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("effect");
        for (const char* item : {"Open1", "Open2"})
            QTest::newRow(item) << item << "dialog";
        for (const char* item : {"Delete1", "Delete2"})
            QTest::newRow(item) << item << "order=ac";
        // Nothing after the equals sign stands for an empty playlist.
        for (const char* item : {"DelAll1", "DelAll2"})
            QTest::newRow(item) << item << "order=";
        for (const char* item : {"Up1", "Up2"})
            QTest::newRow(item) << item << "order=bac";
        for (const char* item : {"Down1", "Down2"})
            QTest::newRow(item) << item << "order=acb";
        // These three start out checked, so one trigger clears them; Disp1 starts unchecked and
        // goes the other way.
        for (const char* item : {"Next1", "Rep1", "Snd1"})
            QTest::newRow(item) << item << "unchecked";
        QTest::newRow("Disp1") << "Disp1" << "checked";
        // With no notification area here, hiding minimizes (test_tray: with one).
        for (const char* item : {"Hide1", "Hide2", "HideList1"})
            QTest::newRow(item) << item << "list minimized";
        QTest::newRow("DispHide1") << "DispHide1" << "video shown";
        for (const char* item : {"Exit1", "Exit2", "Exit3"})
            QTest::newRow(item) << item << "closed";
    }
    void bindings()
    {
        QFETCH(QString, item);
        QFETCH(QString, effect);
        Session program;
        program.addEntries("abc");
        // b is in the middle so that moving it up and moving it down both change the order. It has
        // to stay selected while a is opened next, or the delete rows would leave "bc" instead of
        // "ac".
        program.select(1);
        program.openDevice();
        // The window must be on screen before the trigger, otherwise "closed" would find it
        // invisible without anything having happened.
        program.f1.show();
        QAction* action = part(program.f1, item);

        action->trigger();

        // A new effect word in the table needs a branch here; without one a row would check just
        // the boxes at the end.
        if (effect == "dialog") {
            QCOMPARE(program.boxes.dialogsShown, 1);
        } else if (effect.startsWith("order=")) {
            // mid(6) drops the six characters of "order=".
            QCOMPARE(program.order(), effect.mid(6));
        } else if (effect == "checked" || effect == "unchecked") {
            QCOMPARE(action->isChecked(), effect == "checked");
        } else if (effect == "list minimized") {
            // Qt still counts a minimized window as visible, so the two checks together tell
            // minimizing from hiding.
            QVERIFY(program.f1.isVisible());
            QVERIFY(program.f1.isMinimized());
        } else if (effect == "video shown") {
            QVERIFY(program.f2.isVisible());
        } else if (effect == "closed") {
            // Leaving the program must also release the movie opened above, so the device number
            // has to be back at 0.
            QVERIFY(!program.f1.isVisible());
            QVERIFY(program.core.isClosed());
            QCOMPARE(program.core.player().DeviceID(), 0);
        }
        QVERIFY(program.boxes.errors.isEmpty());
        QVERIFY(program.boxes.messages.isEmpty());
    }

    // Keys on the list, with the entries and selection they leave. A selection
    // of -2 after the keys is not looked at: only the order must hold there.
    void keys_data()
    {
        // The values streamed into a row must have exactly the column's type. That is why the
        // modifiers and arrow keys get typed constants below and the other keys are cast to int.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("played");

        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;

        // c moves from 2 to 1, past b, and the selection goes with it. Either Shift or Ctrl turns
        // an arrow key into a move, alone or combined with another modifier.
        QTest::newRow("shift up") << up << shift << "abc" << 2 << "acb" << 1 << "";
        QTest::newRow("ctrl up") << up << ctrl << "abc" << 1 << "bac" << 0 << "";
        QTest::newRow("ctrl shift up") << up << (ctrl | shift) << "abcd" << 3 << "abdc" << 2 << "";
        QTest::newRow("alt shift up") << up << (alt | shift) << "abc" << 1 << "bac" << 0 << "";
        // At the top there is nothing to pass, so both order and selection stay.
        QTest::newRow("shift up at top") << up << shift << "abc" << 0 << "abc" << 0 << "";
        QTest::newRow("shift up nothing selected") << up << shift << "abc" << -1 << "abc" << 0 << "";
        QTest::newRow("shift up only entry") << up << shift << "a" << 0 << "a" << -2 << "";
        QTest::newRow("ctrl up empty") << up << ctrl << "" << -1 << "" << -1 << "";
        // Without Shift or Ctrl an arrow just moves the selection. Alt by itself must not move the
        // entry either.
        QTest::newRow("up") << up << none << "abc" << 2 << "abc" << 1 << "";
        QTest::newRow("alt up") << up << alt << "abc" << 2 << "abc" << -2 << "";

        QTest::newRow("shift down") << down << shift << "abc" << 0 << "bac" << 1 << "";
        QTest::newRow("ctrl down") << down << ctrl << "abc" << 1 << "acb" << 2 << "";
        QTest::newRow("ctrl shift down") << down << (ctrl | shift) << "abcd" << 1 << "acbd" << 2 << "";
        QTest::newRow("alt ctrl down") << down << (alt | ctrl) << "abc" << 0 << "bac" << 1 << "";
        QTest::newRow("shift down at bottom") << down << shift << "abc" << 2 << "abc" << 2 << "";
        QTest::newRow("shift down nothing selected") << down << shift << "abc" << -1 << "abc" << -2 << "";
        QTest::newRow("shift down only entry") << down << shift << "a" << 0 << "a" << -2 << "";
        QTest::newRow("down") << down << none << "abc" << 0 << "abc" << 1 << "";
        QTest::newRow("alt down") << down << alt << "abc" << 0 << "abc" << -2 << "";

        // Deleting leaves nothing selected, so a second Delete does not take the next entry.
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << "abc" << 1 << "ac" << -1 << "";
        QTest::newRow("shift delete") << int(Qt::Key_Delete) << shift << "abc" << 2 << "ab" << -1 << "";
        QTest::newRow("delete nothing selected") << int(Qt::Key_Delete) << none << "abc" << -1 << "abc" << -1 << "";

        QTest::newRow("enter") << int(Qt::Key_Return) << none << "abc" << 1 << "abc" << 1 << "/m/b.mpg";
        // Keypad Enter arrives with KeypadModifier set, which must not stop it from starting the
        // entry.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "abc" << 2
                                      << "abc" << 2 << "/m/c.mpg";
        QTest::newRow("ctrl enter") << int(Qt::Key_Return) << ctrl << "abc" << 0 << "abc" << 0 << "/m/a.mpg";
        QTest::newRow("space") << int(Qt::Key_Space) << none << "abc" << 2 << "abc" << 2 << "/m/c.mpg";
        QTest::newRow("enter nothing selected") << int(Qt::Key_Return) << none << "abc" << -1 << "abc" << -2 << "";
        QTest::newRow("space nothing selected") << int(Qt::Key_Space) << none << "abc" << -1 << "abc" << -2 << "";
        QTest::newRow("other key") << int(Qt::Key_Insert) << shift << "abc" << 1 << "abc" << 1 << "";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, entries);
        QFETCH(int, selected);
        QFETCH(QString, order);
        QFETCH(int, selectedAfter);
        QFETCH(QString, played);
        Session program;
        program.addEntries(entries);
        program.select(selected);
        // Makes sure the row really begins from its selection, -1 included, before the key is
        // judged.
        QCOMPARE(program.f1.selectedIndex(), selected);

        QTest::keyClick(program.listBox(), Qt::Key(key), modifiers);

        QCOMPARE(program.order(), order);
        if (selectedAfter != -2)
            QCOMPARE(program.f1.selectedIndex(), selectedAfter);
        // One comparison serves both cases: an empty path demands no load whatever, any other path
        // exactly one load of that file.
        QCOMPARE(program.engine->loads, played.isEmpty() ? QByteArrayList() : QByteArrayList{played.toLatin1()});
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // Repeated presses without a release stand for a held key. From 3, d reaches the top after
    // three presses, and the other two must leave "dabce" alone. Three presses of Ctrl+Down then
    // bring back the first order.
    void heldShiftCarriesTheEntryToTheTop()
    {
        Session program;
        program.addEntries("abcde");
        program.select(3);
        for (int press = 0; press < 5; ++press)
            QTest::keyPress(program.listBox(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(program.order(), QStringLiteral("dabce"));
        QCOMPARE(program.f1.selectedIndex(), 0);
        for (int press = 0; press < 3; ++press)
            QTest::keyPress(program.listBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(program.order(), QStringLiteral("abcde"));
        QCOMPARE(program.f1.selectedIndex(), 3);
    }

    // A right press opens the list's menu and leaves the selection where it was.
    void rightClickKeepsSelection()
    {
        Session program;
        program.addEntries("abc");
        program.select(0);
        program.f1.show();
        // The press below goes to the native window, which has to exist and be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&program.f1));
        QListView* list = program.listBox();
        // Row rectangles are in viewport coordinates, while an event sent to the window needs
        // window coordinates.
        const QPoint onThird =
            list->viewport()->mapTo(&program.f1, list->visualRect(list->model()->index(2, 0)).center());

        QTest::mousePress(program.f1.windowHandle(), Qt::RightButton, {}, onThird);
        QTRY_VERIFY(part<QMenu>(program.f1, "PopupMenu1")->isVisible());
        QCOMPARE(program.f1.selectedIndex(), 0);
        QCOMPARE(list->currentIndex().row(), 0);
        // Closed again because an open popup menu would take the mouse input that follows.
        part<QMenu>(program.f1, "PopupMenu1")->hide();

        // The second row is double-clicked, so a selection that followed the right button would
        // now be 1 and not 0.
        QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(program.f1.selectedIndex(), 0);

        // The menu's commands then act on that selection.
        part(program.f1, "Down2")->trigger();
        QCOMPARE(program.order(), QStringLiteral("bac"));
    }

    // A left double-click anywhere in the list starts the selected entry; no
    // other button starts anything. Below the entries the selection stays.
    void doubleClickStarts_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("onEntry");
        QTest::addColumn<QByteArrayList>("played");
        QTest::newRow("left on an entry") << Qt::LeftButton << true << QByteArrayList{"/m/b.mpg"};
        // Selection stays on a, the entry chosen beforehand, so that is the one that starts.
        QTest::newRow("left below the entries") << Qt::LeftButton << false << QByteArrayList{"/m/a.mpg"};
        QTest::newRow("middle on an entry") << Qt::MiddleButton << true << QByteArrayList{};
        QTest::newRow("middle below the entries") << Qt::MiddleButton << false << QByteArrayList{};
        QTest::newRow("right on an entry") << Qt::RightButton << true << QByteArrayList{};
    }
    void doubleClickStarts()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, onEntry);
        QFETCH(QByteArrayList, played);
        Session program;
        program.addEntries("abc");
        program.select(0);
        // Tall enough to leave free space under three rows; the check on indexAt makes sure of it
        // before that space is clicked.
        program.f1.resize(300, 400);
        program.f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.f1));
        QListView* list = program.listBox();
        const QPoint below(10, list->viewport()->height() - 10);
        QVERIFY(!list->indexAt(below).isValid());

        const QPoint at = onEntry ? list->visualRect(list->model()->index(1, 0)).center() : below;

        // Through the window, so the double-click comes after its first press and release, as from a mouse.
        QTest::mouseDClick(program.f1.windowHandle(), button, {}, list->viewport()->mapTo(&program.f1, at));

        QCOMPARE(program.engine->loads, played);
        // A left or middle press on the second row selects it, though the middle button starts
        // nothing. The right button and a click below the entries leave row 0 selected.
        QCOMPARE(program.f1.selectedIndex(), onEntry && button != Qt::RightButton ? 1 : 0);
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // With no device the command can hide the video window but not show it: the first and last
    // triggers change nothing, the middle one hides a window that was shown by hand.
    void dispHideWithoutDevice()
    {
        Session program;
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(!program.f2.isVisible());

        // Shown but with no device open (an open that failed): hidden, then nothing.
        program.f2.show();
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(!program.f2.isVisible());
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(!program.f2.isVisible());
    }

    // The command turns the window on and off in turn while the movie stays loaded. Three triggers
    // from hidden therefore end in shown.
    void dispHideWithDevice()
    {
        Session program;
        program.addEntries("a");
        program.openDevice();
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(program.f2.isVisible());
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(!program.f2.isVisible());
        part(program.f1, "DispHide1")->trigger();
        QVERIFY(program.f2.isVisible());
        QVERIFY(program.engine->loaded == "/m/a.mpg");
    }

    // Showing the window this way holds for the current movie. The check mark on Disp1 stays set,
    // so starting b hides the window again.
    void dispHideLeavesDisp1Alone()
    {
        Session program;
        program.addEntries("ab");
        part(program.f1, "Disp1")->trigger();
        QVERIFY(part(program.f1, "Disp1")->isChecked());
        program.select(0);
        program.f1.ListBox1DblClick();
        QVERIFY(!program.f2.isVisible());

        part(program.f1, "DispHide1")->trigger();
        QVERIFY(program.f2.isVisible());
        QVERIFY(part(program.f1, "Disp1")->isChecked());

        program.select(1);
        program.f1.ListBox1DblClick();
        QVERIFY(!program.f2.isVisible());
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
