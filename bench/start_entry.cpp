// SPDX-License-Identifier: GPL-3.0-or-later
// Time from starting a playlist entry to its first frame on the screen, next
// to `mpv --no-config` opening the same file, measured the same way: by
// watching the screen for the clip's colour. mpv runs twice: as it stands,
// and told to use OpenGL on a software renderer as the program does (by
// itself it rejects one and probes other outputs first). Then the CPU the program uses
// over a few seconds with nothing open and with a movie paused.
// Run on an X server (xvfb-run): bench_start_entry [repetitions]

#include "app/Program.h"
#include "core/Core.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "widgets/Guarded.h"
#include "Parts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace kavelo;

namespace {

const QRect spot(0, 0, 320, 240);

struct Clip {
    QByteArray path;
    QRgb colour;
};

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 60 && qAbs(qGreen(a) - qGreen(b)) < 60 && qAbs(qBlue(a) - qBlue(b)) < 60;
}

// Milliseconds until the clip's colour shows in the top half of the spot, or -1 after 10 s.
double waitForColour(const QElapsedTimer& clock, QRgb colour)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        const QImage shot = screen->grabWindow(0, spot.x(), spot.y(), spot.width(), spot.height()).toImage();
        if (near(shot.pixel(shot.width() / 4, shot.height() / 4), colour))
            return clock.nsecsElapsed() / 1e6;
        QThread::msleep(1);
    }
    return -1;
}

double startInKavelo(Program& program, int row, QRgb colour)
{
    TForm1& f1 = program.listWindow();
    QElapsedTimer clock;
    clock.start();
    selectRow(f1, "ListBox1", row);
    guarded([&] { f1.ListBox1DblClick(); });
    const double ms = waitForColour(clock, colour);
    // Out of mpv's way; the next start closes it.
    program.core().playback().perform(PlaybackController::Command::Pause);
    program.videoWindow().hide();
    return ms;
}

double startInMpv(const Clip& clip, const QStringList& options)
{
    QProcess mpv;
    QElapsedTimer clock;
    clock.start();
    mpv.start(QStringLiteral("mpv"), QStringList{QStringLiteral("--no-config"), QStringLiteral("--geometry=+%1+%2").arg(spot.x()).arg(spot.y())}
                                         + options + QStringList{QFile::decodeName(clip.path)});
    const double ms = waitForColour(clock, clip.colour);
    mpv.kill();
    mpv.waitForFinished();
    return ms;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU milliseconds the event loop uses in the next seconds.
double cpuOver(int seconds)
{
    const double before = cpuMs();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuMs() - before;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QList<Clip> clips{{KAVELO_TEST_DATA "/red.mpg", qRgb(255, 0, 0)}, {KAVELO_TEST_DATA "/blue.avi", qRgb(0, 0, 255)}};

    QTemporaryDir settings;
    Program program(std::make_unique<MpvBackend>(), SettingsFiles::single(settings.filePath("kavelo.ini")));
    TForm1& f1 = program.listWindow();
    part(f1, "Disp1")->setChecked(false);
    for (const Clip& clip : clips)
        f1.AddFile(clip.path);
    program.videoWindow().move(spot.topLeft());
    // As the program starts: the list window shown, out of the spot, the
    // engine's library loading behind it; the first Enter comes a second later.
    f1.move(spot.right() + 100, 0);
    f1.show();
    MpvBackend::loadEngineOnceShown(f1);
    QEventLoop beforeEnter;
    QTimer::singleShot(1000, &beforeEnter, &QEventLoop::quit);
    beforeEnter.exec();

    std::printf("first frame on screen, median of %d (ms)\n", repetitions);
    std::printf("%-10s %8s %8s %12s %12s\n", "clip", "kavelo", "mpv", "mpv gpu-sw", "ratio (sw)");
    const QStringList softwareGl{QStringLiteral("--vo=gpu"), QStringLiteral("--gpu-sw=yes")};
    // The program's first open also starts the engine.
    double firstOpen = -1;
    for (int row = 0; row < clips.size(); ++row) {
        QList<double> ours;
        QList<double> plain;
        QList<double> software;
        for (int i = 0; i < repetitions; ++i) {
            ours << startInKavelo(program, row, clips[row].colour);
            if (firstOpen < 0)
                firstOpen = ours.back();
            plain << startInMpv(clips[row], {});
            software << startInMpv(clips[row], softwareGl);
        }
        const Clip& clip = clips[row];
        std::printf("%-10s %8.1f %8.1f %12.1f %12.2f\n", clip.path.mid(clip.path.lastIndexOf('/') + 1).constData(),
                    median(ours), median(plain), median(software), median(ours) / median(software));
    }

    std::printf("first open after start: %.1f ms\n", firstOpen);
    std::printf("CPU over 5 s, nothing open: %.1f ms\n", cpuOver(5));
    selectRow(f1, "ListBox1", 0);
    guarded([&] { f1.ListBox1DblClick(); });
    program.core().playback().perform(PlaybackController::Command::Pause);
    cpuOver(1);
    std::printf("CPU over 5 s, movie paused: %.1f ms\n", cpuOver(5));
    const int ticks = 100000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i)
        f1.Timer1Timer();
    std::printf("one poll while paused: %.3f us\n", clock.nsecsElapsed() / 1e3 / ticks);
    return 0;
}
