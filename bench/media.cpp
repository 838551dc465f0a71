// SPDX-License-Identifier: GPL-3.0-or-later
// Media figures, printed, under an X server:
//   bench_media open FILE...       median time of MediaPlayer::Open per file
//   bench_media play FILE SECONDS [WIDTHxHEIGHT]
//                                  plays FILE for SECONDS in Kavelo's software
//                                  and OpenGL outputs and in mpv's default and
//                                  x11 outputs, one after the other, each in a
//                                  process of its own, in a window of the
//                                  movie's size or the size given: CPU, frames
//                                  drawn and dropped, peak memory, and the ratios
//   bench_media subtitles PLAIN WITH SECONDS
//                                  the same movie without a subtitle beside it
//                                  (PLAIN) and with one (WITH): the open's
//                                  time, the time to the picture on the
//                                  screen and to its subtitle, then CPU per
//                                  drawn frame in both outputs over SECONDS
//   bench_media twocores FILE SCREEN WINDOW ROUNDS [OTHER_BENCH_MEDIA]
//                                  plays FILE to its end in Kavelo's software
//                                  output (and in that of another build's
//                                  bench_media when named) and in mpv's x11
//                                  output, in turn, ROUNDS times each, each
//                                  run on an X server of its own of SCREEN's
//                                  size, the player and its server held to
//                                  cores 0 and 1, in a window of WINDOW: CPU
//                                  of the player and of its server, frames
//                                  drawn and dropped, and CPU per drawn frame
//                                  against mpv's, round by round
//   bench_media deinterlace INTERLACED PROGRESSIVE SECONDS
//                                  an interlaced movie and its progressive
//                                  twin in both of Kavelo's outputs, and the
//                                  interlaced one in mpv's x11 output with
//                                  Kavelo's deinterlacing filter and without:
//                                  CPU, frames drawn and dropped, the ratios
#include "media/MpvCore.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "widgets/VideoPanel.h"
#include "Timing.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kavelo;

namespace {
// The order of the members matters: engine is set before player, which takes ownership of it, and
// player is destroyed before top and its child panel, the surface it shows the movie in. engine
// remains as a plain pointer for reading the frame counts and is valid as long as player keeps the
// backend.
struct Window {
    QWidget top;
    QWidget* panel = new QWidget(&top);
    MpvBackend* engine;
    MediaPlayer player;

    explicit Window(std::optional<VideoOutput> output = {})
        : engine(new MpvBackend(output)), player(std::unique_ptr<MediaBackend>(engine))
    {
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        player.setDisplay(displayIn(panel));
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
            // Open alone is timed. Setting the name and closing stay outside, and the Close makes
            // the next run open the file afresh.
            times.push_back(milliseconds([&] { window.player.Open(); }));
            window.player.Close();
        }
        std::sort(times.begin(), times.end());
        std::printf("open %-40s median %6.1f ms  (min %.1f, max %.1f, 15 runs)\n", argv[i], times[times.size() / 2],
                    times.front(), times.back());
    }
    return 0;
}

// One player's run: what its process cost and what it showed.
struct Run {
    const char* name;
    double cpu = 0;
    double peakMiB = 0;
    // -1 means that no counts came back; cpuPerFrameMs then gives 0, as it does for 0 frames. With
    // 1.5 s of CPU and 300 frames drawn it gives 5 ms.
    int drawn = -1;
    int dropped = -1;
    double cpuPerFrameMs() const { return drawn > 0 ? cpu / drawn * 1000 : 0; }
};

double seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

// Runs a program to its end, on display when one is named; its standard output is returned.
std::string runProcess(std::vector<std::string> args, Run& run, const std::string& display = {})
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        if (!display.empty())
            ::setenv("DISPLAY", display.c_str(), 1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%s failed (status %d)\n", run.name, status);
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return output;
}

