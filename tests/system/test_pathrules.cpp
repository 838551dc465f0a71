// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/PathRules.h"

#include <QtTest>

using namespace kavelo;

namespace {

// Checks the path rules on plain byte strings, with no file system behind them: splitting,
// joining, extensions, upper case and the native form of separators. The tables name a syntax by a
// word, and this function turns it into the PathSyntax handed to the call under test. Many rows
// turn on the byte 0x5C, which is a separator under Windows rules except where it is the second
// half of a Shift-JIS character. The same bytes are therefore tried under more than one code page.
PathSyntax syntaxNamed(const QString& name)
{
    if (name == u"windows-932")
        return PathSyntax::windows(CodePage::shiftJis());
    if (name == u"windows-1252")
        return PathSyntax::windows(CodePage::singleByte());
    // A word that matches neither name above gives the POSIX rules, so a misspelt one in a table
    // would too.
    return PathSyntax::posix();
}

} // namespace

class TestPathRules : public QObject {
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("extension");

        QTest::newRow("absolute") << "posix" << QByteArray("/movies/clip.avi") << QByteArray("/movies/") << QByteArray("clip.avi") << QByteArray(".avi");
        QTest::newRow("relative") << "posix" << QByteArray("movies/clip.avi") << QByteArray("movies/") << QByteArray("clip.avi") << QByteArray(".avi");
        // With no separator there is no folder part; it stays empty and does not become "." or
        // "./".
        QTest::newRow("bare name") << "posix" << QByteArray("clip.avi") << QByteArray() << QByteArray("clip.avi") << QByteArray(".avi");
        QTest::newRow("network") << "posix" << QByteArray("//server/share/films/clip.mpg") << QByteArray("//server/share/films/") << QByteArray("clip.mpg") << QByteArray(".mpg");
        QTest::newRow("root") << "posix" << QByteArray("/clip.avi") << QByteArray("/") << QByteArray("clip.avi") << QByteArray(".avi");
        // The last separator ends the path, so the name and with it the extension are empty.
        QTest::newRow("ends in separator") << "posix" << QByteArray("/movies/") << QByteArray("/movies/") << QByteArray() << QByteArray();
        QTest::newRow("empty") << "posix" << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("backslash and colon are ordinary") << "posix" << QByteArray("/m/C:a\\b.avi") << QByteArray("/m/") << QByteArray("C:a\\b.avi") << QByteArray(".avi");
        // The extension is looked for in the name alone: the dot in dir.avi belongs to the folder,
        // and clip has none.
        QTest::newRow("dot in folder only") << "posix" << QByteArray("/m/dir.avi/clip") << QByteArray("/m/dir.avi/") << QByteArray("clip") << QByteArray();
        QTest::newRow("two dots") << "posix" << QByteArray("/m/clip.avi.txt") << QByteArray("/m/") << QByteArray("clip.avi.txt") << QByteArray(".txt");
        QTest::newRow("trailing dot") << "posix" << QByteArray("/m/clip.") << QByteArray("/m/") << QByteArray("clip.") << QByteArray(".");
        // A dot that opens the name counts like any other, so the whole name is the extension.
        QTest::newRow("dot file") << "posix" << QByteArray("/m/.avi") << QByteArray("/m/") << QByteArray(".avi") << QByteArray(".avi");
        QTest::newRow("utf-8 name") << "posix" << QByteArray("/m/\xe3\x82\xbd.avi") << QByteArray("/m/") << QByteArray("\xe3\x82\xbd.avi") << QByteArray(".avi");

