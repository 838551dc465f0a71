// SPDX-License-Identifier: GPL-3.0-or-later
// The real program closed while it loads its engine, next to closed once the
// engine is loaded: from asking the list window to close (as a window manager
// does) until the process has ended. The early close comes 50 ms after the
// window's first paint, when the load, begun after that paint, is under way;
// the late one after the program has idled for 2 s. A run ends well when the
// program exits with 0 and its settings written: a crash or a sanitizer's
// report fails it. Runs alternate, so figures side by side share the
// machine's moods. For a sanitized build, give the test suite's sanitizer
// settings (tests/CMakeLists.txt) in the environment.
// Run on an X server: bench_close_during_load [runs] EXECUTABLE...

#include "StartClose.h"

namespace {
using namespace startclose;

constexpr int earlyMs = 50;

struct Closes {
    Figures early, late;
    int earlyFailed = 0, lateFailed = 0;
};

void print(const char* label, const std::vector<double>& close, int failed)
{
    if (close.empty())
        std::printf("  %-30s %10s %10s %8d\n", label, "-", "-", failed);
    else
        std::printf("  %-30s %10.1f %10.1f %8d\n", label, median(close), *std::max_element(close.begin(), close.end()),
                    failed);
}

} // namespace

int main(int argc, char* argv[])
{
    const auto arguments = runsAndFirst(argc, argv, "EXECUTABLE");
    if (!arguments)
        return 2;
    const auto [runs, first] = *arguments;
    X x;
    if (!watchNewWindows(x))
        return 2;

    std::map<int, Closes> closes;
    for (int run = 0; run < runs; ++run)
        for (int program = first; program < argc; ++program) {
            Closes& c = closes[program];
            c.earlyFailed += !runOnce(x, argv[program], 0, c.early, true, earlyMs);
            c.lateFailed += !runOnce(x, argv[program], 0, c.late, true, idleMs);
        }

    for (int program = first; program < argc; ++program) {
        const Closes& c = closes[program];
        std::printf("%s: %d runs each\n", argv[program], runs);
        std::printf("  %-30s %10s %10s %8s\n", "close", "median ms", "slowest", "failed");
        print("50 ms after the first paint", c.early.close, c.earlyFailed);
        print("after the load (2 s idle)", c.late.close, c.lateFailed);
        std::printf("\n");
    }
    return 0;
}
