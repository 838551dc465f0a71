// SPDX-License-Identifier: GPL-3.0-or-later
// A long list played for real: libmpv and the video window on an X server,
// hundreds of opens of tiny clips of several sizes and kinds, on and round
// again. Under the sanitized build LeakSanitizer then reports, at the end,
// whatever was left unfreed.
#include "Clips.h"
#include "media/MpvBackend.h"
#include "TestProgram.h"

#include <QtTest>

using namespace kavelo;

class TestLongList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void playsOnAndRoundAgainForHundredsOfOpens()
    {
        TestProgram program({.engine = std::make_unique<MpvBackend>(), .testDrivesPoll = true});
        // Three frames each: MPEG-1 and MPEG-2 program streams, MPEG-4 and MJPEG in AVI.
        const QList<std::pair<QString, QStringList>> clips{
            {"a.mpg", {"-s", "160x120", "-c:v", "mpeg1video", "-f", "mpeg"}},
            {"b.avi", {"-s", "176x144", "-c:v", "mpeg4"}},
            {"c.avi", {"-s", "320x240", "-c:v", "mjpeg"}},
            {"d.mpg", {"-s", "240x136", "-c:v", "mpeg2video", "-f", "vob"}},
        };
        QByteArrayList paths;
        for (const auto& [name, output] : clips) {
            const QString path = program.folder.filePath(name);
            QVERIFY(makeClip(QStringList{"-f", "lavfi", "-i", "testsrc=r=25:d=0.12"} + output + QStringList{path}));
            paths << QFile::encodeName(path);
            program.f1.AddFile(paths.back());
        }
        QVERIFY(program.core.options()[Option::Next1] && program.core.options()[Option::Rep1]);
        QByteArrayList opened;
        connect(&program.core.playback(), &PlaybackController::opened, this,
                [&](QSize, const QByteArray& path) { opened << path; });

        program.select(0);
        QVERIFY(guarded([&] { program.f1.ListBox1DblClick(); }));
        const int opens = 300;
        const MediaPlayer& player = program.core.player();
        while (opened.size() < opens) {
            QVERIFY2(QTest::qWaitFor([&] { return player.Length() > 0 && player.Position() == player.Length(); }, 10000),
                     qPrintable(QStringLiteral("open %1 never ended").arg(opened.size())));
            QVERIFY(guarded([&] { program.f1.Timer1Timer(); }));
        }
        for (int i = 0; i < opened.size(); ++i)
            QCOMPARE(opened[i], paths[i % paths.size()]);
        QVERIFY2(program.boxes.errors.isEmpty(), qPrintable(program.boxes.errors.join('\n')));
    }
};

QTEST_MAIN(TestLongList)
#include "test_long_list.moc"