// The child's part: play FILE for SECONDS in Kavelo's surface, in a window of
// size or else the movie's, and print the frame counts.
int playInKavelo(const char* output, const char* file, double length, QSize size)
{
    Window window(std::string(output) == "software" ? VideoOutput::Software : VideoOutput::OpenGL);
    window.player.setFileName(file);
    window.player.Open();
    window.top.resize(size.isEmpty() ? window.player.DisplayRect().size() : size);
    window.player.Play();
    // A length of 0 plays to the end.
    QTimer clock;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (length > 0 ? elapsed.elapsed() >= length * 1000 : window.engine->atEnd())
            QApplication::quit();
    });
    clock.start(length > 0 ? 10 : 50);
    QApplication::exec();
    const MpvBackend::FrameCounts counts = window.engine->frameCounts();
    std::printf("%d %d\n", counts.drawn, counts.dropped);
    return 0;
}

// mpv's JSON IPC: one request, its answer's "data".
struct MpvIpc {
    int fd = -1;
    // Bytes read but not yet returned as a message: a read can end in the middle of a line or
    // bring several lines at once.
    std::string pending;

    bool connectTo(const std::string& path)
    {
        // mpv creates its socket some time after it starts, so connecting is tried up to 200
        // times, 25 ms apart: about 5 s in all. Each try takes a new socket.
        for (int attempt = 0; attempt < 200 && fd < 0; ++attempt) {
            fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                fd = -1;
                QThread::msleep(25);
            }
        }
        return fd >= 0;
    }
    ~MpvIpc()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void send(const QJsonObject& message)
    {
        // The protocol is one JSON object per line, so the newline is what completes the request.
        const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
        (void)::write(fd, line.constData(), line.size());
    }
    // The next message from mpv; empty when the connection ends.
    QJsonObject receive()
    {
        for (;;) {
            // After reading {"a":1}, a newline and {"b, this returns the first object and keeps
            // {"b until the rest arrives.
            if (const size_t end = pending.find('\n'); end != std::string::npos) {
                const QByteArray line = QByteArray::fromStdString(pending.substr(0, end));
                pending.erase(0, end + 1);
                return QJsonDocument::fromJson(line).object();
            }
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            pending.append(buffer, n);
        }
    }
    // Events and answers to other requests are dropped while waiting. Events carry no request_id,
    // which reads as 0, so id must not be 0. If the connection ends first, the value is undefined
    // and toInt makes it 0.
    QJsonValue get(const char* property, int id)
    {
        send({{"command", QJsonArray{"get_property", property}}, {"request_id", id}});
        for (QJsonObject reply = receive(); !reply.isEmpty(); reply = receive()) {
            if (reply.value("request_id").toInt() == id)
                return reply.value("data");
        }
        return {};
    }
};

// mpv on its own with one video output, for length seconds or to the end
// when none is given; frames counted over IPC when it stands at the end.
void playInMpv(Run& run, const std::vector<std::string>& vo, const char* file, const char* length, const std::string& size,
               const std::vector<std::string>& prefix = {}, const std::string& display = {})
{
    QTemporaryDir folder;
    const std::string socketPath = folder.filePath("mpv.sock").toStdString();
    const std::string geometry = size.empty() ? "0:0" : size + "+0+0";
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {"mpv", "--no-config", "--really-quiet", "--geometry=" + geometry, "--keep-open=yes",
                             "--audio-fallback-to-null=yes", "--input-ipc-server=" + socketPath});
    if (length)
        args.push_back(std::string("--length=") + length);
    args.insert(args.end(), vo.begin(), vo.end());
    args.push_back(file);
    int played = 0;
    QThread* counter = QThread::create([&] {
        MpvIpc ipc;
        if (!ipc.connectTo(socketPath))
            return;
        ipc.send({{"command", QJsonArray{"observe_property", 1, "eof-reached"}}});
        for (QJsonObject message = ipc.receive(); !message.isEmpty(); message = ipc.receive()) {
            if (message.value("event") == "property-change" && message.value("data").toBool())
                break;
        }
        run.dropped = ipc.get("frame-drop-count", 2).toInt();
        played = ipc.get("estimated-frame-number", 3).toInt();
        ipc.send({{"command", QJsonArray{"quit"}}});
    });
    counter->start();
    runProcess(args, run, display);
    counter->wait();
    delete counter;
    run.drawn = played - run.dropped;
}