        QTest::newRow("windows drive folder") << "windows-932" << QByteArray("C:\\Movies\\clip.avi") << QByteArray("C:\\Movies\\") << QByteArray("clip.avi") << QByteArray(".avi");
        // The colon after a drive letter ends the folder part as a backslash would, and stays with
        // it.
        QTest::newRow("windows drive relative") << "windows-932" << QByteArray("C:clip.avi") << QByteArray("C:") << QByteArray("clip.avi") << QByteArray(".avi");
        QTest::newRow("windows bare name") << "windows-932" << QByteArray("clip.avi") << QByteArray() << QByteArray("clip.avi") << QByteArray(".avi");
        QTest::newRow("windows network") << "windows-932" << QByteArray("\\\\server\\share\\films\\clip.mpg") << QByteArray("\\\\server\\share\\films\\") << QByteArray("clip.mpg") << QByteArray(".mpg");
        QTest::newRow("windows slash is ordinary") << "windows-932" << QByteArray("C:\\m\\a/b.avi") << QByteArray("C:\\m\\") << QByteArray("a/b.avi") << QByteArray(".avi");
        // "ソ" is 0x83 0x5C: its second byte is a backslash in value only.
        QTest::newRow("932 so before separator and dot") << "windows-932" << QByteArray("C:\\a\x83\x5C\\b\x83\x5C.avi") << QByteArray("C:\\a\x83\x5C\\") << QByteArray("b\x83\x5C.avi") << QByteArray(".avi");
        // The last byte is 0x5C but belongs to the character before it. Taken as a separator it
        // would leave the name empty. The extension runs from the last dot to the end, that
        // character included.
        QTest::newRow("932 so ends the name") << "windows-932" << QByteArray("C:\\m\\clip.avi\x83\x5C") << QByteArray("C:\\m\\") << QByteArray("clip.avi\x83\x5C") << QByteArray(".avi\x83\x5C");
        QTest::newRow("932 so without extension") << "windows-932" << QByteArray("C:\\m.d\\\x83\x5C") << QByteArray("C:\\m.d\\") << QByteArray("\x83\x5C") << QByteArray();
        // 0x83 opens a two-byte character, but the path ends there. The lone byte stays in the
        // name, and nothing past the end may be read.
        QTest::newRow("932 lead byte at the end") << "windows-932" << QByteArray("C:\\m\\a\x83") << QByteArray("C:\\m\\") << QByteArray("a\x83") << QByteArray();
        // The bytes of an earlier row under a single-byte code page: here the last 0x5C is a
        // separator, so the folder reaches up to it and the name is just ".avi".
        QTest::newRow("1252 counts every byte") << "windows-1252" << QByteArray("C:\\a\x83\x5C\\b\x83\x5C.avi") << QByteArray("C:\\a\x83\x5C\\b\x83\x5C") << QByteArray(".avi") << QByteArray(".avi");
    }
    void split()
    {
        QFETCH(QString, syntax);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, extension);

        const PathParts parts = splitPath(path, syntaxNamed(syntax));
        QCOMPARE(parts.folder, folder);
        QCOMPARE(parts.name, name);
        // Splitting loses nothing: the folder keeps its closing separator, so the two parts put
        // together are the path again.
        QCOMPARE(parts.folder + parts.name, path);
        QCOMPARE(fileExtension(path, syntaxNamed(syntax)), extension);
    }

    void upperAscii_data()
    {
        QTest::addColumn<bool>("shiftJis");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("upper");
        QTest::newRow("letters") << false << QByteArray(".mPg") << QByteArray(".MPG");
        // The signs next to the letters in ASCII ("`" and "{", "@" and "[") show the bounds of the
        // range. 0xE1 stays too, as letters beyond ASCII are not raised.
        QTest::newRow("not letters") << false << QByteArray("{az}`@[\xe1") << QByteArray("{AZ}`@[\xe1");
        QTest::newRow("utf-8 stays") << false << QByteArray("\xc3\xa9.avi") << QByteArray("\xc3\xa9.AVI");
        // 0x83 0x61 is one character; its second byte only looks like "a".
        QTest::newRow("932 second byte stays") << true << QByteArray("\x83\x61.avi") << QByteArray("\x83\x61.AVI");
        // The same two bytes as in the row above, now two characters: 0x61 is a real "a" and
        // becomes 0x41.
        QTest::newRow("single-byte letter after 0x83") << false << QByteArray("\x83\x61.avi") << QByteArray("\x83\x41.AVI");
    }
    void upperAscii()
    {
        QFETCH(bool, shiftJis);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, upper);
        const CodePage codePage = shiftJis ? CodePage::shiftJis() : CodePage::singleByte();
        QCOMPARE(codePage.upperAscii(text), upper);
    }

    void join_data()
    {
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("folder") << "posix" << QByteArray("/m") << QByteArray("/m/a.avi");
        QTest::newRow("ends in separator") << "posix" << QByteArray("/m/") << QByteArray("/m/a.avi");
        QTest::newRow("root") << "posix" << QByteArray("/") << QByteArray("/a.avi");
        // Under POSIX rules the closing backslash is part of the folder's name, so a slash is
        // still put in.
        QTest::newRow("backslash is ordinary") << "posix" << QByteArray("/m\\") << QByteArray("/m\\/a.avi");
        QTest::newRow("windows drive root") << "windows-932" << QByteArray("C:\\") << QByteArray("C:\\a.avi");
        QTest::newRow("windows folder") << "windows-932" << QByteArray("C:\\m") << QByteArray("C:\\m\\a.avi");
        // The folder ends in the byte 0x5C, as "C:\" does, but here it is half a character and a
        // separator has to follow.
        QTest::newRow("932 so at the end") << "windows-932" << QByteArray("C:\\\x83\x5C") << QByteArray("C:\\\x83\x5C\\a.avi");
    }
    void join()
    {
        QFETCH(QString, syntax);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, joined);
        QCOMPARE(joinPath(folder, "a.avi", syntaxNamed(syntax)), joined);
    }

    void nativeForm()
    {
        QCOMPARE(nativePath("C:/m/a.avi", PathSyntax::windows(CodePage::shiftJis())), QByteArray("C:\\m\\a.avi"));
        // Both leading slashes are turned as well, which gives the form of a Windows network path.
        QCOMPARE(nativePath("//server/share/a.avi", PathSyntax::windows(CodePage::shiftJis())), QByteArray("\\\\server\\share\\a.avi"));
        // Under POSIX rules the path is native already, and its backslash is an ordinary
        // character.
        QCOMPARE(nativePath("/m/a\\b.avi", PathSyntax::posix()), QByteArray("/m/a\\b.avi"));
    }
};

QTEST_GUILESS_MAIN(TestPathRules)
#include "test_pathrules.moc"
