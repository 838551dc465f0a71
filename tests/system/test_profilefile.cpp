// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "system/Errors.h"
#include "system/ProfileFile.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kavelo;

using OptionalBytes = std::optional<QByteArray>;
// Checks the reading and writing of INI files as bytes: which line a key is read from, how values
// become numbers and flags, and what a save leaves of the text it was not asked to change. A
// ProfileFile reads its file when made, gathers writes in memory and puts them on disk in save(),
// so the tests make a file, write keys, save and compare the bytes. Two helper classes make the
// system refuse writes for as long as they live. The type declared here lets the tables hold a
// value that may be missing.
Q_DECLARE_METATYPE(OptionalBytes)

namespace {

// "日本語" in UTF-8 and in Shift-JIS, whose second bytes include "\\" and "]".
const QByteArray utf8Japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
// The bytes 0x5C and 0x5D stand here as second halves of characters. A value holding them must
// come back whole, with neither byte taken for a sign of the file's syntax.
const QByteArray sjisJapanese = "\x93\xFA\x96\x7B\x8C\xEA\x95\x5C\x83\x5D";

// Sets the largest file this process may write, like a disk that is nearly full.
class FileSizeLimit {
public:
    // Lowers the soft limit and keeps the hard one as it was, since a process without privileges
    // could not raise that again. Past the limit the system sends SIGXFSZ, which would end the
    // process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Ignored before the limit is set: a write that is too long then fails with an error the
        // program can handle.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal's handler does, so the low limit and a deadly signal
    // are never in force together.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// The folder's files may be written, but no file may be made in it; as root,
// whom file modes do not stop, by acting as another user meanwhile.
class FolderClosed {
public:
    // Takes write permission from the folder and gives it to everyone on the file. Both modes are
    // set before the user changes, while the process still has the right to set them. The file
    // must exist already.
    FolderClosed(const QString& folder, const QString& file) : m_folder(QFile::encodeName(folder))
    {
        ::chmod(m_folder.constData(), 0555);
        ::chmod(QFile::encodeName(file).constData(), 0666);
        // The group changes first, because after giving up root's user id the process could no
        // longer change it. These are the effective ids, so the real ones stay root's and the way
        // back is open.
        if (::geteuid() == 0 && ::setegid(nobody) == 0)
            m_user = ::seteuid(nobody) == 0;
    }
    ~FolderClosed()
    {
        // The reverse order: user 0 first, whose rights are needed to set the group back and to
        // open the folder again. Nothing is set back here when the user was not changed.
        if (m_user) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
        ::chmod(m_folder.constData(), 0755);
    }

private:
    // Serves as the number of the user and of the group alike.
    static constexpr uid_t nobody = 65534;
    QByteArray m_folder;
    bool m_user = false;
};

} // namespace

// One temporary folder serves all the tests and rows, so files outlive the row that made them.
// Tests therefore use file names of their own and write the file afresh, or remove it where it
// must not exist at the start.
class TestProfileFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<OptionalBytes>("expected");
        // No value at all, for a key that is not there. It differs from OptionalBytes(""), which
        // is a key that is there with nothing after its equals sign.
        const OptionalBytes missing;

