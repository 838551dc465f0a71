// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "system/FileSystem.h"

#include <QtTest>

using namespace kavelo;

// Checks that listing a folder, telling folders from other paths and turning a URL into a path all
// work on raw bytes, so that a name that is not valid UTF-8 comes through unchanged. The tests
// that touch the disk each build their own temporary folder. Where a slot has a partner ending in
// _data, Qt Test runs the partner first, then the slot once for each row it added.
class TestFileSystem : public QObject {
    Q_OBJECT

private slots:
    void filesDirectlyInFolder()
    {
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        QVERIFY(makeTree(root, {"a.avi", "notes.txt", ".hidden.mpg", "\xff\xfe.avi", "sub/", "sub/inner.avi", "folder.avi/"}));
        // A relative link target is resolved from the link's own folder, so these links work
        // wherever root lies.
        QCOMPARE(::symlink("sub", (root + "/link-to-folder.avi").constData()), 0);
        QCOMPARE(::symlink("a.avi", (root + "/link-to-file.avi").constData()), 0);
        QCOMPARE(::symlink("missing", (root + "/broken.avi").constData()), 0);
        // Opening a pipe for reading waits for a writer, so a listing that opened its entries
        // would hang here.
        QCOMPARE(::mkfifo((root + "/pipe.mpg").constData(), 0644), 0);

        QByteArrayList files = filesInFolder(root);
        // A folder is read in no set order. Sorting goes by unsigned bytes, which puts the name
        // starting with 0xFF last.
        std::sort(files.begin(), files.end());
        // The two folders and the link to one are left out. The broken link and the pipe stay: an
        // entry need not be a regular file, only not a folder.
        const QByteArrayList expected{".hidden.mpg", "a.avi", "broken.avi", "link-to-file.avi", "notes.txt", "pipe.mpg", "\xff\xfe.avi"};
        QCOMPARE(files, expected);
    }

    void unreadableFolderGivesNothing_data()
    {
        // Tests may run as root, who reads any folder whatever its mode: a
        // folder that cannot be read is a name that is no folder.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("missing") << QByteArray("missing");
        QTest::newRow("a file") << QByteArray("plain.avi");
        QTest::newRow("below a file") << QByteArray("plain.avi/x");
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableFolderGivesNothing()
    {
        QFETCH(QByteArray, name);
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        QVERIFY(makeFile(root + "/plain.avi"));
        // The empty name goes in as it is: joined to root it would name root itself, where
        // plain.avi is found.
        QVERIFY(filesInFolder(name.isEmpty() ? name : root + '/' + name).isEmpty());
    }

    void folderOrNot()
    {
        ByteTempDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = dir.path();
        QVERIFY(makeFolder(root + "/\xff"));
        QVERIFY(makeFile(root + "/f.avi"));
        QCOMPARE(::symlink("\xff", (root + "/link").constData()), 0);
        QVERIFY(isFolder(root));
        QVERIFY(isFolder(root + "/\xff"));
        QVERIFY(isFolder(root + "/link"));
        QVERIFY(!isFolder(root + "/f.avi"));
        QVERIFY(!isFolder(root + "/missing"));
    }

    void localPathOfUrl_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << QUrl("file:///m/clip.avi") << QByteArray("/m/clip.avi");
        QTest::newRow("space") << QUrl("file:///m/a%20b.avi") << QByteArray("/m/a b.avi");
        QTest::newRow("utf-8") << QUrl::fromLocalFile(QStringLiteral("/m/ソ.avi")) << QByteArray("/m/\xe3\x82\xbd.avi");
        // These bytes cannot pass through a QString as UTF-8 and come back the same.
        QTest::newRow("not utf-8") << QUrl::fromEncoded("file:///m/%FF%FE.avi") << QByteArray("/m/\xff\xfe.avi");
        // The URL holds the sign as %25, so the path must be decoded exactly once.
        QTest::newRow("percent sign") << QUrl::fromLocalFile(QStringLiteral("/m/100%.avi")) << QByteArray("/m/100%.avi");
        QTest::newRow("hash") << QUrl::fromLocalFile(QStringLiteral("/m/#1.avi")) << QByteArray("/m/#1.avi");
        QTest::newRow("host") << QUrl("file://server/share/a.avi") << QByteArray("//server/share/a.avi");
        QTest::newRow("web link") << QUrl("https://example.com/a.avi") << QByteArray();
    }
    void localPathOfUrl()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, path);
        QCOMPARE(localPath(url), path);
    }
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "test_filesystem.moc"
