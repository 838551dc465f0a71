// SPDX-License-Identifier: GPL-3.0-or-later
// From a request to the first picture on the screen, measured from outside
// as a user meets it: each player warm, alone on a fresh X server, asked to
// open two clips of different colours in turn; the time runs from the
// request until a pixel at the picture's place shows the clip's colour.
// Kavelo's request is a Return pressed on its list window (XTEST), mpv's a
// loadfile over its IPC socket. Players take turns, a session of each per
// round, so figures side by side share the machine's moods.
// Run without an X server: bench_first_frame [opens] RED BLUE PLAYER...
//   PLAYER: a Kavelo executable; sub:EXECUTABLE for the same with the clips
//   of the folder sub/ beside RED's, where each has a subtitle beside it;
//   mpv-gpu-sw, mpv-x11 for mpv's outputs (mpv on PATH)
//   opens: per player, over all rounds (20 unless given)

#include "XScreen.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int rounds = 2;
constexpr double timeoutMs = 10000;
// Each player is left this long after it shows the last picture: the key or
// request before a measured one is handled, and the picture has settled.
constexpr auto settle = 300ms;

// Keycodes of Xvfb's default keymap.
constexpr uint8_t keyReturn = 36, keyHome = 110, keyEnd = 115;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Rgb {
    int r, g, b;
    bool near(Rgb o) const { return std::abs(r - o.r) < 60 && std::abs(g - o.g) < 60 && std::abs(b - o.b) < 60; }
};

