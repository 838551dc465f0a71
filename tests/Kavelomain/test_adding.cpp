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

const QString refused = QStringLiteral("はMPG,AVIではありません。");
const QString lineBreak = QStringLiteral("はパスに改行を含むため追加できません。");

// Answers message boxes at once; the first also triggers exit, as a user could from the icon's menu.
class ExitingBoxes final : public ModalBoxes {
public:
    explicit ExitingBoxes(QAction& exit) : m_exit(exit), m_previous(setModalBoxes(this)) {}
    ~ExitingBoxes() override { setModalBoxes(m_previous); }

    QStringList messages;

    void error(const QString& text) override { QFAIL(qPrintable(text)); }
    void message(const QString& text) override
    {
        messages << text;
        if (messages.size() == 1)
            m_exit.trigger();
    }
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
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Runs the list window's open command on the real dialog, which answer
// reads and closes. Not a TestProgram: its recorded answers would stand in
// for the real dialog.
void openRealDialog(TForm1& form, const std::function<void(QFileDialog&)>& answer)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            answer(*dialog);
        }
    });
    poll.start(10);
    form.Open1Click();
}

} // namespace

class TestAdding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void addFile_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder"); // of an accepted path
        QTest::addColumn<QString>("message");   // for a refused one

        QTest::newRow("mixed case mpg") << QByteArray("/m/MOVIE.Mpg") << QByteArray("/m/") << QString();
        QTest::newRow("avi") << QByteArray("/m/clip.avi") << QByteArray("/m/") << QString();
        QTest::newRow("AVI") << QByteArray("/m/CLIP.AVI") << QByteArray("/m/") << QString();
        QTest::newRow("bare name") << QByteArray("clip.mpg") << QByteArray() << QString();
        QTest::newRow("network") << QByteArray("//server/share/clip.mpg") << QByteArray("//server/share/") << QString();
        QTest::newRow("backslash is part of the name") << QByteArray("C:\\m\\clip.avi") << QByteArray() << QString();
        QTest::newRow("japanese") << QByteArray("/m/\xe6\x98\xa0\xe7\x94\xbb.AVI") << QByteArray("/m/") << QString();
        QTest::newRow("dot file") << QByteArray("/m/.avi") << QByteArray("/m/") << QString();

        QTest::newRow("mpeg") << QByteArray("/m/clip.mpeg") << QByteArray() << "clip.mpeg" + refused;
        QTest::newRow("two extensions") << QByteArray("/m/clip.avi.txt") << QByteArray() << "clip.avi.txt" + refused;
        QTest::newRow("no dot") << QByteArray("/m/clip") << QByteArray() << "clip" + refused;
        QTest::newRow("trailing dot") << QByteArray("/m/clip.") << QByteArray() << "clip." + refused;
        QTest::newRow("dot in the folder only") << QByteArray("/m/x.avi/clip") << QByteArray() << "clip" + refused;
        QTest::newRow("folder itself") << QByteArray("/m/x.avi/") << QByteArray() << refused;
        QTest::newRow("empty") << QByteArray() << QByteArray() << refused;
        QTest::newRow("japanese refused") << QByteArray("/m/\xe6\x98\xa0\xe7\x94\xbb.txt") << QByteArray() << QStringLiteral("映画.txt") + refused;
        // The settings file keeps one path per line: a movie whose path breaks one is refused for that.
        QTest::newRow("line break") << QByteArray("/m/a\nb.avi") << QByteArray() << "a\nb.avi" + lineBreak;
        QTest::newRow("carriage return") << QByteArray("/m\r/b.avi") << QByteArray() << "b.avi" + lineBreak;
        QTest::newRow("line break, not a movie") << QByteArray("/m/a\nb.txt") << QByteArray() << "a\nb.txt" + refused;
    }
    void addFile()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QString, message);

        TestProgram program;
        program.addMovie("/m/first.avi", MediaInfo{QSize(32, 24), 50});
        program.startHidden(0);
        program.select(0);
        program.f1.AddFile(path);

        if (message.isEmpty()) {
            QCOMPARE(program.entries(), (QByteArrayList{"/m/first.avi", path}));
            QCOMPARE(program.core.playlist().folder(1), folder);
            QCOMPARE(program.core.playlist().name(1), path.mid(folder.size()));
            QCOMPARE(program.listBox()->model()->index(1, 0).data().toString(), QString::fromUtf8(path.mid(folder.size())));
            QVERIFY(program.boxes.messages.isEmpty());
        } else {
            QCOMPARE(program.entries(), QByteArrayList{"/m/first.avi"});
            QCOMPARE(program.boxes.messages, QStringList{message});
        }
        QCOMPARE(program.listBox()->model()->rowCount(), program.core.playlist().size());
        QCOMPARE(program.f1.selectedIndex(), 0);
        QCOMPARE(program.core.playback().playIndex(), 0);
    }

    void sameFileTwiceGivesTwoEntries()
    {
        TestProgram program;
        program.f1.AddFile("/m/a.avi");
        program.f1.AddFile("/m/a.avi");
        QCOMPARE(program.entries(), (QByteArrayList{"/m/a.avi", "/m/a.avi"}));
    }

    void nameThatIsNotUtf8IsKeptByteForByte()
    {
        TestProgram program;
        const QByteArray path("/m/\x83\x5C\xff.avi");
        program.f1.AddFile(path);
        QCOMPARE(program.core.playlist().fullPath(0), path);
        QCOMPARE(program.core.playlist().name(0), QByteArray("\x83\x5C\xff.avi"));
        // Shown with a replacement character for each byte that is no UTF-8.
        QCOMPARE(program.listBox()->model()->index(0, 0).data().toString(), QStringLiteral("\uFFFD\\\uFFFD.avi"));

        program.f1.AddFile("/m/\xff.txt");
        QCOMPARE(program.boxes.messages, QStringList{QStringLiteral("\uFFFD.txt") + refused});
    }

    void folderAddsItsOwnMoviesInNameOrder_data()
    {
        QTest::addColumn<QByteArray>("suffix");
        QTest::newRow("folder") << QByteArray();
        QTest::newRow("folder ending in a separator") << QByteArray("/");
    }
    void folderAddsItsOwnMoviesInNameOrder()
    {
        QFETCH(QByteArray, suffix);
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        for (const char* name : {"ep10.avi", "ep2.AVI", "Ep1.mpg", "notes.txt", ".hidden.mpg", "\xff.avi", "sub/inner.avi"}) {
            if (QByteArray(name).startsWith("sub/"))
                QVERIFY(makeFolder(root + "/sub"));
            QVERIFY(makeFile(root + "/" + name));
        }
        QVERIFY(makeFolder(root + "/folder.avi"));
        QCOMPARE(::mkfifo((root + "/pipe.mpg").constData(), 0644), 0);

        TestProgram program;
        program.f1.AddFolder(root + suffix);

        const QByteArrayList expected{root + "/.hidden.mpg", root + "/Ep1.mpg", root + "/ep2.AVI", root + "/ep10.avi",
                                      root + "/pipe.mpg", root + "/\xff.avi"};
        QCOMPARE(program.entries(), expected);
        QCOMPARE(program.core.playlist().size(), expected.size());
        QCOMPARE(program.boxes.messages, QStringList{"notes.txt" + refused});
    }

    void folderThatCannotBeReadAddsNothing_data()
    {
        // Tests may run as root, who reads a folder of any mode: these names
        // cannot be read as folders at all.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("missing") << QByteArray("/missing");
        QTest::newRow("a file") << QByteArray("/plain.avi");
        QTest::newRow("below a file") << QByteArray("/plain.avi/x");
    }
    void folderThatCannotBeReadAddsNothing()
    {
        QFETCH(QByteArray, name);
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        QVERIFY(makeFile(root + "/plain.avi"));
        TestProgram program;
        program.f1.AddFolder(root + name);
        QCOMPARE(program.core.playlist().size(), 0);
        QVERIFY(program.boxes.messages.isEmpty());
        QVERIFY(program.boxes.errors.isEmpty());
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
        QVERIFY(makeFolder(root + "/films"));
        QVERIFY(makeFile(root + "/films/b.mpg"));
        QVERIFY(makeFile(root + "/films/a.avi"));
        QVERIFY(makeFile(root + "/films/\xff.mpg"));
        QVERIFY(makeFile(root + "/last.AVI"));

        TestProgram program;
        program.f1.resize(300, 300);
        program.f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.f1));
        QWidget* target = onList ? program.listBox()->viewport() : &program.f1;
        // The first file does not exist: a name that cannot be queried is a file.
        QVERIFY(dropOn(target, {fileUrl("/nowhere/first.avi"), fileUrl("/nowhere/x.txt"), fileUrl(root + "/films"),
                                QUrl("https://example.com/web.avi"), fileUrl(root + "/last.AVI")}));

        const QByteArrayList expected{"/nowhere/first.avi", root + "/films/a.avi", root + "/films/b.mpg",
                                      root + "/films/\xff.mpg", root + "/last.AVI"};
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

        form.WMDropFiles({"/m/x.txt", "/m/a.mpg", "/m/y.txt"});

        QCOMPARE(boxes.messages, QStringList{"x.txt" + refused});
        QVERIFY(program.core.isClosed());
        QVERIFY(!form.isVisible());
        QVERIFY(readBytes(program.folder.filePath(QStringLiteral("kavelo.ini"))).contains("Num=0"));
    }

    void dropOfWebLinksOnlyIsRefused()
    {
        TestProgram program;
        QVERIFY(!dropOn(&program.f1, {QUrl("https://example.com/web.avi")}));
        QMimeData text;
        text.setText("/m/a.avi");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&program.f1, &enter);
        QVERIFY(!enter.isAccepted());
        QCoreApplication::processEvents();
        QCOMPARE(program.core.playlist().size(), 0);
    }

    void openDialog()
    {
        TestProgram program;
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
        for (const char* name : {"a.MPG", "b.mpg", "c.Avi", "d.avi.txt", "e.txt", "f.mpeg"})
            QVERIFY(makeFile(root + "/" + name));

        QTemporaryDir settings;
        Program program(std::make_unique<ScriptedBackend>(), SettingsFiles::single(settings.filePath(QStringLiteral("kavelo.ini"))));
        TForm1& form = program.listWindow();
        QStringList filters;
        QStringList shown;
        openRealDialog(form, [&](QFileDialog& dialog) {
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
            dialog.setDirectory(QFile::decodeName(root));
            auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
            const auto visibleNames = [&] {
                QStringList names;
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
        Program program(std::make_unique<ScriptedBackend>(), SettingsFiles::single(settings.filePath(QStringLiteral("kavelo.ini"))));
        TForm1& form = program.listWindow();
        QStringList labels;
        QStringList buttons;
        QStringList columns;
        openRealDialog(form, [&](QFileDialog& dialog) {
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                labels << dialog.findChild<QLabel*>(QLatin1String(name))->text();
            auto* buttonBox = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            for (QAbstractButton* button : buttonBox->buttons())
                buttons << button->text();
            const QAbstractItemModel* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
            for (int column = 0; column < files->columnCount(); ++column)
                columns << files->headerData(column, Qt::Horizontal).toString();
            buttonBox->button(QDialogButtonBox::Cancel)->click();
        });

        QCOMPARE(labels, (QStringList{"アドレス:", "ファイル名(&N):", "ファイルの種類:"}));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"キャンセル", "開く(&O)"}));
        QCOMPARE(columns, (QStringList{"名前", "サイズ", "タイプ", "更新日"}));
        QCOMPARE(program.core().playlist().size(), 0);
    }
};

QTEST_MAIN(TestAdding)
#include "test_adding.moc"
