// Media figures, printed, under an X server:
//   bench_media open FILE...       median time of MediaPlayer::Open per file
//   bench_media play FILE SECONDS  CPU time and peak memory of playing FILE in
//                                  Kavelo's surface, then in mpv on its own
#include "MediaPlayer.h"
#include "MpvBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
double seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

void print(const char* who, const rusage& usage, double wall)
{
    std::printf("%-8s cpu %6.2f s (user %.2f, sys %.2f)  peak rss %6.1f MiB  wall %.2f s\n", who,
                seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime), seconds(usage.ru_stime),
                usage.ru_maxrss / 1024.0, wall);
}

struct Window {
    QWidget top;
    QWidget* panel = new QWidget(&top);
    MediaPlayer player{std::make_unique<MpvBackend>()};

    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        player.setDisplay(panel);
        top.setGeometry(0, 0, 320, 240);
        top.show();
    }
};

int openLatency(int argc, char** argv)
{
    Window window;
    for (int i = 2; i < argc; ++i) {
        std::vector<double> times;
        for (int run = 0; run < 15; ++run) {
            window.player.setFileName(argv[i]);
            QElapsedTimer timer;
            timer.start();
            window.player.Open();
            times.push_back(timer.nsecsElapsed() / 1e6);
            window.player.Close();
        }
        std::sort(times.begin(), times.end());
        std::printf("open %-40s median %6.1f ms  (min %.1f, max %.1f, 15 runs)\n", argv[i], times[times.size() / 2],
                    times.front(), times.back());
    }
    return 0;
}

int play(char** argv)
{
    const double length = std::atof(argv[3]);
    QElapsedTimer wall;
    wall.start();
    {
        Window window;
        window.player.setFileName(argv[2]);
        window.player.Open();
        window.top.resize(window.player.DisplayRect().size());
        window.player.Play();
        QTimer::singleShot(int(length * 1000), qApp, &QApplication::quit);
        QApplication::exec();
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    print("kavelo", self, wall.nsecsElapsed() / 1e9);

    const std::string end = "--length=" + std::string(argv[3]);
    wall.restart();
    const pid_t child = fork();
    if (child == 0) {
        execlp("mpv", "mpv", "--no-config", "--really-quiet", "--vo=gpu", "--gpu-sw=yes", "--ao=null",
               "--geometry=0:0", end.c_str(), argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage mpv{};
    wait4(child, &status, 0, &mpv);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("mpv failed (status %d)\n", status);
    print("mpv", mpv, wall.nsecsElapsed() / 1e9);
    return 0;
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "open")
        return openLatency(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "play")
        return play(argv);
    std::fprintf(stderr, "usage: bench_media open FILE... | bench_media play FILE SECONDS\n");
    return 2;
}
