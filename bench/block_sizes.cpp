// Blocks by size at the default threads and at one, each setting in LEADGRAB_THREADS for the build and
// its floor alike.
#include "block_sizes.h"

#include <cstdlib>

#include "table.h"

static const char *const thread_settings[2] = {"", "LEADGRAB_THREADS=1"};

std::vector<BlockSize> block_sizes(const OctaveBlock &two_leads, const OctaveBlock &day, int rounds)
{
    std::vector<BlockSize> sizes = {{two_leads, {}, {}}};
    for (int64_t samples : {12000000LL, 24000000LL, 100000000LL, 200000000LL}) {
        std::string name = "the whole day's first " + fixed((double)samples / 1e6, 0) + " M samples";
        sizes.push_back({{name, day.path, day.leads, samples / day.leads, 1}, {}, {}});
    }
    sizes.push_back({day, {}, {}});
    for (BlockSize &size : sizes)
        size.block.reps = size.samples() < 50e6 ? 5 : 1;
    for (int round = 0; round < rounds; round++)
        for (BlockSize &size : sizes)
            for (int one_thread = 0; one_thread < 2; one_thread++)
                for (int side = 0; side < 2; side++) {
                    bool build = (side + round) % 2 == 0;
                    OctaveRun run = octave_run(build ? "leadgrab" : "oct_floor", build ? BENCH_OCT_DIR : "",
                                               size.block, size.block.reps, thread_settings[one_thread]);
                    OctaveRun &kept = build ? size.build[one_thread] : size.floor[one_thread];
                    if (std::isnan(kept.seconds) || run.seconds < kept.seconds)
                        kept = run;
                }
    return sizes;
}

void print_block_sizes(const std::vector<BlockSize> &sizes, FILE *to)
{
    std::fprintf(to, "| block | samples | MB | T | build ms | floor ms | build ÷ floor | T = 1: build ms | floor ms | "
                     "build ÷ floor |\n");
    std::fprintf(to, "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const BlockSize &s : sizes) {
        std::fprintf(to, "| %s | %s M | %s | %s | %s | %s | %s | %s | %s | %s |\n", s.block.name.c_str(),
                     fixed(s.samples() / 1e6, 1).c_str(), fixed(8 * s.samples() / 1e6, 0).c_str(),
                     fixed(s.floor[0].threads, 0).c_str(), fixed(s.build[0].seconds * 1e3, 2).c_str(),
                     fixed(s.floor[0].seconds * 1e3, 2).c_str(), fixed(s.ratio(0), 2).c_str(),
                     fixed(s.build[1].seconds * 1e3, 2).c_str(), fixed(s.floor[1].seconds * 1e3, 2).c_str(),
                     fixed(s.ratio(1), 2).c_str());
    }
}

std::string plot_block_sizes(const std::vector<BlockSize> &sizes)
{
    const std::string png = BENCH_DATA_DIR "/block-sizes.png";
    std::string samples, at_default, at_one;
    for (const BlockSize &s : sizes) {
        samples += " " + fixed(s.samples(), 0);
        at_default += " " + fixed(s.ratio(0), 4);
        at_one += " " + fixed(s.ratio(1), 4);
    }
    std::string eval = "plot_block_sizes([" + samples + "], [" + at_default + "], [" + at_one + "], '" + png + "')";
    std::string command = "LC_ALL=C.UTF-8 " + std::string(BENCH_OCTAVE_CLI) +
                          " --no-gui --norc --quiet --no-history --path " BENCH_SCRIPTS " --eval \"" + eval + "\"";
    std::remove(png.c_str());
    return std::system(command.c_str()) == 0 ? png : "";
}
