// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "TestProgram.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <functional>

using namespace kavelo;

namespace {

// The core puts the file's name before this, so x.txt gives one sentence starting with x.txt. An
// empty path has no name, and its box shows this text alone.
const QString refused = QStringLiteral("はMPG,AVIではありません。");
// Follows the name in the same way. The name keeps its line break in the box, as the "line break"
// row below expects.
const QString lineBreak = QStringLiteral("はパスに改行を含むため追加できません。");

// Answers message boxes at once; the first also triggers exit, as a user could from the icon's menu.
class ExitingBoxes final : public ModalBoxes {
public:
    // Installs itself as the boxes in force and keeps the ones it displaced. Declare it after the
    // TestProgram: it is then destroyed first and hands the program's own boxes back while they
    // still exist.
    explicit ExitingBoxes(QAction& exit) : m_exit(exit), m_previous(setModalBoxes(this)) {}
    ~ExitingBoxes() override { setModalBoxes(m_previous); }

    // The texts shown so far, in order; the count also tells message() whether it is at the first
    // box.
    QStringList messages;

    void error(const QString& text) override { QFAIL(qPrintable(text)); }
    void message(const QString& text) override
    {
        // Stored before the exit is triggered: a box that came up during the exit would find the
        // count past 1 and not trigger it a second time.
        messages << text;
        if (messages.size() == 1)
            m_exit.trigger();
    }
    // No file, as when the user cancels the dialog.
    std::optional<QByteArray> openFile(QWidget*, const QString&, const QByteArray&) override { return std::nullopt; }

private:
    QAction& m_exit;
    ModalBoxes* m_previous;
};

QUrl fileUrl(const QByteArray& path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

// Drags urls over target and drops them there, as a file manager would.
bool dropOn(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    // Move and link are on offer too, so the result below can ask that the target settle on a
    // copy. A drop reported as a move would tell the source that it may delete its files.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so each answer stands in its event object when the call returns.
    // The three go in the order of a real drag.
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // True only if the target took the drag on entry, took the drop and reported a copy. A refusal
    // at either point makes it false.
    return enter.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Runs the list window's open command on the real dialog, which answer
// reads and closes. Not a TestProgram: its recorded answers would stand in
// for the real dialog.
void openRealDialog(TForm1& form, const std::function<void(QFileDialog&)>& answer)
{
    QTimer poll;
    // The dialog holds Open1Click in an event loop of its own, and this timer fires inside that
    // loop. It looks for the dialog every 10 ms until it is the active modal window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answer runs: the answers wait with events going on, and another tick
            // would find the same dialog and answer it again.
            poll.stop();
            answer(*dialog);
        }
    });
    poll.start(10);
    // Returns once answer has closed the dialog; an answer that leaves it open would hang the test
    // here. The lambda's references to locals hold because poll ends with this function.
    form.Open1Click();
}

} // namespace

