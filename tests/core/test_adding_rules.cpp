// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Core.h"
#include "ByteFiles.h"
#include "ScriptedBackend.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kavelo;

namespace {

// Feeds paths to the core's adder through addFiles, addFolder and addDropped, and checks which
// become playlist entries and which are refused, in what order and with what text. Adding holds a
// core on a ScriptedBackend and a spy on the adder's refused signal. Paths travel as bytes and
// become text for display and messages. Many of them name no real file, since addFiles judges a
// path by its characters; the folder tests build real trees. A refusal's text is the last part of
// the path followed by one of these two endings.
const QString refused = QStringLiteral("はMPG,AVIではありません。");
const QString lineBreak = QStringLiteral("はパスに改行を含むため追加できません。");

// The core with no window, and every refusal it reports.
struct Adding {
    // The core owns the backend through the unique_ptr; engine is a plain pointer kept to script
    // it, valid while core lives.
    Adding() : engine(new ScriptedBackend), core(std::unique_ptr<MediaBackend>(engine)) {}

    QStringList messages() const
    {
        // The texts come in the order reported, and the spy keeps them, so a later call still
        // includes the earlier ones.
        QStringList texts;
        for (const QList<QVariant>& arguments : refusals)
            texts << arguments.at(0).toString();
        return texts;
    }
    // The text a view would show, decoded from the bytes that name() returns.
    QString shownName(int i) const { return core.playlist().data(core.playlist().index(i)).toString(); }

    // The order of these members matters: core takes over engine when it is built, and refusals
    // connects to core's adder. Destruction runs the other way round, so the spy goes before the
    // adder it watches.
    ScriptedBackend* engine;
    Core core;
    QSignalSpy refusals{&core.adder(), &PlaylistAdder::refused};
};

} // namespace

class TestAddingRules : public QObject {
    Q_OBJECT

private slots:
    // The first rows are accepted and leave message empty; the others are refused and leave folder
    // empty. addFile picks its branch by whether message is empty.
    void addFile_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder"); // of an accepted path
        QTest::addColumn<QString>("message");   // for a refused one

        QTest::newRow("mixed case mpg") << QByteArray("/m/MOVIE.Mpg") << QByteArray("/m/") << QString();
        QTest::newRow("avi") << QByteArray("/m/clip.avi") << QByteArray("/m/") << QString();
        QTest::newRow("AVI") << QByteArray("/m/CLIP.AVI") << QByteArray("/m/") << QString();
        // Without a slash the folder is empty and the whole path is the name.
        QTest::newRow("bare name") << QByteArray("clip.mpg") << QByteArray() << QString();
        QTest::newRow("network") << QByteArray("//server/share/clip.mpg") << QByteArray("//server/share/") << QString();
        // Only a slash separates folders, so this Windows-like path is one long name with an empty
        // folder.
        QTest::newRow("backslash is part of the name") << QByteArray("C:\\m\\clip.avi") << QByteArray() << QString();
        QTest::newRow("japanese") << QByteArray("/m/\xe6\x98\xa0\xe7\x94\xbb.AVI") << QByteArray("/m/") << QString();
        // A name that is nothing but the extension still counts as a movie.
        QTest::newRow("dot file") << QByteArray("/m/.avi") << QByteArray("/m/") << QString();

