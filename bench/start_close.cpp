// SPDX-License-Identifier: GPL-3.0-or-later
// Start and close of the real program, as a user meets them: from starting
// the executable until its list window is on the screen, painted, and from
// asking the window to close (as a window manager does) until the process
// has ended, its settings written. Each executable is copied into a folder of
// its own with no settings, or with a playlist of 1,000 or 100,000 entries.
// Also the peak memory once the window is shown and the program has idled.
// Runs alternate over programs and playlists, so figures side by side share
// the machine's moods.
// Run on an X server: bench_start_close [runs] EXECUTABLE...

#include "StartClose.h"

namespace {
using namespace startclose;

const int playlists[] = {0, 1000, 100000};

const char* label(int entries)
{
    return entries == 0 ? "no settings" : entries == 1000 ? "1,000 entries" : "100,000 entries";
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

    std::map<std::pair<int, int>, Figures> figures;
    for (int run = 0; run < runs; ++run)
        for (int program = first; program < argc; ++program)
            for (const int entries : playlists)
                if (!runOnce(x, argv[program], entries, figures[{program, entries}])) {
                    std::fprintf(stderr, "%s with %s: no window, or the close failed\n", argv[program],
                                 label(entries));
                    return 1;
                }

    for (int program = first; program < argc; ++program) {
        std::printf("%s: median of %d runs\n", argv[program], runs);
        std::printf("  %-16s %10s %7s %10s %14s %16s\n", "playlist", "start ms", "ratio", "close ms", "slowest close", "idle peak MiB");
        const double empty = median(figures[{program, 0}].start);
        for (const int entries : playlists) {
            const Figures& f = figures[{program, entries}];
            std::printf("  %-16s %10.1f %7.2f %10.1f %14.1f %16.1f\n", label(entries), median(f.start),
                        median(f.start) / empty, median(f.close), *std::max_element(f.close.begin(), f.close.end()),
                        median(f.rss));
        }
        std::printf("  goal with 100,000 entries: start <= %.1f ms, every close <= 150 ms\n\n",
                    std::max(empty + 120, 1.3 * empty));
    }
    return 0;
}