struct Clip {
    std::string path;
    Rgb colour;
};

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool quiet = true)
{
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

void end(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server of its own, gone with this.
struct Server {
    pid_t pid = 0;
    std::string display;

    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
        close(fds[1]);
        char number[16] = {};
        ssize_t n = 0;
        for (ssize_t got; n < 15 && (got = read(fds[0], number + n, 15 - n)) > 0;)
            n += got;
        close(fds[0]);
        if (n > 0)
            display = ":" + std::string(number, strcspn(number, "\n"));
    }
    ~Server() { end(pid); }
};

struct X {
    xcb_connection_t* c;
    xcb_screen_t* screen;

    explicit X(const std::string& display) : c(xcb_connect(display.c_str(), nullptr))
    {
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~X() { xcb_disconnect(c); }

    // The screen's pixels in a rectangle, as rows of BGRX.
    std::vector<uint8_t> image(int x, int y, int w, int h)
    {
        return screenImage(c, screen->root, x, y, w, h);
    }

    std::optional<Rgb> pixel(int x, int y)
    {
        const std::vector<uint8_t> p = image(x, y, 1, 1);
        if (p.size() < 4)
            return std::nullopt;
        return Rgb{p[2], p[1], p[0]};
    }

    // The middle of the screen's largest run of a colour, sampled every
    // eighth pixel; none where it is not shown.
    std::optional<std::pair<int, int>> find(Rgb colour)
    {
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        const std::vector<uint8_t> all = image(0, 0, w, h);
        if (all.size() < size_t(w) * h * 4)
            return std::nullopt;
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; y += 8)
            for (int x = 0; x < w; x += 8) {
                const uint8_t* p = &all[(size_t(y) * w + x) * 4];
                if (Rgb{p[2], p[1], p[0]}.near(colour)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        if (right < 0)
            return std::nullopt;
        return std::pair((left + right) / 2, top + (bottom - top) / 4);
    }

    // The next top-level window mapped, or 0 after the deadline.
    xcb_window_t waitForMap(Clock::time_point start)
    {
        return nextMappedWindow(c, start + std::chrono::milliseconds(int(timeoutMs)));
    }

    void key(uint8_t code, bool press)
    {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    void tap(uint8_t code)
    {
        key(code, true);
        key(code, false);
        sync();
    }

    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }
};

// Polls the screen until the colour shows: where it is known, at that spot,
// else anywhere; then the spot is where it showed. Milliseconds since start,
// or -1 after the deadline.
double waitForColour(X& x, Rgb colour, Clock::time_point start, std::optional<std::pair<int, int>>& spot)
{
    while (msSince(start) < timeoutMs) {
        if (spot) {
            if (const std::optional<Rgb> p = x.pixel(spot->first, spot->second); p && p->near(colour))
                return msSince(start);
            std::this_thread::sleep_for(200us);
        } else if (const auto found = x.find(colour)) {
            const double ms = msSince(start);
            spot = found;
            return ms;
        }
    }
    return -1;
}

// A player being asked to open one clip after another.
class Player {
public:
    virtual ~Player() = default;
    // Whether it came up on the X server.
    virtual bool started() = 0;
    // Makes the request to open a clip and returns when it is made; before
    // is called just before.
    virtual void request(int clip, const std::function<void()>& before) = 0;
};

class Kavelo : public Player {
public:
    Kavelo(X& x, const std::string& display, const fs::path& executable, const std::vector<Clip>& clips) : m_x(x)
    {
        m_folder = fs::temp_directory_path() / ("kavelo-first-frame-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        const fs::path program = m_folder / "kavelo";
        fs::copy_file(executable, program);
        // The list out of the video window's way; the video window at the top left.
        std::ofstream ini(m_folder / "kavelo.ini", std::ios::binary);
        ini << "[SYSTEM]\nX=800\nY=600\nWidth=400\nHeight=300\nX2=0\nY2=0\nNext=0\nRep=0\n[FILE]\nNum=" << clips.size() << '\n';
        for (size_t i = 0; i < clips.size(); ++i)
            ini << 'F' << i << '=' << clips[i].path << '\n';
        ini.close();
        const Clock::time_point start = Clock::now();
        m_pid = spawn({program.string()},
                      {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
        m_list = m_x.waitForMap(start);
    }
    ~Kavelo() override
    {
        end(m_pid);
        fs::remove_all(m_folder);
    }
    bool started() override
    {
        // As a user would: the first Enter comes a second after the list shows.
        std::this_thread::sleep_for(1s);
        return m_pid > 0 && m_list;
    }
    void request(int clip, const std::function<void()>& before) override
    {
        // The movie the user started took the keyboard; the list gets it back.
        m_x.focus(m_list);
        m_x.tap(clip == 0 ? keyHome : keyEnd);
        std::this_thread::sleep_for(settle);
        before();
        m_x.key(keyReturn, true);
        m_x.key(keyReturn, false);
    }

private:
    X& m_x;
    fs::path m_folder;
    pid_t m_pid = 0;
    xcb_window_t m_list = 0;
};

class Mpv : public Player {
public:
    Mpv(const std::string& display, const std::string& output, const std::vector<Clip>& clips) : m_clips(clips)
    {
        m_socket = fs::temp_directory_path() / ("kavelo-first-frame-mpv-" + std::to_string(getpid()));
        // Kavelo's sound outputs: SDL's, where nothing answers, waits 100 ms
        // at about every other open, as chance has it.
        std::vector<std::string> args{"mpv", "--no-config", "--idle=yes", "--geometry=+0+0", "--really-quiet",
                                      "--ao=pipewire,pulse,alsa,jack", "--input-ipc-server=" + m_socket.string()};
        if (output == "gpu-sw")
            args.insert(args.end(), {"--vo=gpu", "--gpu-sw=yes"});
        else
            args.push_back("--vo=x11");
        m_pid = spawn(args, {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=disabled:"});
        for (int attempt = 0; attempt < 400 && m_fd < 0; ++attempt) {
            m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            m_socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
            if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(m_fd);
                m_fd = -1;
                std::this_thread::sleep_for(25ms);
            }
        }
    }
    ~Mpv() override
    {
        if (m_fd >= 0)
            close(m_fd);
        end(m_pid);
        fs::remove(m_socket);
    }
    bool started() override { return m_pid > 0 && m_fd >= 0; }
    void request(int clip, const std::function<void()>& before) override
    {
        // Its events are of no interest, but must not pile up.
        char sink[4096];
        while (read(m_fd, sink, sizeof sink) > 0) {
        }
        std::this_thread::sleep_for(settle);
        std::string line = "{\"command\":[\"loadfile\",\"";
        for (const char ch : m_clips[clip].path) {
            if (ch == '"' || ch == '\\')
                line += '\\';
            line += ch;
        }
        line += "\",\"replace\"]}\n";
        before();
        (void)write(m_fd, line.data(), line.size());
    }

private:
    std::vector<Clip> m_clips;
    fs::path m_socket;
    pid_t m_pid = 0;
    int m_fd = -1;
};

struct Figures {
    std::vector<double> opens;
    std::vector<double> first;
    int failures = 0;
};

// One session: a fresh X server, the player started, a warm-up open of each
// clip (the first also starts Kavelo's engine), then opens measured in turn.
void session(const std::string& named, const std::vector<Clip>& plain, int opens, Figures& figures)
{
    Server server;
    if (server.display.empty()) {
        ++figures.failures;
        return;
    }
    X x(server.display);
    std::vector<Clip> clips = plain;
    std::unique_ptr<Player> player;
    if (named == "mpv-gpu-sw" || named == "mpv-x11") {
        player = std::make_unique<Mpv>(server.display, named.substr(4), clips);
    } else {
        std::string executable = named;
        if (named.rfind("sub:", 0) == 0) {
            executable = named.substr(4);
            for (Clip& clip : clips)
                clip.path = (fs::path(clip.path).parent_path() / "sub" / fs::path(clip.path).filename()).string();
        }
        player = std::make_unique<Kavelo>(x, server.display, executable, clips);
    }
    if (!player->started()) {
        ++figures.failures;
        return;
    }
    std::optional<std::pair<int, int>> spot;
    for (int i = -2; i < opens; ++i) {
        const int clip = (i + 2) % 2;
        Clock::time_point start;
        player->request(clip, [&] { start = Clock::now(); });
        const double ms = waitForColour(x, clips[clip].colour, start, spot);
        if (ms < 0) {
            ++figures.failures;
            return;
        }
        if (i == -2)
            figures.first.push_back(ms);
        else if (i >= 0)
            figures.opens.push_back(ms);
    }
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p * values.size()));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

} // namespace

int main(int argc, char* argv[])
{
    int first = 1;
    int opens = 20;
    if (argc > 1 && std::all_of(argv[1], argv[1] + std::strlen(argv[1]), ::isdigit)) {
        opens = std::max(rounds, std::atoi(argv[1]));
        first = 2;
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: %s [opens] RED BLUE PLAYER...\n", argv[0]);
        return 2;
    }
    const std::vector<Clip> clips{{fs::absolute(argv[first]).string(), {255, 0, 0}},
                                  {fs::absolute(argv[first + 1]).string(), {0, 0, 255}}};
    std::vector<std::string> players(argv + first + 2, argv + argc);
    std::map<std::string, Figures> figures;
    for (int round = 0; round < rounds; ++round)
        for (const std::string& player : players)
            session(player, clips, opens / rounds, figures[player]);

    std::printf("request to first picture on the screen, %d opens each over %d fresh X servers (ms)\n", opens, rounds);
    std::printf("%-44s %8s %8s %8s %8s %8s %12s\n", "player", "median", "p90", "min", "max", "p90/med", "first open");
    for (const std::string& player : players) {
        const Figures& f = figures[player];
        const double median = percentile(f.opens, 0.5);
        std::printf("%-44s %8.1f %8.1f %8.1f %8.1f %8.2f %12.1f", player.c_str(), median, percentile(f.opens, 0.9),
                    percentile(f.opens, 0), percentile(f.opens, 1), percentile(f.opens, 0.9) / median, percentile(f.first, 0.5));
        if (f.failures)
            std::printf("   %d sessions failed", f.failures);
        std::printf("\n");
    }
    std::printf("every open, in order (ms):\n");
    for (const std::string& player : players) {
        std::printf("%s:", player.c_str());
        for (const double ms : figures[player].opens)
            std::printf(" %.0f", ms);
        std::printf("\n");
    }
    const auto median = [&](const std::string& player) { return percentile(figures[player].opens, 0.5); };
    const bool withMpv = figures.count("mpv-gpu-sw") && figures.count("mpv-x11");
    if (withMpv)
        for (const std::string& player : players)
            if (player.rfind("mpv-", 0) != 0)
                std::printf("%s: %.2fx mpv gpu-sw (goal <= 1.0), %.2fx mpv x11 (goal <= 0.3)\n", player.c_str(),
                            median(player) / median("mpv-gpu-sw"), median(player) / median("mpv-x11"));
    return 0;
}