        QTest::newRow("mpeg") << QByteArray("/m/clip.mpeg") << QByteArray() << "clip.mpeg" + refused;
        QTest::newRow("two extensions") << QByteArray("/m/clip.avi.txt") << QByteArray() << "clip.avi.txt" + refused;
        QTest::newRow("no dot") << QByteArray("/m/clip") << QByteArray() << "clip" + refused;
        QTest::newRow("trailing dot") << QByteArray("/m/clip.") << QByteArray() << "clip." + refused;
        // The extension is sought after the last slash, so the .avi of the folder does not help
        // the file.
        QTest::newRow("dot in the folder only") << QByteArray("/m/x.avi/clip") << QByteArray() << "clip" + refused;
        // Nothing follows the last slash, so the message is the bare ending with no name before
        // it.
        QTest::newRow("folder itself") << QByteArray("/m/x.avi/") << QByteArray() << refused;
        QTest::newRow("empty") << QByteArray() << QByteArray() << refused;
        QTest::newRow("japanese refused") << QByteArray("/m/\xe6\x98\xa0\xe7\x94\xbb.txt") << QByteArray() << QStringLiteral("映画.txt") + refused;
        // The settings file keeps one path per line: a movie whose path breaks one is refused for that.
        QTest::newRow("line break") << QByteArray("/m/a\nb.avi") << QByteArray() << "a\nb.avi" + lineBreak;
        // The break is in the folder, yet the path is refused: the whole path is examined, though
        // the message names b.avi alone.
        QTest::newRow("carriage return") << QByteArray("/m\r/b.avi") << QByteArray() << "b.avi" + lineBreak;
        // The extension is judged before the line break, so a path failing both gets the message
        // about the type.
        QTest::newRow("line break, not a movie") << QByteArray("/m/a\nb.txt") << QByteArray() << "a\nb.txt" + refused;
    }
    // One path added after an entry that plays: a movie goes at the end, anything else is refused.
    void addFile()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QString, message);

        Adding a;
        // The scripted engine is given this clip so that start(0) has something to play.
        a.engine->files.insert("/m/first.avi", MediaInfo{QSize(32, 24), 50});
        a.core.adder().addFiles({"/m/first.avi"});
        a.core.playback().start(0);
        QCOMPARE(a.core.playback().playIndex(), 0);
        a.core.adder().addFiles({path});

        if (message.isEmpty()) {
            QCOMPARE(a.core.playlist().fullPaths(), (QByteArrayList{"/m/first.avi", path}));
            QCOMPARE(a.core.playlist().folder(1), folder);
            // Folder and name must join to the path given: "/m/MOVIE.Mpg" with folder "/m/" leaves
            // "MOVIE.Mpg".
            QCOMPARE(a.core.playlist().name(1), path.mid(folder.size()));
            QCOMPARE(a.shownName(1), QString::fromUtf8(path.mid(folder.size())));
            QVERIFY(a.messages().isEmpty());
        } else {
            QCOMPARE(a.core.playlist().fullPaths(), QByteArrayList{"/m/first.avi"});
            QCOMPARE(a.messages(), QStringList{message});
        }
        // Neither an added entry nor a refusal may disturb the entry that plays.
        QCOMPARE(a.core.playback().playIndex(), 0);
    }

    void severalPathsInOneCall_data()
    {
        QTest::addColumn<QByteArrayList>("paths");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("sizesAtRefusal"); // entries in the list as each refusal is reported
        QTest::addColumn<QList<int>>("insertions");     // rows each insertion brought

        QTest::newRow("movies only") << QByteArrayList{"/m/b.mpg", "/m/a.avi", "/m/c.AVI"}
                                     << QByteArrayList{"/m/b.mpg", "/m/a.avi", "/m/c.AVI"} << QStringList() << QList<int>()
                                     << QList<int>{3};
        // The refusal ends the first run: a.avi goes in alone, x.txt is reported with one entry in
        // the list, then b.mpg follows as a second insertion.
        QTest::newRow("refused in the middle") << QByteArrayList{"/m/a.avi", "/m/x.txt", "/m/b.mpg"}
                                               << QByteArrayList{"/m/a.avi", "/m/b.mpg"} << QStringList{"x.txt" + refused}
                                               << QList<int>{1} << QList<int>{1, 1};
        // x.txt is refused at size 0, then a.avi and b.avi arrive as one insertion of 2. The next
        // two refusals both see 2 entries, with no empty insertion between them; c.mpg adds 1, and
        // w.txt sees 3.
        QTest::newRow("refused first, last and side by side")
            << QByteArrayList{"/m/x.txt", "/m/a.avi", "/m/b.avi", "/m/y\n.avi", "/m/z.txt", "/m/c.mpg", "/m/w.txt"}
            << QByteArrayList{"/m/a.avi", "/m/b.avi", "/m/c.mpg"}
            << QStringList{"x.txt" + refused, "y\n.avi" + lineBreak, "z.txt" + refused, "w.txt" + refused}
            << QList<int>{0, 2, 2, 3} << QList<int>{2, 1};
        QTest::newRow("all refused") << QByteArrayList{"/m/x.txt", "/m/y.txt"} << QByteArrayList()
                                     << QStringList{"x.txt" + refused, "y.txt" + refused} << QList<int>{0, 0} << QList<int>();
        // An empty call must not announce an insertion of zero rows.
        QTest::newRow("none") << QByteArrayList() << QByteArrayList() << QStringList() << QList<int>() << QList<int>();
    }
    // Paths are taken in order; each refusal finds every movie before it in
    // the list, and each run of movies comes as one insertion.
    void severalPathsInOneCall()
    {
        QFETCH(QByteArrayList, paths);
        QFETCH(QByteArrayList, entries);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, sizesAtRefusal);
        QFETCH(QList<int>, insertions);

        Adding a;
        QList<int> sizes;
        // The connection is direct, as both ends are on one thread, so the size is read while
        // addFiles is still in the middle of its paths.
        QObject::connect(&a.core.adder(), &PlaylistAdder::refused, &a.core.adder(), [&] { sizes << a.core.playlist().size(); });
        QList<int> inserted;
        // Both row numbers are inclusive: rows 0 to 2 count as 3.
        QObject::connect(&a.core.playlist(), &QAbstractItemModel::rowsInserted, &a.core.adder(),
                         [&](const QModelIndex&, int first, int last) { inserted << last - first + 1; });

        a.core.adder().addFiles(paths);

        QCOMPARE(a.core.playlist().fullPaths(), entries);
        QCOMPARE(a.messages(), messages);
        QCOMPARE(sizes, sizesAtRefusal);
        QCOMPARE(inserted, insertions);
    }

    // The close asked for while a refusal is shown: the rest of the paths,
    // and anything added after, touch no playlist.
    void closeDuringARefusalEndsTheAdding()
    {
        // A real folder, so that the addDropped call further down has one to go into.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Adding a;
        // Closes from inside the signal, as a user might while the message is up. The check on
        // isClosed keeps a further refusal from closing a second time.
        QObject::connect(&a.core.adder(), &PlaylistAdder::refused, &a.core.adder(), [&] {
            if (!a.core.isClosed())
                a.core.close();
        });

        // a.avi is in the list before x.txt is reported and stays there. The close then cuts the
        // call short: b.avi is not added and y.txt is not reported.
        a.core.adder().addFiles({"/m/a.avi", "/m/x.txt", "/m/b.avi", "/m/y.txt"});
        QVERIFY(a.core.isClosed());
        QCOMPARE(a.core.playlist().fullPaths(), QByteArrayList{"/m/a.avi"});
        QCOMPARE(a.messages(), QStringList{"x.txt" + refused});

        a.core.adder().addFiles({"/m/c.avi", "/m/z.txt"});
        // After the close a movie, a refusable file and a folder are all passed over in silence.
        a.core.adder().addDropped({"/m/d.avi", "/m/w.txt", QFile::encodeName(folder.path())});
        QCOMPARE(a.core.playlist().fullPaths(), QByteArrayList{"/m/a.avi"});
        QCOMPARE(a.messages(), QStringList{"x.txt" + refused});
    }

    void sameFileTwiceGivesTwoEntries_data()
    {
        QTest::addColumn<bool>("oneCall");
        QTest::newRow("one after the other") << false;
        QTest::newRow("in one call") << true;
    }
    // Duplicates are kept, whether they come within one insertion or meet an entry already in the
    // list.
    void sameFileTwiceGivesTwoEntries()
    {
        QFETCH(bool, oneCall);
        Adding a;
        if (oneCall) {
            a.core.adder().addFiles({"/m/a.avi", "/m/a.avi"});
        } else {
            a.core.adder().addFiles({"/m/a.avi"});
            a.core.adder().addFiles({"/m/a.avi"});
        }
        QCOMPARE(a.core.playlist().fullPaths(), (QByteArrayList{"/m/a.avi", "/m/a.avi"}));
        QVERIFY(a.messages().isEmpty());
    }

    void nameThatIsNotUtf8IsKeptByteForByte()
    {
        Adding a;
        // 0x83 and 0xFF are not valid UTF-8 here, while 0x5C is a plain backslash. A path that
        // went through a QString would lose the two bytes and no longer name the file.
        const QByteArray path("/m/\x83\x5C\xff.avi");
        a.core.adder().addFiles({path});
        QCOMPARE(a.core.playlist().fullPaths(), QByteArrayList{path});
        QCOMPARE(a.core.playlist().fullPath(0), path);
        QCOMPARE(a.core.playlist().name(0), QByteArray("\x83\x5C\xff.avi"));
        // Shown with a replacement character for each byte that is no UTF-8.
        QCOMPARE(a.shownName(0), QStringLiteral("\uFFFD\\\uFFFD.avi"));
        QVERIFY(a.messages().isEmpty());

        // A refusal shows the name as text, so here the lost byte appears as the replacement
        // character.
        a.core.adder().addFiles({"/m/\xff.txt"});
        QCOMPARE(a.core.playlist().size(), 1);
        QCOMPARE(a.messages(), QStringList{QStringLiteral("\uFFFD.txt") + refused});
    }

    void folderAddsItsOwnMoviesInNameOrder_data()
    {
        QTest::addColumn<QByteArray>("suffix");
        QTest::newRow("folder") << QByteArray();
        QTest::newRow("folder ending in a separator") << QByteArray("/");
    }
    // The paths built must have a single slash after the folder, whether or not the folder was
    // given with one.
    void folderAddsItsOwnMoviesInNameOrder()
    {
        QFETCH(QByteArray, suffix);
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        // Names chosen for the order and for what counts: digits compare by value, so ep2 comes
        // before ep10, a hidden file is included, and a file in a subfolder is not.
        for (const char* name : {"ep10.avi", "ep2.AVI", "Ep1.mpg", "notes.txt", ".hidden.mpg", "\xff.avi", "sub/inner.avi"}) {
            if (QByteArray(name).startsWith("sub/"))
                QVERIFY(makeFolder(root + "/sub"));
            QVERIFY(makeFile(root + "/" + name));
        }
        // A folder stays out even when its name ends like a movie's, and it is not reported as
        // refused either.
        QVERIFY(makeFolder(root + "/folder.avi"));
        // A pipe is neither a folder nor a regular file; its name alone lets it in.
        QCOMPARE(::mkfifo((root + "/pipe.mpg").constData(), 0644), 0);

        Adding a;
        a.core.adder().addFolder(root + suffix);

        const QByteArrayList expected{root + "/.hidden.mpg", root + "/Ep1.mpg", root + "/ep2.AVI", root + "/ep10.avi",
                                      root + "/pipe.mpg", root + "/\xff.avi"};
        QCOMPARE(a.core.playlist().fullPaths(), expected);
        QCOMPARE(a.core.playlist().size(), expected.size());
        // A folder's unsuitable files are refused one by one, as if added singly, while sub and
        // folder.avi bring no message.
        QCOMPARE(a.messages(), QStringList{"notes.txt" + refused});
    }

    void folderThatCannotBeReadAddsNothing_data()
    {
        // Tests may run as root, who reads a folder of any mode: these names
        // cannot be read as folders at all.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("missing") << QByteArray("/missing");
        // addFiles would accept this path; addFolder must not fall back to treating it as a movie.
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
        Adding a;
        // The failure to read has to stay inside addFolder: no exception, no entry and no message.
        QVERIFY_THROWS_NO_EXCEPTION(a.core.adder().addFolder(root + name));
        QCOMPARE(a.core.playlist().size(), 0);
        QVERIFY(a.messages().isEmpty());
    }

    // Dropped names in drop order: a folder brings its files in name order,
    // and a name that cannot be queried is taken for a file.
    void droppedNamesAddInDropOrder()
    {
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        // films/extra/ and empty/ hold nothing, to show that a subfolder and an empty folder add
        // nothing and bring no refusal.
        QVERIFY(makeTree(root, {"films/", "films/b.mpg", "films/notes.txt", "films/a.avi", "films/extra/", "empty/", "last.AVI"}));

        Adding a;
        // The first two names do not exist and are judged by extension, as files. films comes
        // twice, the second time with a slash at its end.
        a.core.adder().addDropped({"/nowhere/first.avi", "/nowhere/x.txt", root + "/films", root + "/empty", root + "/last.AVI",
                           root + "/films/"});

        // Both drops of films give the same paths, without a doubled slash and without dropping
        // the repeats.
        const QByteArrayList expected{"/nowhere/first.avi", root + "/films/a.avi", root + "/films/b.mpg", root + "/last.AVI",
                                      root + "/films/a.avi", root + "/films/b.mpg"};
        QCOMPARE(a.core.playlist().fullPaths(), expected);
        // notes.txt is reported once for each time films was dropped, after x.txt, so refusals
        // follow the drop order too.
        QCOMPARE(a.messages(), (QStringList{"x.txt" + refused, "notes.txt" + refused, "notes.txt" + refused}));
    }
};

QTEST_MAIN(TestAddingRules)
#include "test_adding_rules.moc"
