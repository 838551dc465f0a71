// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "core/SettingsFormat.h"
#include "core/SettingsSaver.h"
#include "widgets/ModalBoxes.h"
#include "FileEvents.h"
#include "Parts.h"
#include "SessionEnd.h"
#include "system/ProfileFile.h"
#include "TestProgram.h"

#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavelo;

namespace {

// "日本語" in UTF-8, and "動画" in Shift-JIS, which is not UTF-8 at all.
const QByteArray utf8Japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
// The byte 0x93 cannot begin a character in UTF-8, so a path holding these bytes survives a save
// and a load only if it is handled as bytes throughout. Decoding it to text and back would change
// it.
const QByteArray sjisJapanese = "\x93\xAE\x89\xE6";

// The program as it starts with a given settings file; the poll is driven by the test.
struct Session : TestProgram {
    // Takes one path for the tests that work on a single file. settingsLocation uses the other
    // constructor, with the files that settingsFilesFor picks for an executable's path.
    explicit Session(const QString& settingsFile) : Session(SettingsFiles::single(settingsFile)) {}
    explicit Session(SettingsFiles settingsFiles) : TestProgram({.settingsFiles = std::move(settingsFiles), .testDrivesPoll = true}) {}

    // The four options as "1"/"0", in menu order.
    QString options() const
    {
        // One character per menu action, so the result can be compared with a literal: Next, Rep
        // and Snd on with Disp off reads "1110".
        QString checked;
        for (const QAction* item : part<QMenu>(f1, "Opt1")->actions())
            checked += item->isChecked() ? u'1' : u'0';
        return checked;
    }
    // Gives the options of a parsed settings file in the same form as options(), so that what the
    // file holds and what the menu shows can be checked against the same string.
    static QString optionsOf(const Settings& settings)
    {
        QString checked;
        for (const bool option : settings.options)
            checked += option ? u'1' : u'0';
        return checked;
    }
    // Needs a string of at least four characters. Going from "1110" to "0101" alters the first,
    // third and fourth action and leaves the second as it was, so one call makes three changes in
    // quick succession.
    void setOptions(const QString& checked)
    {
        for (int i = 0; i < 4; ++i)
            part<QMenu>(f1, "Opt1")->actions().at(i)->setChecked(checked.at(i) == u'1');
    }
    // One entry, "/m/a.mpg", open in the device, with the list window shown
    // and the video window hidden.
    void openOneMovie()
    {
        addMovie("/m/a.mpg", MediaInfo{QSize(32, 24), 50});
        startHidden(0);
        showList();
    }
    // Closes the list window as its close box does; true when it went.
    bool close() { return f1.close(); }
};

// An environment variable set, or unset when value is null, until the object goes.
class EnvironmentValue {
public:
    // The old value and whether there was one are both taken before the change. qgetenv gives an
    // empty result for an unset variable and for an empty one alike, so m_wasSet is what tells the
    // destructor which of the two to restore. The name is kept as a pointer and must outlive the
    // object, as a string literal does.
    EnvironmentValue(const char* name, const QByteArray& value) : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        // Null and empty differ here: a null value removes the variable, while an empty one that
        // is not null leaves it set to nothing. settingsLocation has a row for each case.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentValue() { m_wasSet ? qputenv(m_name, m_previous) : qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

// Acts as an ordinary user meanwhile, so that file modes stop the program
// as they stop its users; root is stopped by none.
class OrdinaryUser {
public:
    // The group is changed first, because once the effective user is no longer root the process
    // may not change its group. When the tests are not run as root nothing is switched, and the
    // user running them already is the ordinary one.
    OrdinaryUser()
    {
        if (::geteuid() == 0 && ::setegid(nobody) == 0)
            m_switched = ::seteuid(nobody) == 0;
    }
    ~OrdinaryUser()
    {
        // Undone in the opposite order: the user goes back to root first, since restoring the
        // group needs root's rights. That is possible because seteuid changed the effective user
        // alone, and the real one is still root.
        if (m_switched) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }

private:
    // Serves as both the user and the group number. It should own none of the files a test makes,
    // so that the permissions for others decide what the program may do.
    static constexpr uid_t nobody = 65534;
    bool m_switched = false;
};

// Permission bits of a file or folder. For a path that cannot be examined the zeroed structure
// gives 0, so a comparison with 0700 fails instead of reading leftover memory.
int modeOf(const QString& path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    // The mask drops the file type and keeps the permissions with the set-id and sticky bits: a
    // folder's 040700 becomes 0700.
    return status.st_mode & 07777;
}

// Asks the program to save as the desktop does when the session ends. A failed check returns from
// this helper alone: the test is marked as failed, but its remaining steps still run.
void endSession()
{
    QVERIFY(askToSaveSession());
}

} // namespace

// Runs the program on real settings files and checks both directions: what a start takes from a
// file, and what an edit, a close or a session end puts into it. Tests of reading write the file
// before building a Session, because the settings are loaded while it is constructed. Tests of
// writing often let one Session go and then look at the file's bytes or start a second one on it.
// The tests share one folder, and init clears the settings file in it before each test function
// and data row.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the settings file that most tests share; whether a file exists there at the start is
    // up to the test.
    QString m_file;

private slots:
    void initTestCase() { setUpApplication(); }
    void init()
    {
        m_file = m_dir.filePath(QStringLiteral("kavelo.ini"));
        // Without this, the file a previous row left behind would be loaded by the next one, and
        // the tests of a start without a file would not have one.
        QFile::remove(m_file);
    }

    // No file is a different case from an empty one: here the video window stays at 0,0, while the
    // empty file in reading_data puts it at 50,50. Starting and showing nothing must not create
    // the file either; the close does that.
    void startWithoutFileKeepsTheForm()
    {
        Session program(m_file);
        QCOMPARE(program.f2.pos(), QPoint(0, 0));
        QCOMPARE(program.options(), QStringLiteral("1110"));
        QVERIFY(program.entries().isEmpty());
        QVERIFY(program.boxes.messages.isEmpty());
        QVERIFY(!QFile::exists(m_file));

        program.showList();
        QVERIFY(program.close());
        const ProfileFile written(m_file);
        // The fallback of -1 cannot be a window's width, so a key that was not written is told
        // apart from one that was.
        QCOMPARE(written.readInteger("SYSTEM", "Width", -1), program.f1.frameGeometry().width());
        QCOMPARE(written.readText("FILE", "Num"), QByteArray("0"));
    }

