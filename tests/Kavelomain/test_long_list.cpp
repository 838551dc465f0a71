// SPDX-License-Identifier: GPL-3.0-or-later
// A long list played for real: libmpv and the video window on an X server,
// hundreds of opens of tiny clips of several sizes and kinds, on and round
// again. Under the sanitized build LeakSanitizer then reports, at the end,
// whatever was left unfreed. SIGINT and SIGTERM must end the program all the
// while: no library may take them over while a movie opens.
#include "Clips.h"
#include "media/MpvBackend.h"
#include "TestProgram.h"

#include <QtTest>
#include <atomic>
#include <csignal>
#include <thread>

using namespace kavelo;

namespace {
// Watches, from a thread of its own, whether SIGINT or SIGTERM ever has any
// action but the default while it lives. The test's own crash handler is
// set aside meanwhile: a library installs its own only over the default.
class SignalWatch {
public:
    SignalWatch()
    {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        for (int i = 0; i < 2; ++i)
            sigaction(watched[i], &fallback, &m_saved[i]);
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const int number : watched) {
                    struct sigaction now = {};
                    sigaction(number, nullptr, &now);
                    if (now.sa_handler != SIG_DFL)
                        m_takenOver = number;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~SignalWatch()
    {
        m_stop = true;
        m_thread.join();
        for (int i = 0; i < 2; ++i)
            sigaction(watched[i], &m_saved[i], nullptr);
    }
    // The last signal seen taken over, or 0.
    int takenOver() const { return m_takenOver; }

private:
    static constexpr int watched[2] = {SIGINT, SIGTERM};
    struct sigaction m_saved[2] = {};
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_takenOver = 0;
    std::thread m_thread;
};
}

class TestLongList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void playsOnAndRoundAgainForHundredsOfOpens()
    {
        TestProgram program({.engine = std::make_unique<MpvBackend>(), .testDrivesPoll = true});
        // Three frames each, with sound: MPEG-1 and MPEG-2 program streams, MPEG-4 and MJPEG in AVI.
        const QList<std::pair<QString, QStringList>> clips{
            {"a.mpg", {"-s", "160x120", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
            {"b.avi", {"-s", "176x144", "-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
            {"c.avi", {"-s", "320x240", "-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
            {"d.mpg", {"-s", "240x136", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}},
        };
        QByteArrayList paths;
        for (const auto& [name, output] : clips) {
            const QString path = program.folder.filePath(name);
            QVERIFY(makeClip(QStringList{"-f", "lavfi", "-i", "testsrc=r=25:d=0.12", "-f", "lavfi", "-i", "sine=d=0.12"} + output + QStringList{path}));
            paths << QFile::encodeName(path);
            program.f1.AddFile(paths.back());
        }
        QVERIFY(program.core.options()[Option::Next1] && program.core.options()[Option::Rep1]);
        QByteArrayList opened;
        connect(&program.core.playback(), &PlaybackController::opened, this,
                [&](QSize, const QByteArray& path) { opened << path; });

        const SignalWatch signalWatch;
        program.select(0);
        QVERIFY(guarded([&] { program.f1.ListBox1DblClick(); }));
        const int opens = 300;
        const MediaPlayer& player = program.core.player();
        while (opened.size() < opens) {
            QVERIFY2(QTest::qWaitFor([&] { return player.DeviceID() == 0 || (player.Length() > 0 && player.Position() == player.Length()); }, 10000),
                     qPrintable(QStringLiteral("open %1 never ended").arg(opened.size())));
            QVERIFY2(player.DeviceID() != 0, qPrintable(QStringLiteral("open %1 failed: %2").arg(opened.size()).arg(program.boxes.errors.join('\n'))));
            QVERIFY(guarded([&] { program.f1.Timer1Timer(); }));
        }
        for (int i = 0; i < opened.size(); ++i)
            QCOMPARE(opened[i], paths[i % paths.size()]);
        QVERIFY2(program.boxes.errors.isEmpty(), qPrintable(program.boxes.errors.join('\n')));
        QVERIFY2(!signalWatch.takenOver(), strsignal(signalWatch.takenOver()));
    }
};

QTEST_MAIN(TestLongList)
#include "test_long_list.moc"
