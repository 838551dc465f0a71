// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Guarded.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "media/VideoSurface.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <numbers>
#include <sys/prctl.h>

using namespace kavelo;

namespace {

constexpr int rate = 44100;
// tone.mpg: 1 kHz at half of full scale for 2.011 s.
constexpr double toneHz = 1000;
const double toneLevel = 20 * std::log10(0.5 / std::numbers::sqrt2);
constexpr double toneSeconds = 88704.0 / rate;
// 20 ms: a whole number of the tone's periods.
constexpr int blockSize = rate / 50;
constexpr double blockSeconds = double(blockSize) / rate;

// Mono 16-bit samples recorded from the sound server's output.
struct Recording {
    QByteArray pcm;
    qsizetype samples() const { return pcm.size() / 2; }
    double seconds() const { return double(samples()) / rate; }
    qint16 at(qsizetype i) const { return qFromLittleEndian<qint16>(pcm.constData() + 2 * i); }

    // Levels in dB of full scale of the block starting at sample first: the
    // whole signal, and the tone's part of it.
    std::pair<double, double> levels(qsizetype first) const
    {
        // Goertzel at the tone's frequency.
        const double w = 2 * std::numbers::pi * toneHz / rate;
        double power = 0, s1 = 0, s2 = 0;
        for (qsizetype i = first; i < first + blockSize; ++i) {
            const double x = at(i) / 32768.0;
            power += x * x;
            const double s = x + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double amplitude = 2 * std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / blockSize;
        const auto dB = [](double rms) { return 20 * std::log10(std::max(rms, 1e-9)); };
        return {dB(std::sqrt(power / blockSize)), dB(amplitude / std::numbers::sqrt2)};
    }
    // The block holds the tone: near the clip's level and nearly all of its power.
    bool toneIn(qsizetype first) const
    {
        const auto [whole, tone] = levels(first);
        return tone > toneLevel - 6 && tone > whole - 1;
    }
    // Start samples of the blocks that hold the tone, between from and to (in seconds).
    QList<qsizetype> toneBlocks(double from, double to) const
    {
        QList<qsizetype> found;
        // A span reaching back before the recording starts with it.
        for (qsizetype i = std::max(qsizetype(from * rate), qsizetype(0)); i + blockSize <= std::min(samples(), qsizetype(to * rate));
             i += blockSize)
            if (toneIn(i))
                found << i;
        return found;
    }
};

} // namespace

// What the player plays reaches the system's sound output: a private
// PulseAudio server with a null sink, its monitor recorded while a clip with
// a tone plays.
class TestSoundMpv : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    QProcess m_server;
    QProcess m_recorder;
    Recording m_recording;

private slots:
    void initTestCase()
    {
        setUpApplication();
        QVERIFY(m_runtime.isValid());
        const QString socket = m_runtime.filePath("native");
        // Our own runtime folder and no session bus or X display, so nothing of
        // the machine's sound set-up is touched; -n loads only the modules named here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "HOME", "XDG_CONFIG_HOME"})
            env.insert(name, m_runtime.path());
        env.remove("DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        m_server.setProcessEnvironment(env);
        // The server and the recorder end with this test, even when it aborts.
        for (QProcess* process : {&m_server, &m_recorder})
            process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("pulseaudio", {"--daemonize=no", "--system=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                      "--disallow-exit", "--log-level=error", "-n",
                                      "--load=module-null-sink sink_name=out rate=44100",
                                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        QVERIFY2(m_server.waitForStarted(), qPrintable(m_server.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socket).exists(), 10000);
        // The player and the recorder find it here and start no server of their own.
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());

        m_recorder.start("parec", {"--device=out.monitor", "--format=s16le", "--rate=44100", "--channels=1",
                                   "--latency-msec=20", "--raw"});
        QVERIFY2(m_recorder.waitForStarted(), qPrintable(m_recorder.errorString()));
        connect(&m_recorder, &QProcess::readyReadStandardOutput, this,
                [this] { m_recording.pcm += m_recorder.readAllStandardOutput(); });
        // The monitor delivers silence while nothing plays: data means it records.
        QTRY_VERIFY_WITH_TIMEOUT(m_recording.seconds() > 0.2, 10000);
    }

    void cleanupTestCase()
    {
        for (QProcess* process : {&m_recorder, &m_server}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    void toneIsHeardAndStopsOnPause()
    {
        TestProgram program({std::make_unique<MpvBackend>()});
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        f1.AddFile(KAVELO_TEST_DATA "/tone.mpg");
        part(f1, "Next1")->setChecked(false);
        selectRow(f1, "ListBox1", 0);
        QVERIFY(m_recording.toneBlocks(0, m_recording.seconds()).isEmpty());

        // Played through: the tone at the clip's level, for the clip's length.
        double from = m_recording.seconds();
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!m_recording.toneBlocks(from, m_recording.seconds()).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_recording.toneBlocks(m_recording.seconds() - 0.5, m_recording.seconds()).isEmpty(),
                                 10000);
        const QList<qsizetype> heard = m_recording.toneBlocks(from, m_recording.seconds());
        const double span = double(heard.last() + blockSize - heard.first()) / rate;
        QVERIFY2(qAbs(span - toneSeconds) < 2 * blockSeconds, qPrintable(QString::number(span)));
        // A dropout of more than a block shows as a missing one.
        QVERIFY2(heard.size() * blockSeconds >= span - 2 * blockSeconds, qPrintable(QString::number(heard.size())));
        for (qsizetype i : heard) {
            const double level = m_recording.levels(i).second;
            QVERIFY2(qAbs(level - toneLevel) < 3, qPrintable(QString::number(level)));
        }

        // Started again and clicked while it sounds: the tone stops.
        from = m_recording.seconds();
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QTRY_VERIFY_WITH_TIMEOUT(m_recording.toneBlocks(from, m_recording.seconds()).size() >= 10, 10000);
        VideoSurface* surface = nullptr;
        for (QWindow* window : QGuiApplication::allWindows())
            surface = surface ? surface : qobject_cast<VideoSurface*>(window);
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
        const double clicked = m_recording.seconds();
        QTRY_COMPARE(core.player().Mode(), int(MediaPlayer::mpPaused));
        // Unpaused, the clip would sound for more than another second.
        QTRY_VERIFY_WITH_TIMEOUT(m_recording.seconds() > clicked + 1.5, 10000);
        QVERIFY(m_recording.toneBlocks(clicked + 0.5, clicked + 1.5).isEmpty());
        QVERIFY(boxes.errors.isEmpty());
    }

    // The volume the desktop sets scales the tone as the engine's own volume does (its curve is cubic).
    void volumeScalesTheSound_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("gainDb"); // below -100: silence
        QTest::newRow("half") << 0.5 << 60 * std::log10(0.5);
        QTest::newRow("silent") << 0.0 << -200.0;
    }
    void volumeScalesTheSound()
    {
        QFETCH(double, volume);
        QFETCH(double, gainDb);
        TestProgram program({std::make_unique<MpvBackend>()});
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        f1.AddFile(KAVELO_TEST_DATA "/tone.mpg");
        part(f1, "Next1")->setChecked(false);
        selectRow(f1, "ListBox1", 0);
        core.playback().setVolume(volume);

        const double from = m_recording.seconds();
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QTRY_VERIFY_WITH_TIMEOUT(m_recording.seconds() > from + toneSeconds + 1.5, 15000);
        double loudest = -1000;
        for (qsizetype i = qsizetype(from * rate); i + blockSize <= m_recording.samples(); i += blockSize)
            loudest = std::max(loudest, m_recording.levels(i).second);
        if (gainDb < -100)
            QVERIFY2(loudest < toneLevel - 60, qPrintable(QString::number(loudest)));
        else
            QVERIFY2(qAbs(loudest - (toneLevel + gainDb)) < 3, qPrintable(QString::number(loudest)));
        QVERIFY(boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestSoundMpv)
#include "test_sound_mpv.moc"