    // A folder in the file's place cannot be read as settings, and the start must come out the
    // same as with no file: the video window at 0 and the options at "1110".
    void startWithAFolderOfThatName()
    {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("kavelo.ini")));
        {
            Session program(m_file);
            QCOMPARE(program.f2.pos().x(), 0);
            QCOMPARE(program.options(), QStringLiteral("1110"));
        }
        // The inner block has ended the program by now. rmdir succeeds only on an empty folder, so
        // it also shows that nothing was put inside, and it frees the name for the next test,
        // which init's QFile::remove could not do for a folder.
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("kavelo.ini")));
    }

    // A row holds the file's text and what a start must make of it. The messages are listed in the
    // order in which the boxes appear, and the entries in the order of the list.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QPoint>("videoPlace");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QStringList>("messages");
        // The places used for keys that an existing file lacks or gives in an unusable form. The
        // list window's is its frame, borders included.
        const QRect defaultPlace(50, 50, 250, 150);
        const QPoint defaultVideo(50, 50);

        QTest::newRow("empty file gives the table's defaults")
            << QByteArray() << defaultPlace << defaultVideo << "1110" << QByteArrayList() << QStringList();
        QTest::newRow("an entry with a carriage return is refused for it")
            << QByteArray("[FILE]\nNum=2\nF0=/m/a\rb.mpg\nF1=/m/c.mpg\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/c.mpg"} << QStringList{QStringLiteral("a\rb.mpgはパスに改行を含むため追加できません。")};
        QTest::newRow("places and options")
            << QByteArray("[SYSTEM]\nX=120\nY=90\nWidth=310\nHeight=220\nX2=-40\nY2=700\nNext=0\nRep=0\nSnd=0\nDisp=1\n")
            << QRect(120, 90, 310, 220) << QPoint(-40, 700) << "0001" << QByteArrayList() << QStringList();
        // 0x20 is 32 and $10 is 16, which give the position. "300px" is not taken as 300, so the
        // width stays 250. The values 2, never and -1 leave Next, Disp and Rep at 1, 0 and 1, as
        // the defaults have them.
        QTest::newRow("keys in any case, hexadecimal, unusable values")
            << QByteArray("[system]\nx=0x20\nY=$10\nwidth=300px\nNEXT=2\nDisp=never\nRep=-1\n")
            << QRect(32, 16, 250, 150) << defaultVideo << "1110" << QByteArrayList() << QStringList();
        // With a negative or unreadable Num the list stays empty although F0 is there, and no box
        // is shown.
        QTest::newRow("Num of -1")
            << QByteArray("[FILE]\nNum=-1\nF0=/m/a.mpg\n") << defaultPlace << defaultVideo << "1110" << QByteArrayList() << QStringList();
        QTest::newRow("Num of abc")
            << QByteArray("[FILE]\nNum=abc\nF0=/m/a.mpg\n") << defaultPlace << defaultVideo << "1110" << QByteArrayList() << QStringList();
        QTest::newRow("entries in order")
            << QByteArray("[FILE]\nNum=3\nF2=/m/c.MPG\nF0=/m/a.mpg\nF1=/n/b.avi\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/a.mpg", "/n/b.avi", "/m/c.MPG"} << QStringList();
        QTest::newRow("entry of another type refused")
            << QByteArray("[FILE]\nNum=3\nF0=/m/a.mpg\nF1=/m/notes.txt\nF2=/m/b.avi\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/a.mpg", "/m/b.avi"} << QStringList{QStringLiteral("notes.txtはMPG,AVIではありません。")};
        // F1 is missing, so its path counts as empty. The refusal names the file without its
        // folder, and with no name to put in front the message starts directly with the particle.
        QTest::newRow("missing entry key")
            << QByteArray("[FILE]\nNum=2\nF0=/m/a.mpg\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/a.mpg"} << QStringList{QStringLiteral("はMPG,AVIではありません。")};
        const QString emptyName = QStringLiteral("はMPG,AVIではありません。");
        // Num asks for 999,999 keys that are not there. They form one run, so the user gets one
        // box and not one for each.
        QTest::newRow("damaged Num: one box for the run of missing keys")
            << QByteArray("[FILE]\nNum=1000000\nF0=/m/a.mpg\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/a.mpg"} << QStringList{emptyName};
        // Of the keys 0 to 7, those for 0, 2, 3 and 6 exist. The gaps are 1, then 4 to 5, then 7:
        // three runs and three boxes. The list follows the numbers, not the order of the lines.
        QTest::newRow("one box per run of missing keys, in place")
            << QByteArray("[FILE]\nNum=8\nF6=/m/g.mpg\nF0=/m/a.mpg\nF2=/m/c.mpg\nF3=/m/d.mpg\n") << defaultPlace << defaultVideo
            << "1110" << QByteArrayList{"/m/a.mpg", "/m/c.mpg", "/m/d.mpg", "/m/g.mpg"}
            << QStringList{emptyName, emptyName, emptyName};
        QTest::newRow("entries in order, those from Num on left")
            << QByteArray("[FILE]\nNum=2\nF0=/m/a.mpg\nF1=/m/b.mpg\nF2=/m/c.mpg\n") << defaultPlace << defaultVideo << "1110"
            << QByteArrayList{"/m/a.mpg", "/m/b.mpg"} << QStringList();
        // Num stands in the middle here, so entries read before it count too. The gaps are 2 to 4
        // and 7, hence two boxes, and the second F1 loses to the first.
        QTest::newRow("in order, then out of order with runs missing")
            << QByteArray("[FILE]\nF0=/m/a.mpg\nF1=/m/b.mpg\nF6=/m/g.mpg\nNum=8\nF5=/m/f.mpg\nF1=/m/x.mpg\n") << defaultPlace
            << defaultVideo << "1110" << QByteArrayList{"/m/a.mpg", "/m/b.mpg", "/m/f.mpg", "/m/g.mpg"}
            << QStringList{emptyName, emptyName};
        // f1 comes before F1 and wins, as the case of a key makes no difference. F02 and "F 2" do
        // not stand for F2, although both carry the number 2, and F3 is beyond Num.
        QTest::newRow("entry keys in either case, the first one read, other keys left")
            << QByteArray("[FILE]\nNum=3\nf1=/m/b.mpg\nF0=/m/a.mpg\nF1=/m/x.mpg\nF02=/m/y.mpg\nF 2=/m/y.mpg\nF2=/m/c.mpg\nF3=/m/z.mpg\n")
            << defaultPlace << defaultVideo << "1110" << QByteArrayList{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"} << QStringList();
    }
    // Checks the start in two stages: list, options, messages and the video window's position
    // straight after construction, then the list window's frame once it is shown.
    void reading()
    {
        QFETCH(QByteArray, text);
        QFETCH(QRect, place);
        QFETCH(QPoint, videoPlace);
        QFETCH(QString, options);
        QFETCH(QByteArrayList, entries);
        QFETCH(QStringList, messages);
        writeBytes(m_file, text);

        Session program(m_file);
        // Messages come during start-up, before the list window is shown.
        QVERIFY(!program.f1.isVisible());
        QCOMPARE(program.boxes.messages, messages);
        QCOMPARE(program.entries(), entries);
        QCOMPARE(program.options(), options);
        QCOMPARE(program.f2.pos(), videoPlace);
        program.showList();
        // Waits, because the final frame of a window is known only after the windowing system has
        // placed it.
        QTRY_COMPARE(program.f1.frameGeometry(), place);
    }

    // A saved size at the bottom of int's range gives the smallest window, not a huge one.
    void lowestSavedSize()
    {
        writeBytes(m_file, "[SYSTEM]\nX=30\nY=40\nWidth=-2147483648\nHeight=-2147483648\n");
        Session program(m_file);
        program.showList();
        QTRY_COMPARE(program.f1.frameGeometry().topLeft(), QPoint(30, 40));
        // Both limits are the default size, so falling back on 250x150 would fail here as well.
        // The size has to come out smaller than that.
        QVERIFY2(program.f1.frameGeometry().width() < 250 && program.f1.frameGeometry().height() < 150,
                 qPrintable(QStringLiteral("%1x%2").arg(program.f1.frameGeometry().width()).arg(program.f1.frameGeometry().height())));
    }

    // Saves a session with everything changed and starts a second one on the result. The inner
    // block matters: the first program is gone before the second reads the file.
    void roundTrip()
    {
        // One plain path, one with UTF-8 and one that is not valid UTF-8, which shows that paths
        // are kept as bytes and not as text.
        const QByteArrayList paths{"/movies/one.mpg", "/movies/" + utf8Japanese + "/two.AVI", "/old/" + sjisJapanese + ".mpg"};
        QRect place;
        {
            Session program(m_file);
            for (const QByteArray& path : paths)
                program.f1.AddFile(path);
            program.setOptions(QStringLiteral("0101"));
            program.showList();
            program.f1.setGeometry(140, 110, 330, 240);
            program.f2.show();
            QVERIFY(QTest::qWaitForWindowExposed(&program.f2));
            program.f2.move(420, 260);
            // Both windows must have arrived at their new places before the close, or the file
            // would get the old ones.
            QTRY_COMPARE(program.f1.geometry(), QRect(140, 110, 330, 240));
            QTRY_COMPARE(program.f2.frameGeometry().topLeft(), QPoint(420, 260));
            // The frame is remembered rather than the 330x240 client area, because the file holds
            // frames; with borders the two differ.
            place = program.f1.frameGeometry();
            QVERIFY(program.close());
            QVERIFY(program.boxes.errors.isEmpty());
        }
        QVERIFY(readBytes(m_file).contains("F1=/movies/" + utf8Japanese + "/two.AVI\n"));
        QVERIFY(readBytes(m_file).contains("F2=/old/" + sjisJapanese + ".mpg\n"));

        Session again(m_file);
        QCOMPARE(again.entries(), paths);
        QCOMPARE(again.options(), QStringLiteral("0101"));
        QCOMPARE(again.f2.pos(), QPoint(420, 260));
        again.showList();
        again.f2.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again.f2));
        QTRY_COMPARE(again.f1.frameGeometry(), place);
        QTRY_COMPARE(again.f2.frameGeometry().topLeft(), QPoint(420, 260));
    }

    // Compares the entire file, so an added key, a lost one or a changed order fails, which
    // reading single keys would not show.
    void newFileHasTheKeysInOrder()
    {
        QRect place;
        {
            Session program(m_file);
            program.f1.AddFile("/m/a.mpg");
            program.showList();
            program.f1.setGeometry(60, 70, 280, 190);
            program.f2.move(5, 6);
            QTRY_COMPARE(program.f1.geometry(), QRect(60, 70, 280, 190));
            place = program.f1.frameGeometry();
            QVERIFY(program.close());
        }
        QCOMPARE(readBytes(m_file), QByteArray("[SYSTEM]\nX=" + QByteArray::number(place.x()) + "\nY=" + QByteArray::number(place.y())
                                               + "\nWidth=" + QByteArray::number(place.width()) + "\nHeight=" + QByteArray::number(place.height()) + "\nX2=5\nY2=6\n"
                                               "Next=1\nRep=1\nSnd=1\nDisp=0\n[FILE]\nNum=1\nF0=/m/a.mpg\n"));
    }

    void listCutFromFiveToTwo()
    {
        writeBytes(m_file, "[SYSTEM]\nX=50\n[Mine]\nKeep=this\n[FILE]\nNum=5\nF0=/m/0.mpg\nF1=/m/1.mpg\nF2=/m/2.mpg\nF3=/m/3.mpg\nF4=/m/4.mpg\n");
        {
            Session program(m_file);
            QCOMPARE(program.entries().size(), 5);
            // The row numbers apply to the list as it shrinks. Deleting row 0 of 0,1,2,3,4 leaves
            // 1,2,3,4; row 1 of that is 2, leaving 1,3,4; row 2 is then 4, leaving 1 and 3.
            for (const int row : {0, 1, 2}) {
                program.select(row);
                program.f1.Delete1Click();
            }
            QCOMPARE(program.entries(), (QByteArrayList{"/m/1.mpg", "/m/3.mpg"}));
            QVERIFY(program.close());
        }
        const ProfileFile written(m_file);
        QCOMPARE(written.readText("FILE", "Num"), QByteArray("2"));
        QCOMPARE(written.readText("FILE", "F0"), QByteArray("/m/1.mpg"));
        QCOMPARE(written.readText("FILE", "F1"), QByteArray("/m/3.mpg"));
        // Keys from Num on are not removed and keep their old values. A reader has to stop at Num,
        // as the second session below does.
        QCOMPARE(written.readText("FILE", "F2"), QByteArray("/m/2.mpg"));
        QCOMPARE(written.readText("FILE", "F4"), QByteArray("/m/4.mpg"));
        QCOMPARE(written.readText("Mine", "Keep"), QByteArray("this"));

        Session again(m_file);
        QCOMPARE(again.entries(), (QByteArrayList{"/m/1.mpg", "/m/3.mpg"}));
    }

    // A close leaves the playlist alone only while the file holds it as it stands:
    // every change to either, since the start or since the last write, is written over.
    void closeWritesTheListWhereItChanged_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArrayList>("written");
        const QByteArray two = "[FILE]\nNum=2\nF0=/m/a.mpg\nF1=/m/b.mpg\n";
        const QByteArrayList same{"/m/a.mpg", "/m/b.mpg"};
        QTest::newRow("nothing") << two << "" << same;
        QTest::newRow("file rewritten by another program") << two << "rewrite" << same;
        QTest::newRow("file rewritten after a session-end write") << two << "session end, rewrite" << same;
        // The refused entry leaves a and b in the list while the file still says three. The user
        // edited nothing, yet the close has to write the list, because it differs from the file.
        QTest::newRow("entry refused at start") << QByteArray("[FILE]\nNum=3\nF0=/m/a.mpg\nF1=/m/x.txt\nF2=/m/b.mpg\n") << "" << same;
        QTest::newRow("missing entry at start") << QByteArray("[FILE]\nNum=3\nF0=/m/a.mpg\nF2=/m/b.mpg\n") << "" << same;
        QTest::newRow("entry moved") << two << "down" << QByteArrayList{"/m/b.mpg", "/m/a.mpg"};
        QTest::newRow("entry moved after a session-end write") << two << "session end, down" << QByteArrayList{"/m/b.mpg", "/m/a.mpg"};
        QTest::newRow("entry added") << two << "add" << QByteArrayList{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"};
        QTest::newRow("list emptied") << two << "delete all" << QByteArrayList{};
    }

    void closeWritesTheListWhereItChanged()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QString, change);
        QFETCH(QByteArrayList, written);
        writeBytes(m_file, saved);
        {
            Session program(m_file);
            // Steps run from left to right, so "session end, rewrite" first lets the program save
            // and then replaces its file. An empty change gives no steps.
            for (const QString& step : change.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
                if (step == u"rewrite")
                    writeBytes(m_file, "[FILE]\nNum=1\nF0=/m/written-by-another-program.mpg\n");
                else if (step == u"session end")
                    endSession();
                else if (step == u"down") {
                    program.select(0);
                    program.f1.Down1Click();
                } else if (step == u"add")
                    program.f1.AddFile("/m/c.mpg");
                else if (step == u"delete all")
                    program.f1.DelAll1Click();
            }
            QVERIFY(program.close());
        }
        QCOMPARE(Session(m_file).entries(), written);
        const ProfileFile file(m_file);
        // Num is checked on its own because the entries alone can hide a wrong one: with Num=3 and
        // no F2, a start would still list just a and b. The fallback of -1 keeps a missing Num
        // from passing as the 0 of the emptied list.
        QCOMPARE(file.readInteger("FILE", "Num", -1), written.size());
    }

    // The whole file after a session, byte for byte. Every session places the
    // list window's frame at 60,70 280x190 and the video window at 5,6.
    void fileAfterASession_data()
    {
        QTest::addColumn<QByteArray>("before");
        // Steps, each run as the user or the desktop gives it.
        QTest::addColumn<QStringList>("session");
        QTest::addColumn<QByteArray>("after");
        // The expected files are put together from these parts, which hold the places the test
        // gives the windows. A change to the placing in fileAfterASession has to be made here too.
        const QByteArray places = "X=60\nY=70\nWidth=280\nHeight=190\nX2=5\nY2=6\n";
        const QByteArray system = "[SYSTEM]\n" + places + "Next=1\nRep=1\nSnd=1\nDisp=0\n";
        const QByteArray two = system + "[FILE]\nNum=2\nF0=/m/a.mpg\nF1=/m/b.mpg\n";
        const QByteArray three = system + "[FILE]\nNum=3\nF0=/m/a.mpg\nF1=/m/b.mpg\nF2=/m/c.mpg\n";

        // A null array means that no file is written beforehand, while the next row's "" makes an
        // empty one.
        QTest::newRow("no file: a new file gets every key, in order")
            << QByteArray() << QStringList{"close"} << system + "[FILE]\nNum=0\n";
        QTest::newRow("an empty file: the same as a new one")
            << QByteArray("") << QStringList{"close"} << system + "[FILE]\nNum=0\n";
        QTest::newRow("only [SYSTEM]: its keys get values where they stand, the rest follow, then [FILE]")
            << QByteArray("[SYSTEM]\nDisp=1\nX=1\n") << QStringList{"close"}
            << QByteArray("[SYSTEM]\nDisp=1\nX=60\nY=70\nWidth=280\nHeight=190\nX2=5\nY2=6\nNext=1\nRep=1\nSnd=1\n[FILE]\nNum=0\n");
        QTest::newRow("only [FILE]: the list where it stands, [SYSTEM] after it")
            << QByteArray("[FILE]\nNum=1\nF0=/m/a.mpg\n") << QStringList{"close"} << "[FILE]\nNum=1\nF0=/m/a.mpg\n" + system;
        QTest::newRow("unknown keys, sections and comments are kept")
            << QByteArray("; mine\n[Mine]\nKeep=this\n\n[SYSTEM]\nTheme=dark\nX=1\n\n[FILE]\nNum=1\nF0=/m/a.mpg\nNote=x\n")
            << QStringList{"close"}
            << QByteArray("; mine\n[Mine]\nKeep=this\n\n[SYSTEM]\nTheme=dark\nX=60\nY=70\nWidth=280\nHeight=190\nX2=5\nY2=6\nNext=1\nRep=1\nSnd=1\nDisp=0\n\n"
                          "[FILE]\nNum=1\nF0=/m/a.mpg\nNote=x\n");
        // The replacement works on a copy, so the shared text stays intact for the rows after it.
        QTest::newRow("Next1 unchecked is written 0") << two << QStringList{"toggle Next1", "close"} << QByteArray(two).replace("Next=1", "Next=0");
        QTest::newRow("Rep1 unchecked is written 0") << two << QStringList{"toggle Rep1", "close"} << QByteArray(two).replace("Rep=1", "Rep=0");
        QTest::newRow("Snd1 unchecked is written 0") << two << QStringList{"toggle Snd1", "close"} << QByteArray(two).replace("Snd=1", "Snd=0");
        QTest::newRow("Disp1 checked is written 1") << two << QStringList{"toggle Disp1", "close"} << QByteArray(two).replace("Disp=0", "Disp=1");
        QTest::newRow("an added entry: Num and its key") << two << QStringList{"add /m/c.mpg", "close"} << three;
        // Removing a from a,b,c puts b in F0 and c in F1. F2 is beyond the new Num of 2 and is
        // left alone, so c appears twice in the file.
        QTest::newRow("a deleted entry: Num falls, the keys after it move up, the last key stays")
            << three << QStringList{"delete 0", "close"} << system + "[FILE]\nNum=2\nF0=/m/b.mpg\nF1=/m/c.mpg\nF2=/m/c.mpg\n";
        QTest::newRow("an entry moved down: the two keys exchange values")
            << three << QStringList{"down 0", "close"} << system + "[FILE]\nNum=3\nF0=/m/b.mpg\nF1=/m/a.mpg\nF2=/m/c.mpg\n";
        QTest::newRow("an entry moved up")
            << three << QStringList{"up 2", "close"} << system + "[FILE]\nNum=3\nF0=/m/a.mpg\nF1=/m/c.mpg\nF2=/m/b.mpg\n";
        QTest::newRow("the list cleared: Num 0, the old keys stay")
            << three << QStringList{"clear", "close"} << system + "[FILE]\nNum=0\nF0=/m/a.mpg\nF1=/m/b.mpg\nF2=/m/c.mpg\n";
        QTest::newRow("an edit saved in the background, then the close: the same file")
            << two << QStringList{"add /m/c.mpg", "saved", "close"} << three;
        // With no file there are no saved places to keep, so the background write puts in the
        // windows' present ones. The row after next shows the other case.
        QTest::newRow("no file, an edit saved in the background: a new file with every key, in order")
            << QByteArray() << QStringList{"add /m/a.mpg", "saved"} << system + "[FILE]\nNum=1\nF0=/m/a.mpg\n";
        const QByteArray savedPlaces = "X=1\nY=2\nWidth=300\nHeight=200\nX2=3\nY2=4\n";
        // The test moves the windows to the usual places, yet the file must still say 1,2 and
        // 300x200: with places already saved, a background write carries the edit and leaves them
        // to the close.
        QTest::newRow("an edit saved in the background: the window places stay as saved")
            << QByteArray(two).replace(places, savedPlaces) << QStringList{"add /m/c.mpg", "saved"} << QByteArray(three).replace(places, savedPlaces);
        // Hidden, with a notification area to bring it back: test_settings_wm, under a real window manager.
        QTest::newRow("no notification area: closed while its hide command has it minimized, the place it is restored to")
            << two << QStringList{"add /m/c.mpg", "hide from the menu", "close"} << three;
        QTest::newRow("the desktop session ends: the same file, without a close")
            << QByteArray() << QStringList{"add /m/a.mpg", "session end"} << system + "[FILE]\nNum=1\nF0=/m/a.mpg\n";
    }
    void fileAfterASession()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, session);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeBytes(m_file, before);
        Session program(m_file);
        program.showList();
        const QRect place(60, 70, 280, 190);
        const QRect frame = program.f1.frameGeometry(), client = program.f1.geometry();
        // setGeometry takes the area inside the borders, but the file records the frame, so the
        // borders are measured and taken off. With 4 pixels at the left, right and bottom and 24
        // at the top, the call gets 64,94 272x162 and the frame becomes 60,70 280x190. This has to
        // follow showList, as a window not yet shown has no measured borders.
        program.f1.setGeometry(place.marginsRemoved(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                                             frame.right() - client.right(), frame.bottom() - client.bottom())));
        program.f2.move(5, 6);
        QTRY_COMPARE(program.f1.frameGeometry(), place);

        for (const QString& step : session) {
            // The part after the last space: "add /m/c.mpg" gives the path and "toggle Rep1" the
            // action's name. A step of one word gives itself, which its branch does not use.
            const QString argument = step.section(u' ', -1);
            if (step.startsWith(u"toggle "))
                part(program.f1, argument)->toggle();
            else if (step.startsWith(u"add "))
                program.f1.AddFile(argument.toLocal8Bit());
            else if (step.startsWith(u"delete ")) {
                program.select(argument.toInt());
                program.f1.Delete1Click();
            } else if (step.startsWith(u"down ")) {
                program.select(argument.toInt());
                program.f1.Down1Click();
            } else if (step.startsWith(u"up ")) {
                program.select(argument.toInt());
                program.f1.Up1Click();
            } else if (step == u"clear")
                program.f1.DelAll1Click();
            else if (step == u"saved")
                QTRY_COMPARE_WITH_TIMEOUT(readBytes(m_file), after, 2000);
            else if (step == u"hide from the menu") {
                // With no notification area to return from, the command minimizes the window. The
                // close that follows must record the place it would be restored to.
                part(program.f1, "Hide1")->trigger();
                QVERIFY(program.f1.isMinimized());
            } else if (step == u"close")
                QVERIFY(program.close());
            else if (step == u"session end")
                endSession();
            else
                QFAIL(qPrintable(step));
        }
        // Compared after the last step, so in the row with "saved" and "close" the close is held
        // to the same bytes as the background write before it.
        QCOMPARE(readBytes(m_file), after);
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // Every edit of the playlist and every option reaches the file within 2 s
    // of the last change of a burst, in one write.
    void editsAreSavedSoon_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QString>("options");
        QByteArrayList saved;
        // Two more than the fifty key presses need: the first entry can move down fifty times and
        // still have one below it, so no press is lost at the end of the list.
        for (int i = 0; i < 52; ++i)
            saved << "/m/" + QByteArray::number(i) + ".mpg";
        QByteArrayList withoutFirst = saved;
        withoutFirst.removeFirst();
        QByteArrayList firstToBottom = withoutFirst;
        // Without entry 0 the list is 1 to 51. Inserting at 50 puts it after 50 and before 51,
        // where fifty moves from the top take it.
        firstToBottom.insert(50, saved.first());
        QByteArrayList firstAfterSecond = saved;
        firstAfterSecond.swapItemsAt(0, 1);
        QByteArrayList dropped = saved;
        // The temporary folder does not exist yet when the rows are made, so a marker stands in
        // for it. Numbers from 10000 to 19999 have the same length, so sorting by name and by
        // number gives one order.
        for (int i = 0; i < 10000; ++i)
            dropped << QByteArray("<folder>/") + QByteArray::number(10000 + i) + ".mpg";

        QTest::newRow("a file added") << "add" << saved + QByteArrayList{"/m/new.avi"} << "1110";
        QTest::newRow("an entry deleted") << "delete" << withoutFirst << "1110";
        QTest::newRow("an entry moved") << "move" << firstAfterSecond << "1110";
        QTest::newRow("the list cleared") << "clear" << QByteArrayList() << "1110";
        QTest::newRow("options changed") << "options" << saved << "0101";
        QTest::newRow("fifty quick key moves") << "keys" << firstToBottom << "1110";
        QTest::newRow("a dropped folder of 10,000 files") << "drop" << dropped << "1110";
    }
    void editsAreSavedSoon()
    {
        QFETCH(QString, edit);
        QFETCH(QByteArrayList, entries);
        QFETCH(QString, options);
        QByteArray text = "[FILE]\nNum=52\n";
        for (int i = 0; i < 52; ++i)
            text += 'F' + QByteArray::number(i) + "=/m/" + QByteArray::number(i) + ".mpg\n";
        writeBytes(m_file, text);
        Session program(m_file);
        program.showList();
        // Created after the start, so that neither the file written above nor anything done while
        // starting is counted.
        FileEvents writes(m_file);

        QTemporaryDir folder;
        if (edit == u"add") {
            program.f1.AddFile("/m/new.avi");
        } else if (edit == u"delete") {
            program.select(0);
            program.f1.Delete1Click();
        } else if (edit == u"move") {
            program.select(0);
            program.f1.Down1Click();
        } else if (edit == u"clear") {
            program.f1.DelAll1Click();
        } else if (edit == u"options") {
            program.setOptions(QStringLiteral("0101"));
        } else if (edit == u"keys") {
            program.select(0);
            // The presses follow one another without a pause, as a burst. If each restarted
            // nothing and wrote at once, the count below would be fifty.
            for (int press = 0; press < 50; ++press)
                QTest::keyPress(program.listBox(), Qt::Key_Down, Qt::ShiftModifier);
        } else if (edit == u"drop") {
            for (int i = 0; i < 10000; ++i)
                QVERIFY(makeFile(QFile::encodeName(folder.filePath(QString::number(10000 + i) + QStringLiteral(".mpg")))));
            program.f1.WMDropFiles({QFile::encodeName(folder.path())});
            // Puts the real folder into the expected paths; the row's own data keeps the marker.
            for (QByteArray& entry : entries)
                entry.replace("<folder>", QFile::encodeName(folder.path()));
        }

        const auto saved = [&] {
            // Reads the file afresh at each try and wants list and options to be right together,
            // so a half-finished change does not count as saved.
            const Settings settings = readSettingsFile(m_file);
            return settings.playlist == entries && Session::optionsOf(settings) == options;
        };
        QTRY_VERIFY_WITH_TIMEOUT(saved(), 2000);
        // Waits longer than the saver's delay after the file is right, so a second write still due
        // would have happened and be counted.
        QTest::qWait(SettingsSaver::delayMs + 500);
        QCOMPARE(writes.replacements(), 1);
        QVERIFY(program.boxes.messages.isEmpty());
    }

    // The close writes what is due itself; no write follows it.
    void closeTakesOverADueWrite()
    {
        Session program(m_file);
        FileEvents writes(m_file);
        program.f1.AddFile("/m/a.mpg");
        // Closes while the write for the added file is still waiting for its delay.
        QVERIFY(program.close());
        QCOMPARE(writes.replacements(), 1);
        // Outlasts the delay, so a timer the close had left running would show up as a second
        // write.
        QTest::qWait(SettingsSaver::delayMs + 500);
        QCOMPARE(writes.replacements(), 1);
        QCOMPARE(readSettingsFile(m_file).playlist, QByteArrayList{"/m/a.mpg"});
    }

    // A program that changes nothing leaves the file as it is: the same file, never rewritten.
    void idleProgramLeavesTheFileAlone_data()
    {
        QTest::addColumn<bool>("editFirst");
        QTest::newRow("just started") << false;
        QTest::newRow("after an edit was saved") << true;
    }
    void idleProgramLeavesTheFileAlone()
    {
        QFETCH(bool, editFirst);
        writeBytes(m_file, "[FILE]\nNum=1\nF0=/m/a.mpg\n");
        Session program(m_file);
        program.showList();
        // The edit must have reached the file before its state is recorded; otherwise the write
        // still due would look like one made while idle.
        if (editFirst) {
            program.f1.AddFile("/m/b.mpg");
            QTRY_COMPARE_WITH_TIMEOUT(readSettingsFile(m_file).playlist, (QByteArrayList{"/m/a.mpg", "/m/b.mpg"}), 2000);
        }
        // Catches both ways of rewriting: putting a new file in place changes the inode, and
        // writing into the old one changes the modification time, compared down to nanoseconds.
        const auto identity = [this] {
            struct stat status{};
            ::stat(QFile::encodeName(m_file).constData(), &status);
            return std::tuple(status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
        };
        const auto before = identity();
        FileEvents writes(m_file);
        QTest::qWait(6000);
        QVERIFY(identity() == before);
        QCOMPARE(writes.replacements(), 0);
    }

    // A background write the system refuses shows no box: it is logged, and tried again at the next change.
    void refusedBackgroundWriteIsTriedAgain()
    {
        // A folder that is a file refuses the write, root's too.
        QTemporaryDir folder;
        // An ordinary file where the path needs a folder, so plain/kavelo.ini cannot be created.
        const QString plain = folder.filePath(QStringLiteral("plain"));
        writeBytes(plain, "x");
        const QString unwritable = folder.filePath(QStringLiteral("plain/kavelo.ini"));
        Session program(unwritable);
        // This also checks the log: Qt Test fails the test if the announced warning does not come.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QFileInfo(unwritable).absoluteFilePath() + QStringLiteral(" に書き込めません")));
        program.f1.AddFile("/m/a.mpg");
        QTest::qWait(SettingsSaver::delayMs + 1000);
        QVERIFY(program.boxes.errors.isEmpty());
        QVERIFY(program.boxes.messages.isEmpty());

        // With the obstacle gone the folder can be made. The next edit then saves both entries, so
        // the one whose write was refused was not lost.
        QVERIFY(QFile::remove(plain));
        program.f1.AddFile("/m/b.mpg");
        QTRY_COMPARE_WITH_TIMEOUT(readSettingsFile(unwritable).playlist, (QByteArrayList{"/m/a.mpg", "/m/b.mpg"}), 2000);
    }

    // Two copies of the program on one file: each writes what it holds, and the last writer wins.
    void twoCopiesLastWriterWins()
    {
        // Both start before a file exists, with empty lists. Neither takes in what the other saves
        // later, which is why second's file below holds its own entry alone.
        Session first(m_file);
        Session second(m_file);
        first.f1.AddFile("/m/first.mpg");
        QTRY_COMPARE_WITH_TIMEOUT(readSettingsFile(m_file).playlist, QByteArrayList{"/m/first.mpg"}, 2000);
        second.f1.AddFile("/m/second.mpg");
        QTRY_COMPARE_WITH_TIMEOUT(readSettingsFile(m_file).playlist, QByteArrayList{"/m/second.mpg"}, 2000);
        // Nothing was edited in the first copy since its own save, but the file now holds the
        // other's list, so the close writes again.
        QVERIFY(first.close());
        QCOMPARE(readSettingsFile(m_file).playlist, QByteArrayList{"/m/first.mpg"});
        QVERIFY(second.close());
        QCOMPARE(readSettingsFile(m_file).playlist, QByteArrayList{"/m/second.mpg"});
    }

    void maximizedComesBackAsOrdinaryWindow()
    {
        QRect maximized;
        {
            Session program(m_file);
            program.showList();
            program.f1.showMaximized();
            QTRY_VERIFY(program.f1.isMaximized());
            // The size is waited for as well as the state, since it can arrive later and the close
            // is about to save it.
            QTRY_VERIFY(program.f1.frameGeometry().width() > 250);
            maximized = program.f1.frameGeometry();
            QVERIFY(program.close());
        }
        Session again(m_file);
        again.showList();
        QVERIFY(!again.f1.isMaximized());
        // The file has no key for being maximized. The new window is an ordinary one that happens
        // to have the maximized frame.
        QTRY_COMPARE(again.f1.frameGeometry(), maximized);
    }

    void refusedWriteKeepsTheWindowOpen()
    {
        // Root may write anywhere it has modes for; a folder that is a file stops it all the same.
        writeBytes(m_dir.filePath(QStringLiteral("plain")), "x");
        const QString unwritable = m_dir.filePath(QStringLiteral("plain/kavelo.ini"));
        Session program(unwritable);
        program.openOneMovie();

        // The second try shows that a refused close leaves the program able to close again, with
        // the same outcome and one more box.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!program.close());
            QVERIFY(program.f1.isVisible());
        }
        const QString refused = QFileInfo(unwritable).absoluteFilePath() + QStringLiteral(" に書き込めません.");
        QCOMPARE(program.boxes.errors, (QStringList{refused, refused}));
        // A refusal must come before anything is torn down: the movie is still open in the device
        // and the core is not closed. After the successful close below, DeviceID is 0.
        QVERIFY(program.core.player().DeviceID() != 0);
        QVERIFY(!program.core.isClosed());
        QCOMPARE(program.entries(), QByteArrayList{"/m/a.mpg"});

        QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("plain"))));
        QVERIFY(program.close());
        QCOMPARE(program.core.player().DeviceID(), 0);
        QCOMPARE(ProfileFile(unwritable).readText("FILE", "F0"), QByteArray("/m/a.mpg"));
    }

    void sessionEndWritesTheSettings()
    {
        Session program(m_file);
        program.openOneMovie();

        endSession();
        QCOMPARE(ProfileFile(m_file).readText("FILE", "F0"), QByteArray("/m/a.mpg"));
        // Nothing else of the close happens.
        QVERIFY(program.f1.isVisible());
        QVERIFY(program.core.player().DeviceID() != 0);
        QVERIFY(!program.core.isClosed());

        QVERIFY(program.close());
        QFile::remove(m_file);
        // After a close the program has nothing more to save. The file is removed first, so a
        // write at this point would bring it back.
        endSession();
        QVERIFY(!QFile::exists(m_file));
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // The session may end while a box of the start is up: the file keeps the
    // places the list window was given, not the defaults.
    void sessionEndDuringAStartBoxKeepsThePlaces()
    {
        const QByteArray system = "[SYSTEM]\nX=123\nY=45\nWidth=321\nHeight=234\nX2=67\nY2=89\nNext=1\nRep=0\nSnd=1\nDisp=1\n";
        // The second entry has a type the list refuses, which brings up a message box in the
        // middle of the start.
        const QByteArray saved = system + "[FILE]\nNum=2\nF0=/m/a.mpg\nF1=/m/x.txt\n";
        writeBytes(m_file, saved);
        // Puts itself in place of the current boxes and ends the session from inside message(),
        // while the program is still being constructed. Errors and messages are kept for the
        // checks afterwards.
        struct EndingBoxes final : ModalBoxes {
            EndingBoxes() : previous(setModalBoxes(this)) {}
            ~EndingBoxes() override { setModalBoxes(previous); }
            void error(const QString& text) override { errors << text; }
            void message(const QString& text) override
            {
                messages << text;
                endSession();
            }
            std::optional<QByteArray> openFile(QWidget*, const QString&, const QByteArray&) override { return {}; }
            // The boxes in use before, put back by the destructor; they are not owned here.
            ModalBoxes* previous;
            QStringList errors, messages;
        } boxes;

        // The boxes above must already be installed, because the message appears while this
        // constructor runs.
        Program program(std::make_unique<ScriptedBackend>(), SettingsFiles::single(m_file));
        QCOMPARE(boxes.messages, QStringList{QStringLiteral("x.txtはMPG,AVIではありません。")});
        QVERIFY(boxes.errors.isEmpty());
        // F1 stays: the write leaves every line it does not name as it is.
        QCOMPARE(readBytes(m_file), system + "[FILE]\nNum=1\nF0=/m/a.mpg\nF1=/m/x.txt\n");
    }

    // Where an installed program at bin/kavelo keeps its settings, as an ordinary
    // user runs it: beside itself where the user may write, else in the
    // user's own file, which starts from the one beside the executable.
    void settingsLocation_data()
    {
        QTest::addColumn<bool>("folderWritable");
        // "" for no file beside the executable, else "writable" or "read-only".
        QTest::addColumn<QString>("fileBeside");
        QTest::addColumn<bool>("userFile");
        // The value of XDG_CONFIG_HOME, "<home>" standing for the user's home; null for unset.
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("userFolder");
        // "beside", "user" or "" for the defaults.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("written");

        // Replaced by the real folder in the test, as the user's home is a temporary one made for
        // each row.
        const QString xdg = QStringLiteral("<home>/xdg");
        QTest::newRow("folder writable, no file: the file beside is made")
            << true << "" << false << xdg << "xdg" << "" << "beside";
        QTest::newRow("folder and file writable")
            << true << "writable" << false << xdg << "xdg" << "beside" << "beside";
        QTest::newRow("file writable in a read-only folder")
            << false << "writable" << false << xdg << "xdg" << "beside" << "beside";
        QTest::newRow("neither, no file beside, no user file")
            << false << "" << false << xdg << "xdg" << "" << "user";
        QTest::newRow("neither, no user file: the file beside is the starting point")
            << false << "read-only" << false << xdg << "xdg" << "beside" << "user";
        QTest::newRow("neither, user file present")
            << false << "" << true << xdg << "xdg" << "user" << "user";
        QTest::newRow("user file present while a read-only file beside exists")
            << false << "read-only" << true << xdg << "xdg" << "user" << "user";
        QTest::newRow("file beside writable: a user file is left alone")
            << true << "writable" << true << xdg << "xdg" << "beside" << "beside";
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
            << false << "read-only" << false << QString() << ".config" << "beside" << "user";
        QTest::newRow("XDG_CONFIG_HOME empty: ~/.config")
            << false << "" << true << "" << ".config" << "user" << "user";
        // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask, and the
        // result is the same as with the variable unset.
        QTest::newRow("XDG_CONFIG_HOME relative: ~/.config")
            << false << "" << false << "xdg" << ".config" << "" << "user";
    }
    // Builds an installation and a home for one row, runs the program there without root's rights,
    // and then checks which file took the added entry and that the other one did not change.
    void settingsLocation()
    {
        QFETCH(bool, folderWritable);
        QFETCH(QString, fileBeside);
        QFETCH(bool, userFile);
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, userFolder);
        QFETCH(QString, read);
        QFETCH(QString, written);

        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString home = root.filePath(QStringLiteral("home"));
        const QString beside = bin + QStringLiteral("/kavelo.ini");
        const QString user = home + u'/' + userFolder + QStringLiteral("/kavelo/kavelo.ini");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(home));
        if (!fileBeside.isEmpty())
            writeBytes(beside, "[FILE]\nNum=1\nF0=/m/beside.mpg\n");
        if (userFile) {
            QVERIFY(QDir().mkpath(QFileInfo(user).path()));
            writeBytes(user, "[FILE]\nNum=1\nF0=/m/user.mpg\n");
        }
        // Modes, not owners, say what the user may write: every user but root obeys them.
        const auto setMode = [](const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
        // QTemporaryDir makes its folder for the owner alone. Without this the switched user could
        // not reach bin or home below it.
        setMode(root.path(), 0755);
        setMode(bin, folderWritable ? 0777 : 0555);
        // Where the row has no file beside the executable this fails, and the result is not looked
        // at.
        setMode(beside, fileBeside == u"writable" ? 0666 : 0444);
        setMode(home, 0777);
        if (userFile) {
            // mkpath made two levels for the user's file, the configuration folder and kavelo in
            // it, and both belong to whoever runs the tests. They are opened up so that the
            // switched user can write there.
            setMode(QFileInfo(QFileInfo(user).path()).path(), 0777);
            setMode(QFileInfo(user).path(), 0777);
            setMode(user, 0666);
        }
        const QByteArray besideBefore = readBytes(beside);
        const QByteArray userBefore = readBytes(user);

        {
            const EnvironmentValue homeValue("HOME", QFile::encodeName(home));
            const EnvironmentValue xdgValue("XDG_CONFIG_HOME", xdgConfigHome.isNull() ? QByteArray()
                                                            : QFile::encodeName(QString(xdgConfigHome).replace(QStringLiteral("<home>"), home)));
            // Declared after the variables and before the program. Objects go in reverse order, so
            // the program ends while still an ordinary user, then the user is restored, then the
            // environment.
            const OrdinaryUser ordinary;
            // No executable is made at this path: its folder is what decides where the settings
            // lie.
            Session program(settingsFilesFor(bin + QStringLiteral("/kavelo")));
            // Each file names its own origin: a row that reads "beside" must list /m/beside.mpg,
            // and one that reads "user" /m/user.mpg.
            const QByteArrayList readEntries = read.isEmpty() ? QByteArrayList() : QByteArrayList{"/m/" + read.toLatin1() + ".mpg"};
            QCOMPARE(program.entries(), readEntries);
            program.f1.AddFile("/m/added.mpg");
            QVERIFY(program.close());
            QCOMPARE(program.boxes.errors, QStringList());
        }
        ::chmod(QFile::encodeName(bin).constData(), 0755);

        const QString writtenFile = written == u"beside" ? beside : user;
        const ProfileFile saved(writtenFile);
        // The added entry follows what was read: F1 after one entry, F0 when the start had none.
        // For a row that reads beside and writes user, F1 shows that the user's file began from
        // the other one's list.
        QCOMPARE(saved.readText("FILE", "F" + QByteArray::number(read.isEmpty() ? 0 : 1)), QByteArray("/m/added.mpg"));
        // The other file is as it was, or still missing.
        if (written == u"beside")
            QCOMPARE(readBytes(user), userBefore);
        else
            QCOMPARE(readBytes(beside), besideBefore);
        // Folders made for the user's file are the user's alone.
        if (written == u"user" && !userFile)
            QCOMPARE(modeOf(QFileInfo(user).path()), 0700);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