        QTest::newRow("plain") << QByteArray("[SYSTEM]\nX=5\n") << QByteArray("SYSTEM") << QByteArray("X") << OptionalBytes("5");
        QTest::newRow("case of section and key") << QByteArray("[system]\nwidth=5\n") << QByteArray("SYSTEM") << QByteArray("Width") << OptionalBytes("5");
        // Blanks and tabs go around the section's name, the key and the value alike, inside the
        // brackets too.
        QTest::newRow("blanks around names and value") << QByteArray("  [ SYSTEM ]  \n \t X \t=  5 \t\n") << QByteArray("SYSTEM") << QByteArray("X") << OptionalBytes("5");
        QTest::newRow("blanks inside value kept") << QByteArray("[S]\nK= a  b \n") << QByteArray("S") << QByteArray("K") << OptionalBytes("a  b");
        // Blanks are stripped outside the quotes, not inside them, so quotes are the way to keep
        // blanks at a value's ends.
        QTest::newRow("double quotes dropped") << QByteArray("[S]\nK=\" a b \"\n") << QByteArray("S") << QByteArray("K") << OptionalBytes(" a b ");
        QTest::newRow("single quotes dropped") << QByteArray("[S]\nK= 'q' \n") << QByteArray("S") << QByteArray("K") << OptionalBytes("q");
        QTest::newRow("only one pair dropped") << QByteArray("[S]\nK=\"\"q\"\"\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("\"q\"");
        QTest::newRow("unmatched quotes kept") << QByteArray("[S]\nK=\"q'\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("\"q'");
        // A pair takes two characters: a single quote mark is not its own partner and stays.
        QTest::newRow("lone quote kept") << QByteArray("[S]\nK=\"\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("\"");
        QTest::newRow("empty value is present") << QByteArray("[S]\nK=\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("");
        QTest::newRow("equals inside value") << QByteArray("[S]\nK=a=b\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("a=b");
        QTest::newRow("comment line") << QByteArray("[S]\n;K=1\n  ; K=2\n") << QByteArray("S") << QByteArray("K") << missing;
        QTest::newRow("comment before key") << QByteArray("[S]\n;K=1\nK=2\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("2");
        QTest::newRow("line without equals") << QByteArray("[S]\nK\n") << QByteArray("S") << QByteArray("K") << missing;
        // Keys match whatever their case, so k is the same key as K and the earlier line counts.
        QTest::newRow("first key wins") << QByteArray("[S]\nK=1\nk=2\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("1");
        // [s] is the same name as [S], but sections are not joined: the search ends with the first
        // one, and C in the later one is not found.
        QTest::newRow("first section wins") << QByteArray("[S]\nA=1\n[T]\nB=2\n[s]\nA=3\nC=4\n") << QByteArray("S") << QByteArray("C") << missing;
        QTest::newRow("key in other section") << QByteArray("[S]\nA=1\n[T]\nB=2\n") << QByteArray("S") << QByteArray("B") << missing;
        QTest::newRow("key before any section") << QByteArray("K=1\n[S]\n") << QByteArray("S") << QByteArray("K") << missing;
        QTest::newRow("missing section") << QByteArray("[S]\nK=1\n") << QByteArray("FILE") << QByteArray("K") << missing;
        QTest::newRow("CRLF") << QByteArray("[S]\r\nK=1\r\nL=2\r\n") << QByteArray("S") << QByteArray("K") << OptionalBytes("1");
        QTest::newRow("no ending on last line") << QByteArray("[S]\r\nK=last") << QByteArray("S") << QByteArray("K") << OptionalBytes("last");
        QTest::newRow("UTF-8 value") << "[FILE]\nF0=/m/" + utf8Japanese + ".mpg\n" << QByteArray("FILE") << QByteArray("F0") << OptionalBytes("/m/" + utf8Japanese + ".mpg");
        QTest::newRow("Shift-JIS value") << "[FILE]\nF0=C:\\" + sjisJapanese + "\\a.AVI\n" << QByteArray("FILE") << QByteArray("F0") << OptionalBytes("C:\\" + sjisJapanese + "\\a.AVI");
        QTest::newRow("empty file") << QByteArray() << QByteArray("S") << QByteArray("K") << missing;
    }
    // Reads the key both ways. readText() gives its fallback for a missing key alone; a key that
    // is present and empty gives the empty value, not "fallback".
    void reading()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(OptionalBytes, expected);
        writeBytes(path("read.ini"), text);
        const ProfileFile ini(path("read.ini"));
        QCOMPARE(ini.value(section, key), expected);
        QCOMPARE(ini.readText(section, key, "fallback"), expected.value_or("fallback"));
    }

    // Key lines as the reader walks them: in file order, a name that stands twice twice.
    void everyKeyOfASection_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("keys");
        QTest::newRow("file order") << QByteArray("[S]\nB=2\nA=1\n") << QByteArrayList{"B=2", "A=1"};
        // The walk gives both k and K, although a lookup by name would stop at the first of them.
        QTest::newRow("a name twice") << QByteArray("[S]\nk=1\nL=2\nK=3\n") << QByteArrayList{"k=1", "L=2", "K=3"};
        // Keys come in the file's own spelling and values as a lookup gives them, without the
        // outer blanks and the quotes: K gives " v ". A key with nothing after the equals sign is
        // still walked.
        QTest::newRow("blanks, quotes, comments, lines without equals")
            << QByteArray("[ s ]\n  K = \" v \" \n;C=1\nplain\n\nE=\n") << QByteArrayList{"K= v ", "E="};
        QTest::newRow("only the first section of the name")
            << QByteArray("[S]\nA=1\n[T]\nB=2\n[S]\nC=3\n") << QByteArrayList{"A=1"};
        QTest::newRow("missing section") << QByteArray("A=1\n[T]\nB=2\n") << QByteArrayList{};
    }
    void everyKeyOfASection()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, keys);
        writeBytes(path("keys.ini"), text);
        const ProfileFile ini(path("keys.ini"));
        QByteArrayList seen;
        ini.forEachKey("S", [&](QByteArrayView key, QByteArray value) { seen << key.toByteArray() + '=' + value; });
        QCOMPARE(seen, keys);
    }

    // The walk shows writes that have not been saved. Writing "b" changes the value of B and
    // leaves the name as the file spells it; New joins the end of the section, and writing NEW
    // changes that same entry, so three keys are seen and not five.
    void everyKeyAfterWrites()
    {
        writeBytes(path("written.ini"), "[S]\nA=1\n;note\nB=2\n\n[T]\n");
        ProfileFile ini(path("written.ini"));
        ini.writeText("S", "b", "changed");
        ini.writeText("S", "New", "n");
        ini.writeText("s", "NEW", "again");
        QByteArrayList seen;
        ini.forEachKey("s", [&](QByteArrayView key, QByteArray value) { seen << key.toByteArray() + '=' + value; });
        QCOMPARE(seen, (QByteArrayList{"A=1", "B=changed", "New=again"}));
    }

    // A close that changes nothing does not write: the file stays the same
    // file, untouched. One changed value replaces it.
    void unchangedFileIsLeftAlone()
    {
        const QString name = path("same.ini");
        // Text that a careless rewrite would change: CRLF endings, a quoted value, and a last line
        // without an ending.
        const QByteArray text = "[SYSTEM]\r\nX=5\r\n[FILE]\r\nNum=2\r\nF0=\" /m/a b.mpg \"\r\nF1=/m/c.mpg";
        writeBytes(name, text);
        // A day back, so that any write during the test shows in the file's time, however coarse
        // the file system's clock is.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
        {
            // The block closes the file before the ProfileFile is made.
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // A file put in the place of the old one has another inode. A write into the same file
        // would leave the inode alone and show in the time, so both are compared below.
        const auto inode = [&] {
            struct stat status{};
            ::stat(QFile::encodeName(name).constData(), &status);
            return status.st_ino;
        };
        const auto before = inode();

        ProfileFile ini(name);
        ini.writeInteger("SYSTEM", "X", 5);
        // The same key in other letters still finds the line Num=2, whose value is equal already.
        ini.writeInteger("file", "NUM", 2);
        // The value without its quotes: what counts is the value the line stands for, and the
        // quotes in the file stay.
        ini.writeText("FILE", "F0", " /m/a b.mpg ");
        ini.writeText("FILE", "F1", "/m/c.mpg");
        ini.save();
        QCOMPARE(inode(), before);
        QCOMPARE(QFileInfo(name).lastModified(), old);
        QCOMPARE(readBytes(name), text);

        // The same object goes on after a save. The changed line is the file's last, and it still
        // has no ending afterwards.
        ini.writeText("FILE", "F1", "/m/d.mpg");
        ini.save();
        QCOMPARE(readBytes(name), QByteArray(text).replace("c.mpg", "d.mpg"));
    }

    // Writing keys in order gives the file that writing each key does; a
    // section that holds them already is not written at all.
    void writeKeysAsEachKeyWould_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("written");
        // The lines as writing them would make them. The value of F1 begins and ends with a blank,
        // so it stands in quotes.
        const QByteArray held = "[FILE]\nNum=2\nF0=/m/a.mpg\nF1=\" /m/b.mpg \"\n";
        QTest::newRow("held as written") << held << false;
        QTest::newRow("held, with CRLF") << QByteArray(held).replace("\n", "\r\n") << false;
        // Keys that are not in the list do not count as a difference: F2 and Note stay and cause
        // no write.
        QTest::newRow("held, keys from an older list after") << held + "F2=/m/old.mpg\nNote=x\n" << false;
        QTest::newRow("held, in another section's company") << "[SYSTEM]\nX=1\n" + held + "[Mine]\nK=v\n" << false;
        QTest::newRow("held in another order") << QByteArray("[FILE]\nF1=\" /m/b.mpg \"\nNum=2\nF0=/m/a.mpg\n") << false;
        QTest::newRow("held in keys of another case") << QByteArray("[file]\nnum=2\nf0=/m/a.mpg\nf1=\" /m/b.mpg \"\n") << false;
        QTest::newRow("held, last line without an ending") << held.chopped(1) << false;
        QTest::newRow("a value differs") << QByteArray(held).replace("a.mpg", "x.mpg") << true;
        // Without quotes the blanks around /m/b.mpg do not belong to the value, so it reads as
        // another one and has to be written.
        QTest::newRow("a value unquoted") << QByteArray(held).replace("\" /m/b.mpg \"", " /m/b.mpg ") << true;
        // The value reads the same, yet a write is expected. A written value stands directly after
        // the equals sign, as "  x =7" shows in updateKeepsWhatItDoesNotWrite(), so "F0 =
        // /m/a.mpg" does not stay as it was.
        QTest::newRow("blanks around a name") << QByteArray(held).replace("F0=", "F0 = ") << true;
        QTest::newRow("a key missing") << QByteArray("[FILE]\nNum=2\nF0=/m/a.mpg\n") << true;
        // The later [FILE] holds just what is to be written, but lookups use the first, where Num
        // is 1 and the other two keys are missing.
        QTest::newRow("the section twice: the first one counts") << "[FILE]\nNum=1\n[SYSTEM]\nX=1\n" + held << true;
        QTest::newRow("no such section") << QByteArray("[SYSTEM]\nX=1\n") << true;
        QTest::newRow("an empty file") << QByteArray("") << true;
    }
    // Runs the same keys through writeText() one at a time and through writeKeys() at once, on two
    // files with the same text. The first result is the measure for the second, so the table needs
    // no expected text.
    void writeKeysAsEachKeyWould()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, written);
        const QList<ProfileFile::KeyValue> keys{{"Num", "2"}, {"F0", "/m/a.mpg"}, {"F1", " /m/b.mpg "}};
        const QString eachKey = path("each.ini");
        writeBytes(eachKey, text);
        ProfileFile each(eachKey);
        for (const ProfileFile::KeyValue& key : keys)
            each.writeText("FILE", key.key, key.value);
        each.save();

        const QString inOrder = path("order.ini");
        writeBytes(inOrder, text);
        // Tells whether save() put a new file in place. This works because a save in a folder open
        // to writing replaces the file and does not write into it.
        const auto inode = [&] {
            struct stat status{};
            ::stat(QFile::encodeName(inOrder).constData(), &status);
            return status.st_ino;
        };
        const auto before = inode();
        ProfileFile ini(inOrder);
        ini.writeKeys("FILE", keys);
        ini.save();
        QCOMPARE(readBytes(inOrder), readBytes(eachKey));
        QCOMPARE(inode() != before, written);
    }

    void writeKeysRefusesWhatWriteTextRefuses()
    {
        const QString name = path("refused.ini");
        // The value "2\nF0=a" set after "Num=" would spell exactly the two lines that stand here.
        // Comparing the text before checking the values would take them for held already and
        // refuse nothing.
        const QByteArray text = "[FILE]\nNum=2\nF0=a\nF1=b\n";
        writeBytes(name, text);
        ProfileFile ini(name);
        // The file's own lines spell these keys out, line breaks and all.
        QVERIFY_THROWS_EXCEPTION(Exception, ini.writeKeys("FILE", {{"Num", "2\nF0=a"}, {"F1", "b"}}));
        // A refused call leaves nothing behind that a later save would write.
        ini.save();
        QCOMPARE(readBytes(name), text);
    }

    void missingFileReadsNothing()
    {
        // A file that does not exist is no error when read: the object is made as for an empty
        // file and lookups give their defaults, which for readText() is an empty value when none
        // is named.
        const ProfileFile ini(path("absent.ini"));
        QCOMPARE(ini.readInteger("SYSTEM", "X", 50), 50);
        QCOMPARE(ini.readText("FILE", "F0"), QByteArray());
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        // Must be the number integers() passes as the default; no row has it as its text, so 77
        // always means that the text was not taken.
        const int fallback = 77;
        QTest::newRow("minus one") << QByteArray("-1") << -1;
        QTest::newRow("two") << QByteArray("2") << 2;
        QTest::newRow("plus sign") << QByteArray("+7") << 7;
        QTest::newRow("leading zeros") << QByteArray("007") << 7;
        QTest::newRow("blanks around") << QByteArray("  12 ") << 12;
        // The quotes are gone before the number is read, as for any other value.
        QTest::newRow("quoted") << QByteArray("\"12\"") << 12;
        QTest::newRow("0x20") << QByteArray("0x20") << 32;
        QTest::newRow("0X upper") << QByteArray("0XfF") << 255;
        QTest::newRow("$1F") << QByteArray("$1F") << 31;
        // Hexadecimal fills the 32 bits as they are, so eight F digits are -1. Decimal has to fit
        // the signed range: 2147483648 gives the default, though $80000000 would have the same
        // bits.
        QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << -1;
        QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
        // Written as a long long and then narrowed, because 2147483648 without its minus sign does
        // not fit an int.
        QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL);
        QTest::newRow("abc") << QByteArray("abc") << fallback;
        QTest::newRow("word") << QByteArray("yes") << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("trailing characters") << QByteArray("12px") << fallback;
        QTest::newRow("blank inside") << QByteArray("1 2") << fallback;
        QTest::newRow("sign alone") << QByteArray("-") << fallback;
        QTest::newRow("above int max") << QByteArray("2147483648") << fallback;
        QTest::newRow("below int min") << QByteArray("-2147483649") << fallback;
        QTest::newRow("far out of range") << QByteArray("99999999999999999999") << fallback;
        QTest::newRow("0x alone") << QByteArray("0x") << fallback;
        QTest::newRow("$ alone") << QByteArray("$") << fallback;
        // Nine digits need 33 bits. The default is given; the value is not cut down to 0.
        QTest::newRow("hex above 32 bits") << QByteArray("$100000000") << fallback;
        // After the prefix there may be digits only. Number parsers that take a prefix themselves
        // would let the second 0x through.
        QTest::newRow("hex twice") << QByteArray("0x0x1") << fallback;
        QTest::newRow("signed hex") << QByteArray("$-1") << fallback;
        // A sign goes with decimal numbers alone, before the prefix as little as after it.
        QTest::newRow("minus before 0x") << QByteArray("-0x20") << fallback;
        QTest::newRow("hex digit in decimal") << QByteArray("1F") << fallback;
        QTest::newRow("bad hex digit") << QByteArray("0x1G") << fallback;
    }
    void integers()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        writeBytes(path("int.ini"), "[SYSTEM]\nX=" + text + "\n");
        const ProfileFile ini(path("int.ini"));
        QCOMPARE(ini.readInteger("SYSTEM", "X", 77), expected);
        // A key that is absent gives the default just as an unreadable number does.
        QCOMPARE(ini.readInteger("SYSTEM", "missing", 77), 77);
    }

    void flags_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        QTest::newRow("2 is true") << QByteArray("2") << false << true;
        QTest::newRow("-1 is true") << QByteArray("-1") << false << true;
        QTest::newRow("0 is false") << QByteArray("0") << true << false;
        // The same word with both defaults, this row and the next, shows that the answer comes
        // from the default and not from the text.
        QTest::newRow("word gives default false") << QByteArray("never") << false << false;
        QTest::newRow("word gives default true") << QByteArray("never") << true << true;
        QTest::newRow("empty gives default") << QByteArray("") << true << true;
    }
    void flags()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        writeBytes(path("flag.ini"), "[SYSTEM]\nDisp=" + text + "\n");
        const ProfileFile ini(path("flag.ini"));
        QCOMPARE(ini.readBool("SYSTEM", "Disp", fallback), expected);
    }

    void newFileTakesWriteOrder()
    {
        const QString name = path("new.ini");
        // A new file is wanted, so one left in the shared folder would spoil the result.
        QFile::remove(name);
        ProfileFile ini(name);
        ini.writeInteger("SYSTEM", "X", -5);
        ini.writeInteger("SYSTEM", "Y", 0);
        ini.writeBool("SYSTEM", "Next", true);
        ini.writeBool("SYSTEM", "Disp", false);
        ini.writeInteger("FILE", "Num", 2);
        ini.writeText("FILE", "F0", "/a/b.mpg");
        ini.writeText("FILE", "F1", "/a/c.avi");
        // Writes stay in memory; no file appears before save().
        QVERIFY(!QFile::exists(name));
        ini.save();
        // Sections and keys stand in the order of their first write. A new file gets LF endings,
        // and flags are written as 1 and 0.
        QCOMPARE(readBytes(name), QByteArray("[SYSTEM]\nX=-5\nY=0\nNext=1\nDisp=0\n"
                                             "[FILE]\nNum=2\nF0=/a/b.mpg\nF1=/a/c.avi\n"));
    }

    void updateKeepsWhatItDoesNotWrite()
    {
        const QString name = path("update.ini");
        // Hand-made text with the things an update has to respect: comments, a foreign section,
        // odd blanks, a key that stands twice, blank lines between sections and a last line
        // without an ending.
        writeBytes(name, "; written by hand\r\n"
                         "[Other]\r\n"
                         "Colour = blue\r\n"
                         "\r\n"
                         "[system]\r\n"
                         "  x = 1\r\n"
                         "Unknown=keep\r\n"
                         "x=second\r\n"
                         "; trailing comment\r\n"
                         "\r\n"
                         "\r\n"
                         "[FILE]\r\n"
                         "Num=5\r\n"
                         "F0=old0\r\n"
                         "F1=old1\r\n"
                         "F2=old2\r\n"
                         "F3=old3\r\n"
                         "F4=old4");
        ProfileFile ini(name);
        ini.writeInteger("SYSTEM", "X", 7);
        ini.writeInteger("SYSTEM", "Y", 8);
        // Num falls to 2 while F2 to F4 stay in the file: keys that are not written are not
        // removed.
        ini.writeInteger("FILE", "Num", 2);
        ini.writeText("FILE", "F0", "new0");
        ini.writeText("FILE", "F1", "new1");
        ini.writeText("Extra", "K", "v");
        ini.save();
        // "  x = 1" keeps its start up to the equals sign and becomes "  x =7"; the second x is
        // left alone. Y goes after the section's last line that is not blank, so the empty lines
        // still part the sections. New lines take the file's CRLF, and F4 gets an ending because
        // [Extra] follows it.
        QCOMPARE(readBytes(name), QByteArray("; written by hand\r\n"
                                             "[Other]\r\n"
                                             "Colour = blue\r\n"
                                             "\r\n"
                                             "[system]\r\n"
                                             "  x =7\r\n"
                                             "Unknown=keep\r\n"
                                             "x=second\r\n"
                                             "; trailing comment\r\n"
                                             "Y=8\r\n"
                                             "\r\n"
                                             "\r\n"
                                             "[FILE]\r\n"
                                             "Num=2\r\n"
                                             "F0=new0\r\n"
                                             "F1=new1\r\n"
                                             "F2=old2\r\n"
                                             "F3=old3\r\n"
                                             "F4=old4\r\n"
                                             "[Extra]\r\n"
                                             "K=v\r\n"));
        // Read afresh from the disk, so it is the saved text that answers and not what the first
        // object holds.
        const ProfileFile again(name);
        QCOMPARE(again.readInteger("SYSTEM", "X", 0), 7);
        QCOMPARE(again.readText("FILE", "F4"), QByteArray("old4"));
    }

    // Sections nothing is written to go back as they were read, the last one without its ending too.
    void untouchedSectionsStayByteForByte()
    {
        const QString name = path("untouched.ini");
        writeBytes(name, "[Window]\r\n"
                         "Theme = dark\r\n"
                         "\r\n"
                         "[SYSTEM]\r\n"
                         "X=1\r\n"
                         "[system]\r\n"
                         "X=second\r\n"
                         "[FILE]\r\n"
                         "Num = 2\r\n"
                         "F0 = \"a\"\r\n"
                         "F1=old");
        ProfileFile ini(name);
        // Goes to the first [SYSTEM]; the [system] further down has the same name to a lookup but
        // counts as untouched.
        ini.writeInteger("SYSTEM", "X", 7);
        ini.writeText("Extra", "K", "v");
        ini.save();
        // F1=old gains an ending here because [Extra] has to begin on a line of its own. The loose
        // spacing and the quotes of the [FILE] section stay.
        QCOMPARE(readBytes(name), QByteArray("[Window]\r\n"
                                             "Theme = dark\r\n"
                                             "\r\n"
                                             "[SYSTEM]\r\n"
                                             "X=7\r\n"
                                             "[system]\r\n"
                                             "X=second\r\n"
                                             "[FILE]\r\n"
                                             "Num = 2\r\n"
                                             "F0 = \"a\"\r\n"
                                             "F1=old\r\n"
                                             "[Extra]\r\n"
                                             "K=v\r\n"));
    }

    void valuesComeBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("UTF-8 Japanese") << "/home/u/" + utf8Japanese + "/clip.MPG";
        QTest::newRow("Shift-JIS Japanese") << "C:\\" + sjisJapanese + "\\clip.AVI";
        QTest::newRow("not UTF-8") << QByteArray("/m/\xFF\xFE.mpg");
        // Reading strips blanks at the ends, so such a value has to be written in quotes to
        // survive.
        QTest::newRow("leading blank") << QByteArray(" /m/a.mpg");
        QTest::newRow("trailing blank") << QByteArray("/m/a.mpg ");
        QTest::newRow("tab") << QByteArray("\t");
        // The quotes belong to the value. Reading drops one pair, so writing has to put another
        // around them.
        QTest::newRow("quoted") << QByteArray("\"/m/a.mpg\"");
        QTest::newRow("single quoted") << QByteArray("'a'");
        QTest::newRow("quote at one end") << QByteArray("\"a");
        // Its line begins with "F0=", so the brackets do not open a section. The two rows after
        // this one look like syntax in the same way and are plain text there.
        QTest::newRow("looks like a section") << QByteArray("[FILE]");
        QTest::newRow("looks like a key") << QByteArray("Num=9");
        QTest::newRow("semicolon") << QByteArray(";a");
    }
    void valuesComeBackByteForByte()
    {
        QFETCH(QByteArray, value);
        const QString name = path("bytes.ini");
        QFile::remove(name);
        ProfileFile ini(name);
        ini.writeText("FILE", "F0", value);
        // A second key after the value shows that the value ended where it should and took no part
        // of the next line.
        ini.writeText("FILE", "F1", "next");
        ini.save();
        const ProfileFile again(name);
        QCOMPARE(again.value("FILE", "F0"), OptionalBytes(value));
        QCOMPARE(again.value("FILE", "F1"), OptionalBytes("next"));
        // Num was never written. It would turn up if the value "Num=9" were ever taken for a line
        // of its own.
        QCOMPARE(again.value("FILE", "Num"), OptionalBytes());
    }

    void namesAndValuesCannotAddLines_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        // Written as it stands, this would end the line after F0=a and open a section on the next.
        QTest::newRow("LF in value") << QByteArray("FILE") << QByteArray("F0") << QByteArray("a\n[SYSTEM]");
        QTest::newRow("CR in value") << QByteArray("FILE") << QByteArray("F0") << QByteArray("a\rNum=9");
        QTest::newRow("line in key") << QByteArray("FILE") << QByteArray("F0\nNum") << QByteArray("1");
        // The line would be "Num=9=1", which reads back as the key Num with the value "9=1", not
        // as the key that was given.
        QTest::newRow("equals in key") << QByteArray("FILE") << QByteArray("Num=9") << QByteArray("1");
        QTest::newRow("key opening a section") << QByteArray("FILE") << QByteArray("[X]") << QByteArray("1");
        // The bracket would close the section's name early, and the rest would fall on a line
        // below it.
        QTest::newRow("bracket in section") << QByteArray("FILE]\nNum=9") << QByteArray("K") << QByteArray("1");
    }
    void namesAndValuesCannotAddLines()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QString name = path("lines.ini");
        writeBytes(name, "[FILE]\nNum=1\nF0=a\n");
        ProfileFile ini(name);
        try {
            ini.writeText(section, key, value);
            // QFAIL leaves the test function, so the checks after the try block run only when the
            // write was refused.
            QFAIL("the write was taken");
        } catch (const Exception& failure) {
            // The same message as for a save the system refuses: the file's absolute path and then
            // the fixed text.
            QCOMPARE(failure.message(), QFileInfo(name).absoluteFilePath() + QStringLiteral(" に書き込めません"));
        }
        // The refused write must leave nothing pending, so this save finds the file as it should
        // be.
        ini.save();
        QCOMPARE(readBytes(name), QByteArray("[FILE]\nNum=1\nF0=a\n"));
    }

    // Tests run as root, whom file modes do not stop: each case is refused by
    // the system for another reason.
    void refusedWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("diskFull");
        // Made while the table is built, before a row runs: a plain file where a path needs a
        // folder, and on the next line a folder where the path needs a file.
        writeBytes(path("plainfile"), "x");
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.ini"));
        QTest::newRow("folder is a file") << path("plainfile/kavelo.ini") << false;
        QTest::newRow("name is a folder") << path("folder.ini") << false;
        QTest::newRow("under /proc") << QStringLiteral("/proc/kavelo-test.ini") << false;
        QTest::newRow("disk full, old file kept") << path("full.ini") << true;
    }
    void refusedWrite()
    {
        QFETCH(QString, name);
        QFETCH(bool, diskFull);
        const QByteArray old = "[SYSTEM]\nX=1\n[FILE]\nNum=1\nF0=/keep/me.mpg\n";
        // Only this case has an old file whose survival can be checked; in the others there is
        // none at that name.
        if (diskFull)
            writeBytes(name, old);

        ProfileFile ini(name);
        ini.writeInteger("SYSTEM", "X", 2);
        ini.writeInteger("FILE", "Num", 2000);
        // Each line takes at least 36 bytes, so the 2000 of them come to more than 72,000, far
        // above the limit of 1024 set below.
        for (int i = 0; i < 2000; ++i)
            ini.writeText("FILE", "F" + QByteArray::number(i), "/some/long/folder/name/movie.mpg");
        try {
            // Lives inside the try block, so it is gone before the handler's checks run: the limit
            // holds for the whole process, and the test's own output could run into it as well.
            std::optional<FileSizeLimit> limit;
            if (diskFull)
                limit.emplace(1024);
            // The writes above were taken in memory without complaint; the refusal comes here,
            // when the disk is touched.
            ini.save();
            QFAIL("the write was taken");
        } catch (const Exception& failure) {
            QCOMPARE(failure.message(), QFileInfo(name).absoluteFilePath() + QStringLiteral(" に書き込めません"));
        }
        if (diskFull) {
            QCOMPARE(readBytes(name), old);
            // The pattern also finds longer names that begin with full.ini, so a half-written
            // helper file left beside it would show.
            QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.ini*")}, QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("full.ini")});
        }
    }

    void writtenInPlaceWhereOnlyTheFileMayBeWritten_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("longer than before") << 2000 << QByteArray("/some/long/folder/name/movie.mpg") << false;
        // Num=1 for Num=40 and /a.mpg for /keep/me.mpg make the text 7 bytes shorter, 690 for 697.
        // Written into the same file, the old last bytes have to be cut off.
        QTest::newRow("shorter than before") << 1 << QByteArray("/a.mpg") << false;
        QTest::newRow("disk full, old file kept") << 2000 << QByteArray("/some/long/folder/name/movie.mpg") << true;
    }
    void writtenInPlaceWhereOnlyTheFileMayBeWritten()
    {
        QFETCH(int, entries);
        QFETCH(QByteArray, value);
        QFETCH(bool, diskFull);
        // The folders must be reachable by the other user.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        // 27 bytes of heading lines and 40 entries, 697 bytes in all, written as the starting text
        // of both folders.
        QByteArray old = "[SYSTEM]\nX=1\n[FILE]\nNum=40\n";
        for (int i = 0; i < 40; ++i)
            old += "F" + QByteArray::number(i) + "=/keep/me.mpg\n";
        // Puts the old text into folder and gives back a ProfileFile with the row's writes made
        // but not saved. The caller decides under which conditions to save it.
        const auto settings = [&](const QString& folder) {
            QDir().mkpath(folder);
            writeBytes(folder + QStringLiteral("/kavelo.ini"), old);
            ProfileFile ini(folder + QStringLiteral("/kavelo.ini"));
            ini.writeInteger("FILE", "Num", entries);
            for (int i = 0; i < entries; ++i)
                ini.writeText("FILE", "F" + QByteArray::number(i), value);
            return ini;
        };
        // What the same writes give where the file is replaced as a whole.
        settings(path(QStringLiteral("open"))).save();
        // The measure for the closed folder: how the text gets to the disk must make no difference
        // to what it is.
        const QByteArray replaced = readBytes(path(QStringLiteral("open/kavelo.ini")));
        // Were the two the same, a save that did nothing would pass the comparison at the end.
        QVERIFY(replaced != old);

        const QString folder = path(QStringLiteral("closed"));
        const ProfileFile ini = settings(folder);
        QString refused;
        {
            // Closes the folder for this block alone. At its end the limit goes first and then the
            // folder is opened again, so the checks below run with the rights the test began with.
            const FolderClosed closed(folder, ini.fileName());
            std::optional<FileSizeLimit> limit;
            // 100 bytes above the old size, so 797: the old text fits under the limit and the new
            // one, with its 2000 entries, does not. What was there can thus still be put back.
            if (diskFull)
                limit.emplace(old.size() + 100);
            try {
                ini.save();
            } catch (const Exception& failure) {
                // Only kept here and compared after the block, where neither the limit nor the
                // other user is in force.
                refused = failure.message();
            }
        }
        // Holds whether the save worked or not: no helper file may stay beside the settings.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kavelo.ini")});
        if (diskFull) {
            QCOMPARE(refused, QFileInfo(ini.fileName()).absoluteFilePath() + QStringLiteral(" に書き込めません"));
            // The file itself was being written to when space ran out, and it still has to end
            // with its old text, byte for byte.
            QCOMPARE(readBytes(ini.fileName()), old);
        } else {
            QCOMPARE(refused, QString());
            QCOMPARE(readBytes(ini.fileName()), replaced);
        }
    }

    // The extension is what follows the last dot of the file's name, and .ini takes its place:
    // kavelo.tar.bin gives kavelo.tar.ini. A dot in a folder, as in v1.2, is not looked at, and a
    // name without a dot has .ini added.
    void settingsName_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("settings");
        QTest::newRow("no extension") << "/usr/bin/kavelo" << "/usr/bin/kavelo.ini";
        QTest::newRow("extension replaced") << "/opt/k/Kavelo.exe" << "/opt/k/Kavelo.ini";
        QTest::newRow("last dot only") << "/opt/k/kavelo.tar.bin" << "/opt/k/kavelo.tar.ini";
        QTest::newRow("dot in folder only") << "/opt/v1.2/kavelo" << "/opt/v1.2/kavelo.ini";
        QTest::newRow("Japanese folder") << QStringLiteral("/home/u/動画/kavelo") << QStringLiteral("/home/u/動画/kavelo.ini");
    }
    void settingsName()
    {
        QFETCH(QString, executable);
        QFETCH(QString, settings);
        // Works on the name alone; none of these programs has to exist.
        QCOMPARE(profileNameFor(executable), settings);
    }
};

QTEST_GUILESS_MAIN(TestProfileFile)
#include "test_profilefile.moc"