int play(int argc, char** argv)
{
    const char* file = argv[2];
    const char* length = argv[3];
    const std::string size = argc > 4 ? argv[4] : "";
    // The code below picks the players by index, so this order has to stay.
    std::vector<Run> runs{{"Kavelo software"}, {"Kavelo OpenGL"}, {"mpv default"}, {"mpv x11"}};
    // This executable starts itself in the "kavelo" mode of main, so that each output's CPU and
    // peak memory are measured in a fresh process. size is passed even when empty, because main
    // expects exactly six arguments there, the program's name included.
    for (int i = 0; i < 2; ++i) {
        const std::string counts =
            runProcess({QCoreApplication::applicationFilePath().toStdString(), "kavelo", i == 0 ? "software" : "opengl",
                        file, length, size},
                       runs[i]);
        std::sscanf(counts.c_str(), "%d %d", &runs[i].drawn, &runs[i].dropped);
    }
    playInMpv(runs[2], {"--vo=gpu", "--gpu-sw=yes"}, file, length, size);
    playInMpv(runs[3], {"--vo=x11"}, file, length, size);

    std::printf("%s s of %s in a window of %s\n", length, file, size.empty() ? "the movie's size" : size.c_str());
    std::printf("%-16s %8s %7s %8s %9s %12s\n", "", "CPU s", "drawn", "dropped", "peak MiB", "CPU ms/drawn");
    for (const Run& run : runs)
        std::printf("%-16s %8.2f %7d %8d %9.1f %12.2f\n", run.name, run.cpu, run.drawn, run.dropped, run.peakMiB,
                    run.cpuPerFrameMs());
    const Run& software = runs[0];
    // Without counts this is -1 + -1 = -2, and the check for more than 0 below then prints 0.0 %.
    const int frames = software.drawn + software.dropped;
    std::printf("software path, CPU per drawn frame: %.2fx mpv default (target <= 0.35), %.2fx mpv x11 (target <= 1.1)\n",
                software.cpuPerFrameMs() / runs[2].cpuPerFrameMs(), software.cpuPerFrameMs() / runs[3].cpuPerFrameMs());
    std::printf("software path, dropped %.1f %% (target <= 1 %%); peak RSS %.2fx mpv default (target <= 1)\n",
                frames > 0 ? 100.0 * software.dropped / frames : 0.0, software.peakMiB / runs[2].peakMiB);
    std::printf("OpenGL path, CPU per drawn frame: %.2fx mpv default\n",
                runs[1].cpuPerFrameMs() / runs[2].cpuPerFrameMs());
    return 0;
}
}

