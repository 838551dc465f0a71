// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting a program and closing it as a user meets it, on an X server: from
// starting the executable until its window is on the screen, painted, and
// from asking the window to close (as a window manager does) until the
// process has ended. Also the peak memory once the window is shown and the
// program has idled.

#include "XScreen.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace startclose {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int idleMs = 2000;
constexpr int timeoutMs = 30000;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string entryPath(int i)
{
    return "/home/user/動画/シリーズ " + std::to_string(i / 100) + "/第" + std::to_string(i) + "話 clip.mpg";
}

void writeSettings(const fs::path& file, int entries)
{
    std::ofstream out(file, std::ios::binary);
    out << "[FILE]\nNum=" << entries << '\n';
    for (int i = 0; i < entries; ++i)
        out << 'F' << i << '=' << entryPath(i) << '\n';
}

struct X {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_atom_t protocols = atom("WM_PROTOCOLS");
    xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    std::vector<uint8_t> image(int x, int y, int w, int h)
    {
        return screenImage(c, screen->root, x, y, w, h);
    }

    // The next top-level window mapped, or 0 after the deadline.
    xcb_window_t waitForMap(Clock::time_point start)
    {
        return nextMappedWindow(c, start + std::chrono::milliseconds(timeoutMs));
    }
};

// "[runs] EXECUTABLE...": the number of runs (5 unless given) and where the executables start in argv; nothing after a usage message.
std::optional<std::pair<int, int>> runsAndFirst(int argc, char* argv[], const char* executables)
{
    int first = 1;
    int runs = 5;
    if (argc > 1 && std::all_of(argv[1], argv[1] + std::strlen(argv[1]), ::isdigit)) {
        runs = std::max(1, std::atoi(argv[1]));
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [runs] %s...\n", argv[0], executables);
        return std::nullopt;
    }
    return std::pair(runs, first);
}

// Whether the X server is there; if so, its root's new windows are watched.
bool watchNewWindows(X& x)
{
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "no X server\n");
        return false;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);
    return true;
}

struct Figures {
    // rss: the peak after idling; shownRss: the peak when the window was painted.
    std::vector<double> start, close, rss, shownRss;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double peakRssMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// One start and close, with a playlist of entries, the close asked for
// shownMs after the first paint; false when the program did not behave. A
// program that keeps no settings (writesSettings false) is only to end well.
bool runOnce(X& x, const fs::path& executable, int entries, Figures& figures, bool writesSettings = true,
             int shownMs = idleMs)
{
    const fs::path folder = fs::temp_directory_path() / ("kavelo-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path program = folder / "kavelo";
    const fs::path settings = folder / "kavelo.ini";
    fs::copy_file(executable, program);
    if (entries > 0)
        writeSettings(settings, entries);

    // What the screen shows before the window comes; a painted window differs from it.
    const std::vector<uint8_t> before = x.image(0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels);
    xcb_flush(x.c);

    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    bool ok = false;
    if (const xcb_window_t window = x.waitForMap(started)) {
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            x.c, xcb_translate_coordinates(x.c, window, x.screen->root, 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
        // A block at the right end of the menu bar: blank there, painted with the rest of the window.
        const int bx = std::clamp(place->dst_x + size->width - 16, 0, x.screen->width_in_pixels - 8);
        const int by = std::clamp(place->dst_y + 4, 0, x.screen->height_in_pixels - 8);
        free(place);
        free(size);
        std::vector<uint8_t> old;
        for (int row = 0; row < 8; ++row) {
            const size_t at = (size_t(by + row) * x.screen->width_in_pixels + bx) * 4;
            old.insert(old.end(), before.begin() + at, before.begin() + at + 8 * 4);
        }
        while (x.image(bx, by, 8, 8) == old && msSince(started) < timeoutMs)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const double shown = msSince(started);
        const double shownRss = peakRssMiB(pid);

        std::this_thread::sleep_for(std::chrono::milliseconds(shownMs));
        const double rss = peakRssMiB(pid);

        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x.protocols;
        message.data.data32[0] = x.deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        const Clock::time_point closing = Clock::now();
        xcb_send_event(x.c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x.c);
        int status = 0;
        waitpid(pid, &status, 0);
        const double closed = msSince(closing);
        pid = 0;

        std::ifstream written(settings, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        const bool saved = text.find("Num=" + std::to_string(entries)) != std::string::npos;
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (saved || !writesSettings) && shown < timeoutMs;
        if (ok) {
            figures.start.push_back(shown);
            figures.close.push_back(closed);
            figures.rss.push_back(rss);
            figures.shownRss.push_back(shownRss);
        }
    }
    if (pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    fs::remove_all(folder);
    return ok;
}

}