// Follows files into the list by its three ways in: a direct AddFile, a drop, and the open dialog.
// Each test builds a program of its own, so no playlist carries over from one to the next. Most
// use a TestProgram, whose boxes record messages and hand out prepared dialog answers; the two
// realDialog tests build a plain Program, so that Qt's dialog really opens.
class TestAdding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    // Which paths become entries, and with which refusal, is the core's
    // (test_adding_rules); here the list shows what was added, a refusal
    // comes as a box, and the selection and the entry playing stay.
    void addedFileIsShownAndKeepsTheSelection_data()
    {
        // Each row fills either shown or message, and the test picks its branch by whether message
        // is empty. A new row that fills both would have its shown text ignored.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("shown");   // for an accepted path
        QTest::addColumn<QString>("message"); // for a refused one

        QTest::newRow("movie") << QByteArray("/m/clip.avi") << QStringLiteral("clip.avi") << QString();
        QTest::newRow("bare name") << QByteArray("clip.mpg") << QStringLiteral("clip.mpg") << QString();
        QTest::newRow("network") << QByteArray("//server/share/clip.mpg") << QStringLiteral("clip.mpg") << QString();
        // The path is given as UTF-8 bytes and the list must show them decoded. The capital
        // extension counts as a movie as well.
        QTest::newRow("japanese") << QByteArray("/m/\xe6\x98\xa0\xe7\x94\xbb.AVI") << QStringLiteral("映画.AVI") << QString();

        QTest::newRow("not a movie") << QByteArray("/m/clip.mpeg") << QString() << "clip.mpeg" + refused;
        QTest::newRow("empty") << QByteArray() << QString() << refused;
        QTest::newRow("line break") << QByteArray("/m/a\nb.avi") << QString() << "a\nb.avi" + lineBreak;
    }
    void addedFileIsShownAndKeepsTheSelection()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, shown);
        QFETCH(QString, message);

        TestProgram program;
        // An entry that already plays and is selected, so that a path added afterwards has
        // something it could wrongly disturb.
        program.addMovie("/m/first.avi", MediaInfo{QSize(32, 24), 50});
        program.startHidden(0);
        program.select(0);
        program.f1.AddFile(path);

        // Read through the view's model, as the user sees it, and compared with the core's
        // playlist further down: the two must agree after an addition and after a refusal.
        const QAbstractItemModel* rows = program.listBox()->model();
        if (message.isEmpty()) {
            QCOMPARE(program.entries(), (QByteArrayList{"/m/first.avi", path}));
            QCOMPARE(rows->rowCount(), 2);
            QCOMPARE(rows->index(1, 0).data().toString(), shown);
            QVERIFY(program.boxes.messages.isEmpty());
        } else {
            QCOMPARE(program.entries(), QByteArrayList{"/m/first.avi"});
            QCOMPARE(rows->rowCount(), 1);
            QCOMPARE(program.boxes.messages, QStringList{message});
        }
        QCOMPARE(rows->rowCount(), program.core.playlist().size());
        QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("first.avi"));
        QCOMPARE(program.f1.selectedIndex(), 0);
        QCOMPARE(program.core.playback().playIndex(), 0);
    }

    // The list shows a name that is no UTF-8 with a replacement character for each such byte.
    void nameThatIsNotUtf8IsShownReplaced()
    {
        TestProgram program;
        // 0x83 and 0xff each become U+FFFD, while 0x5C is a plain backslash: it stays in the name
        // and does not split the path. The playlist keeps the raw bytes, without which the file
        // could not be opened again.
        program.f1.AddFile("/m/\x83\x5C\xff.avi");
        QCOMPARE(program.core.playlist().fullPath(0), QByteArray("/m/\x83\x5C\xff.avi"));
        QCOMPARE(program.listBox()->model()->index(0, 0).data().toString(), QStringLiteral("\uFFFD\\\uFFFD.avi"));
    }

    void dropAddsInDropOrder_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::newRow("on the window") << false;
        QTest::newRow("on the list") << true;
    }
    void dropAddsInDropOrder()
    {
        QFETCH(bool, onList);
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        // b is made before a, so the order of creation cannot pass for the sorted order expected
        // below. The name with byte 0xff checks that a folder's names are read as bytes.
        QVERIFY(makeTree(root, {"films/", "films/b.mpg", "films/a.avi", "films/\xff.mpg", "last.AVI"}));

        TestProgram program;
        program.f1.resize(300, 300);
        program.f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.f1));
        // A scroll area such as the list gets its drag events at its viewport, so the drop goes
        // there and not to the list widget itself.
        QWidget* target = onList ? program.listBox()->viewport() : &program.f1;
        // The first file does not exist: a name that cannot be queried is a file.
        QVERIFY(dropOn(target, {fileUrl("/nowhere/first.avi"), fileUrl("/nowhere/x.txt"), fileUrl(root + "/films"),
                                QUrl("https://example.com/web.avi"), fileUrl(root + "/last.AVI")}));

        // The folder's movies stand where the folder stood in the drop, sorted by bytes: a, b,
        // then 0xff. The web link is passed over without a box; x.txt is left out and gets one.
        const QByteArrayList expected{"/nowhere/first.avi", root + "/films/a.avi", root + "/films/b.mpg",
                                      root + "/films/\xff.mpg", root + "/last.AVI"};
        // Waits for the entries, as the drop need not have added them by the time its event
        // returns.
        QTRY_COMPARE(program.entries(), expected);
        QCOMPARE(program.boxes.messages, QStringList{"x.txt" + refused});
    }

    // 終了 from the icon's menu while a drop shows a rejection box: the close
    // goes through, and the rest of the drop touches no playlist.
    void exitDuringARejectionBoxEndsTheDrop()
    {
        TestProgram program;
        TForm1& form = program.f1;
        form.show();
        ExitingBoxes boxes(*part(form, "Exit3"));

        // After the first refusal, a.mpg would be a good entry and y.txt a second box. One message
        // and Num=0 in the saved list show that neither was reached.
        form.WMDropFiles({"/m/x.txt", "/m/a.mpg", "/m/y.txt"});

        QCOMPARE(boxes.messages, QStringList{"x.txt" + refused});
        QVERIFY(program.core.isClosed());
        QVERIFY(!form.isVisible());
        QVERIFY(readBytes(program.folder.filePath(QStringLiteral("kavelo.ini"))).contains("Num=0"));
    }

    void dropOfWebLinksOnlyIsRefused()
    {
        TestProgram program;
        // Without one local file among its links the drag is turned away, unlike the mixed drop
        // above, where the web link is merely skipped.
        QVERIFY(!dropOn(&program.f1, {QUrl("https://example.com/web.avi")}));
        QMimeData text;
        // Plain text that reads like a movie's path is no file link, so it must not be taken for
        // one.
        text.setText("/m/a.avi");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&program.f1, &enter);
        QVERIFY(!enter.isAccepted());
        // Lets work queued by the events above run first; a late addition would otherwise escape
        // the count.
        QCoreApplication::processEvents();
        QCOMPARE(program.core.playlist().size(), 0);
    }

    void openDialog()
    {
        TestProgram program;
        // Three answers for four calls: a cancel, a movie, a refused file. The fourth call finds
        // none left and must change nothing.
        program.boxes.dialogAnswers = {std::nullopt, QByteArray("/m/\xff.Avi"), QByteArray("/m/b.txt")};

        program.f1.Open1Click();
        QCOMPARE(program.core.playlist().size(), 0);
        QCOMPARE(program.listBox()->model()->rowCount(), 0);

        program.f1.Open1Click();
        QCOMPARE(program.entries(), QByteArrayList{"/m/\xff.Avi"});

        program.f1.Open1Click();
        program.f1.Open1Click();
        QCOMPARE(program.entries(), QByteArrayList{"/m/\xff.Avi"});
        QCOMPARE(program.boxes.messages, QStringList{"b.txt" + refused});
        // All four calls reached the dialog. In the list below, the third call is offered the
        // movie and the fourth b.txt: a refused file is remembered as the last choice too.
        QCOMPARE(program.boxes.dialogsShown, 4);
        // The file chosen last is offered again; a cancel keeps it.
        QCOMPARE(program.boxes.lastChosenOffered, (QByteArrayList{"", "", "/m/\xff.Avi", "/m/b.txt"}));
    }

    // The real dialog: its one filter shows movies whatever the case of their
    // extension, though names are matched case-sensitively here.
    void realDialogShowsMoviesInEitherCase()
    {
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        // Three names the filter must show and three it must not: d.avi.txt only contains a
        // movie's extension, and f.mpeg only resembles one.
        for (const char* name : {"a.MPG", "b.mpg", "c.Avi", "d.avi.txt", "e.txt", "f.mpeg"})
            QVERIFY(makeFile(root + "/" + name));

        QTemporaryDir settings;
        Program program(std::make_unique<ScriptedBackend>(), SettingsFiles::single(settings.filePath(QStringLiteral("kavelo.ini"))));
        TForm1& form = program.listWindow();
        QStringList filters;
        QStringList shown;
        openRealDialog(form, [&](QFileDialog& dialog) {
            // This and the names looked up below are object names inside Qt's own dialog. A native
            // dialog would have no such children, and the lookups would give null.
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
            dialog.setDirectory(QFile::decodeName(root));
            auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
            const auto visibleNames = [&] {
                QStringList names;
                // The dialog's model reads the folder in the background, so the rows and the root
                // index are asked for anew on each call. Only enabled rows count, as a filter may
                // also grey a file out instead of hiding it.
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                    if (index.flags() & Qt::ItemIsEnabled)
                        names << index.data().toString();
                }
                names.sort();
                return names;
            };
            // Too few names after the wait fail the comparison below.
            (void)QTest::qWaitFor([&] { return visibleNames().size() >= 3; });
            shown = visibleNames();
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("c.Avi"));
            // QFileDialog makes accept() protected while QDialog has it public. The call is
            // virtual, so the file dialog's own accept still runs and takes the typed name.
            static_cast<QDialog&>(dialog).accept();
        });

        QCOMPARE(filters, QStringList{QStringLiteral("ムービーファイル(*.MPG,*.AVI)")});
        QCOMPARE(shown, (QStringList{"a.MPG", "b.mpg", "c.Avi"}));
        QCOMPARE(program.core().playlist().size(), 1);
        QCOMPARE(program.core().playlist().fullPath(0), root + "/c.Avi");
    }

    // Qt's own texts in the real dialog are Japanese too, whatever the locale
    // (run under C.UTF-8 as well); cancelling it adds nothing.
    void realDialogSpeaksJapanese()
    {
        QTemporaryDir settings;
        QVERIFY(makeFile(QFile::encodeName(settings.filePath(QStringLiteral("a.mpg")))));
        // Taken from the file itself, so the date column can be compared with what the Japanese
        // locale makes of the same moment.
        const QDateTime modified = QFileInfo(settings.filePath(QStringLiteral("a.mpg"))).lastModified();
        Program program(std::make_unique<ScriptedBackend>(), SettingsFiles::single(settings.filePath(QStringLiteral("kavelo.ini"))));
        TForm1& form = program.listWindow();
        QStringList labels;
        QStringList buttons;
        QStringList columns;
        QStringList row;
        openRealDialog(form, [&](QFileDialog& dialog) {
            dialog.setDirectory(settings.path());
            auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            (void)QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; });
            // Row 0 is the movie, the one file here the filter lets through.
            for (int column = 0; column < details->model()->columnCount(); ++column)
                row << details->model()->index(0, column, details->rootIndex()).data().toString();
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                labels << dialog.findChild<QLabel*>(QLatin1String(name))->text();
            auto* buttonBox = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            for (QAbstractButton* button : buttonBox->buttons())
                buttons << button->text();
            const QAbstractItemModel* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
            for (int column = 0; column < files->columnCount(); ++column)
                columns << files->headerData(column, Qt::Horizontal).toString();
            // Closes the dialog, which lets Open1Click return; the empty playlist at the end shows
            // that a cancel adds nothing.
            buttonBox->button(QDialogButtonBox::Cancel)->click();
        });

        QCOMPARE(labels, (QStringList{"アドレス:", "ファイル名(&N):", "ファイルの種類:"}));
        // Sorted so that the comparison does not depend on the order in which the button box lists
        // its buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"キャンセル", "開く(&O)"}));
        QCOMPARE(columns, (QStringList{"名前", "サイズ", "タイプ", "更新日"}));
        // The file's row: its size and date as Japanese writes them, its type in the MIME database's Japanese.
        QCOMPARE(row.value(0), QStringLiteral("a.mpg"));
        QCOMPARE(row.value(1), QStringLiteral("0 バイト"));
        const QString type = row.value(2);
        // The exact wording belongs to the installed MIME database, so one character from U+3000
        // on is enough: kana and kanji lie there, and Latin letters do not.
        QVERIFY2(std::any_of(type.begin(), type.end(), [](QChar c) { return c.unicode() >= 0x3000; }), qPrintable(type));
        QCOMPARE(row.value(3), QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
        QCOMPARE(program.core().playlist().size(), 0);
    }
};

QTEST_MAIN(TestAdding)
#include "test_adding.moc"
