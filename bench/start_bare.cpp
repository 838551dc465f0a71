// SPDX-License-Identifier: GPL-3.0-or-later
// Kavelo's start with no settings and its idle peak memory against a bare Qt
// Widgets window (bench_bare_window, built with this bench), in one run,
// alternating, so both share the machine's moods. The peak is also read at
// the moment the window is painted, before anything loaded after it.
// Run on an X server: bench_start_bare [runs] KAVELO...

#include "StartClose.h"

namespace {
using namespace startclose;
}

int main(int argc, char* argv[])
{
    const auto arguments = runsAndFirst(argc, argv, "KAVELO");
    if (!arguments)
        return 2;
    const auto [runs, first] = *arguments;
    X x;
    if (!watchNewWindows(x))
        return 2;

    const fs::path bare = fs::canonical("/proc/self/exe").parent_path() / "bench_bare_window";
    Figures bareFigures;
    std::map<int, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        if (!runOnce(x, bare, 0, bareFigures, false)) {
            std::fprintf(stderr, "%s: no window, or the close failed\n", bare.c_str());
            return 1;
        }
        for (int program = first; program < argc; ++program)
            if (!runOnce(x, argv[program], 0, figures[program])) {
                std::fprintf(stderr, "%s: no window, or the close failed\n", argv[program]);
                return 1;
            }
    }

    std::printf("median of %d runs, no settings\n", runs);
    std::printf("%-44s %9s %6s %13s %6s %13s %6s\n", "program", "start ms", "ratio", "shown MiB", "ratio",
                "idle peak MiB", "ratio");
    const auto row = [&](const char* name, const Figures& f) {
        std::printf("%-44s %9.1f %6.2f %13.1f %6.2f %13.1f %6.2f\n", name, median(f.start),
                    median(f.start) / median(bareFigures.start), median(f.shownRss),
                    median(f.shownRss) / median(bareFigures.shownRss), median(f.rss),
                    median(f.rss) / median(bareFigures.rss));
    };
    row("bare window", bareFigures);
    for (int program = first; program < argc; ++program)
        row(argv[program], figures[program]);
    std::printf("goal: start <= 1.25, idle peak <= 1.5 of the bare window\n");
    return 0;
}