// An X server of its own for one run, held to the given cores.
class XServer {
public:
    XServer(const std::string& screen, const std::string& cores)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            // It tells of each display number it finds taken on its way.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            const std::string size = screen + "x24";
            execlp("taskset", "taskset", "-c", cores.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        char number[16] = {};
        const ssize_t n = ::read(fds[0], number, sizeof number - 1);
        ::close(fds[0]);
        if (n > 0)
            m_display = ":" + std::to_string(std::atoi(number));
    }
    ~XServer() { stop(); }
    const std::string& display() const { return m_display; }
    // Ends the server; its CPU seconds.
    double stop()
    {
        if (m_pid <= 0)
            return 0;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(m_pid, &status, 0, &usage);
        m_pid = 0;
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

int twoCores(const char* file, const std::string& screen, const std::string& window, int rounds, const char* otherBuild)
{
    const std::string cores = "0,1";
    const std::vector<std::string> pinned{"taskset", "-c", cores};
    // Kavelo of this build, of another build when one is named, and mpv.
    std::vector<std::string> kavelos{QCoreApplication::applicationFilePath().toStdString()};
    if (otherBuild)
        kavelos.push_back(otherBuild);
    const char* names[] = {"Kavelo software", "other build", "mpv x11"};
    struct Measured {
        Run run;
        double server = 0;
        double perFrame() const { return run.drawn > 0 ? (run.cpu + server) / run.drawn * 1000 : 0; }
    };
    std::vector<std::vector<Measured>> rows(rounds);
    std::printf("%s to its end, window %s on a screen of %s, players and X servers on cores %s\n", file, window.c_str(),
                screen.c_str(), cores.c_str());
    std::printf("%-16s %9s %9s %7s %8s %9s %14s\n", "", "player s", "X s", "drawn", "dropped", "peak MiB", "CPU+X ms/drawn");
    for (std::vector<Measured>& row : rows) {
        for (size_t i = 0; i <= kavelos.size(); ++i) {
            Measured measured{{i < kavelos.size() ? names[i] : names[2]}};
            XServer server(screen, cores);
            if (i < kavelos.size()) {
                std::vector<std::string> args = pinned;
                args.insert(args.end(), {kavelos[i], "kavelo", "software", file, "0", window});
                const std::string counts = runProcess(args, measured.run, server.display());
                std::sscanf(counts.c_str(), "%d %d", &measured.run.drawn, &measured.run.dropped);
            } else {
                playInMpv(measured.run, {"--vo=x11"}, file, nullptr, window, pinned, server.display());
            }
            measured.server = server.stop();
            const Run& run = measured.run;
            std::printf("%-16s %9.2f %9.2f %7d %8d %9.1f %14.2f\n", run.name, run.cpu, measured.server, run.drawn, run.dropped,
                        run.peakMiB, measured.perFrame());
            row.push_back(measured);
        }
    }
    // Ratios of per-frame CPU, pair by pair within a round, as median (min, max).
    const auto ratios = [&](size_t a, size_t b) {
        std::vector<double> values;
        for (const std::vector<Measured>& row : rows)
            values.push_back(row[a].perFrame() / row[b].perFrame());
        std::sort(values.begin(), values.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.2fx (min %.2f, max %.2f)", values[values.size() / 2], values.front(), values.back());
        return std::string(text);
    };
    const size_t mpv = kavelos.size();
    std::printf("CPU with the X server per drawn frame, median of %d rounds: Kavelo software %s mpv x11\n", rounds,
                ratios(0, mpv).c_str());
    if (otherBuild)
        std::printf("  the other build %s mpv x11; this build %s the other\n", ratios(1, mpv).c_str(), ratios(0, 1).c_str());
    return 0;
}

int deinterlace(const char* interlaced, const char* progressive, const char* length)
{
    std::vector<Run> runs{{"Kavelo software, interlaced"}, {"Kavelo software, progressive"},
                          {"Kavelo OpenGL, interlaced"}, {"Kavelo OpenGL, progressive"}};
    for (int i = 0; i < 4; ++i) {
        const std::string counts = runProcess({QCoreApplication::applicationFilePath().toStdString(), "kavelo", i < 2 ? "software" : "opengl",
                                               i % 2 ? progressive : interlaced, length, ""},
                                              runs[i]);
        std::sscanf(counts.c_str(), "%d %d", &runs[i].drawn, &runs[i].dropped);
    }
    runs.push_back({"mpv x11, filtered"});
    playInMpv(runs.back(), {"--vo=x11", std::string("--vf=") + deinterlacing}, interlaced, length, "");
    runs.push_back({"mpv x11, as woven"});
    playInMpv(runs.back(), {"--vo=x11"}, interlaced, length, "");

    std::printf("%s s of %s (and its progressive twin) in a window of the movie's size\n", length, interlaced);
    std::printf("%-30s %8s %7s %8s %12s\n", "", "CPU s", "drawn", "dropped", "CPU ms/drawn");
    for (const Run& run : runs)
        std::printf("%-30s %8.2f %7d %8d %12.2f\n", run.name, run.cpu, run.drawn, run.dropped, run.cpuPerFrameMs());
    const auto ratio = [](const Run& a, const Run& b) { return b.cpuPerFrameMs() > 0 ? a.cpuPerFrameMs() / b.cpuPerFrameMs() : 0.0; };
    std::printf("deinterlacing, CPU per drawn frame: software %.2fx its progressive twin, OpenGL %.2fx; mpv x11 %.2fx unfiltered\n",
                ratio(runs[0], runs[1]), ratio(runs[2], runs[3]), ratio(runs[4], runs[5]));
    std::printf("Kavelo software against mpv x11 with the same filter: %.2fx CPU per drawn frame\n", ratio(runs[0], runs[4]));
    return 0;
}

// Whether the screen shows a picture in the window, and white text in its lower third.
struct OnScreen {
    bool picture = false;
    bool text = false;
};

OnScreen onScreen(const QWidget& panel)
{
    const QPoint origin = panel.mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), panel.width(), panel.height()).toImage();
    OnScreen seen;
    if (shot.isNull())
        return seen;
    seen.picture = qGray(shot.pixel(shot.width() / 2, shot.height() / 4)) > 16;
    int white = 0;
    for (int y = shot.height() * 2 / 3; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            white += qGray(shot.pixel(x, y)) > 200;
    seen.text = white > 20;
    return seen;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int subtitles(const char* plain, const char* with, const char* length)
{
    {
        Window window(VideoOutput::Software);
        std::vector<double> opens[2], pictures[2], texts;
        for (int run = 0; run < 24; ++run) {
            const int i = run % 2;
            window.player.setFileName(i ? with : plain);
            QElapsedTimer clock;
            clock.start();
            window.player.Open();
            opens[i].push_back(clock.nsecsElapsed() / 1e6);
            window.top.resize(window.player.DisplayRect().size());
            window.player.Play();
            bool pictured = false;
            while (clock.elapsed() < 5000) {
                QCoreApplication::processEvents();
                const OnScreen seen = onScreen(*window.panel);
                if (seen.picture && !pictured) {
                    pictures[i].push_back(clock.nsecsElapsed() / 1e6);
                    pictured = true;
                }
                if (pictured && (!i || seen.text))
                    break;
            }
            if (i)
                texts.push_back(clock.nsecsElapsed() / 1e6);
            window.player.Close();
        }
        std::printf("medians of 12 opens each   open    picture on screen   subtitle on screen\n");
        std::printf("without a subtitle      %6.1f ms  %6.1f ms\n", median(opens[0]), median(pictures[0]));
        std::printf("with one beside it      %6.1f ms  %6.1f ms           %6.1f ms\n", median(opens[1]), median(pictures[1]), median(texts));
        std::printf("with against without    %+6.1f ms  %+6.1f ms\n", median(opens[1]) - median(opens[0]), median(pictures[1]) - median(pictures[0]));
    }
    std::printf("\n%s s each, in the movie's size        CPU s    drawn   CPU ms/drawn\n", length);
    for (const char* output : {"software", "opengl"}) {
        Run runs[2] = {{"without"}, {"with"}};
        for (int i = 0; i < 2; ++i) {
            const std::string counts = runProcess(
                {QCoreApplication::applicationFilePath().toStdString(), "kavelo", output, i ? with : plain, length, ""}, runs[i]);
            std::sscanf(counts.c_str(), "%d %d", &runs[i].drawn, &runs[i].dropped);
            std::printf("%-8s %-28s %8.2f %8d %12.2f\n", output, i ? "with the subtitle" : "without", runs[i].cpu, runs[i].drawn,
                        runs[i].cpuPerFrameMs());
        }
        std::printf("%-8s with against without: %.2fx CPU per drawn frame\n", output,
                    runs[0].cpuPerFrameMs() > 0 ? runs[1].cpuPerFrameMs() / runs[0].cpuPerFrameMs() : 0.0);
    }
    return 0;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "open")
        return openLatency(argc, argv);
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "play")
        return play(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "subtitles")
        return subtitles(argv[2], argv[3], argv[4]);
    if ((argc == 6 || argc == 7) && std::string(argv[1]) == "twocores")
        return twoCores(argv[2], argv[3], argv[4], std::max(1, std::atoi(argv[5])), argc == 7 ? argv[6] : nullptr);
    if (argc == 5 && std::string(argv[1]) == "deinterlace")
        return deinterlace(argv[2], argv[3], argv[4]);
    if (argc == 6 && std::string(argv[1]) == "kavelo") {
        int width = 0, height = 0;
        std::sscanf(argv[5], "%dx%d", &width, &height);
        return playInKavelo(argv[2], argv[3], std::atof(argv[4]), QSize(width, height));
    }
    std::fprintf(stderr, "usage: bench_media open FILE... | bench_media play FILE SECONDS [WIDTHxHEIGHT] | bench_media subtitles PLAIN WITH SECONDS | bench_media twocores FILE SCREEN WINDOW ROUNDS [OTHER_BENCH_MEDIA] | bench_media deinterlace INTERLACED PROGRESSIVE SECONDS\n");
    return 2;
}
