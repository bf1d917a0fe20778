// Blocks by size at the default threads and at one, each setting in LEADGRAB_THREADS for the build and
// its floors alike; and the large ones by slab height, set in LEADGRAB_SLAB_FRAMES for the build.
#include "block_sizes.h"

#include <cstdlib>

#include "table.h"

// Indexed by one_thread, like the build, floor and in_order arrays of BlockSize: entry 1 asks for
// one thread. Swapping the entries would put the figures under the wrong half of the table.
static const char *const thread_settings[2] = {"", "LEADGRAB_THREADS=1"};

// The result runs from two_leads through the growing slices of the day to the whole day, which
// must stay last: main takes sizes.back() as the whole day for its 1.05× target.
std::vector<BlockSize> block_sizes(const OctaveBlock &two_leads, const OctaveBlock &day, int rounds)
{
    std::vector<BlockSize> sizes = {{two_leads, {}, {}, {}}};
    for (int64_t samples : {12000000LL, 24000000LL, 100000000LL, 200000000LL}) {
        // The name gives the round figure, but the block holds whole frames only. With 12 leads,
        // 100000000 / 12 gives 8333333 frames, so 99999996 samples are read.
        std::string name = "the whole day's first " + fixed((double)samples / 1e6, 0) + " M samples";
        sizes.push_back({{name, day.path, day.leads, samples / day.leads, 1}, {}, {}, {}});
    }
    sizes.push_back({day, {}, {}, {}});
    // This replaces the reps that the blocks came with, in the copies held here. The 12 M and 24 M
    // slices get 5 and the slices from 100 M up get 1; slab_heights later reuses these counts.
    for (BlockSize &size : sizes)
        size.block.reps = size.samples() < 50e6 ? 5 : 1;
    for (int round = 0; round < rounds; round++)
        for (BlockSize &size : sizes)
            for (int one_thread = 0; one_thread < 2; one_thread++)
                for (int side = 0; side < 3; side++) {
                    // Round 0 takes 0, 1, 2, round 1 takes 1, 2, 0 and round 2 takes 2, 0, 1, so
                    // no side keeps the first place.
                    int what = (side + round) % 3; // 0 the build, 1 the floor, 2 the floor in order
                    static const char *const names[3] = {"leadgrab", "oct_floor", "oct_floor_in_order"};
                    OctaveRun run = octave_run(names[what], what == 0 ? BENCH_OCT_DIR : "", size.block,
                                               size.block.reps, thread_settings[one_thread]);
                    // These point into `size`, so the fastest run lands in the result itself.
                    // Their order must match `names` and the numbering of `what`, or a floor's
                    // time would be stored as the build's.
                    OctaveRun *kept[3] = {size.build, size.floor, size.in_order};
                    keep_fastest(kept[what][one_thread], run);
                }
    return sizes;
}

// A row is four leading cells and then five for each thread setting, 14 in all. A new column has
// to be added to the header, the separator and the row together.
void print_block_sizes(const std::vector<BlockSize> &sizes, FILE *to)
{
    std::fprintf(to, "| block | samples | MB | T | build ms | floor ms | build ÷ floor | in order ms | build ÷ in order "
                     "| T = 1: build ms | floor ms | build ÷ floor | in order ms | build ÷ in order |\n");
    std::fprintf(to, "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const BlockSize &s : sizes) {
        // MB is the size of the matrix at 8 bytes a sample, not of the file: 12 M samples make 96
        // MB. T is taken from the floor's run at the default threads.
        std::fprintf(to, "| %s | %s M | %s | %s", s.block.name.c_str(), fixed(s.samples() / 1e6, 1).c_str(),
                     fixed(8 * s.samples() / 1e6, 0).c_str(), fixed(s.floor[0].threads, 0).c_str());
        for (int one_thread = 0; one_thread < 2; one_thread++)
            std::fprintf(to, " | %s | %s | %s | %s | %s", fixed(s.build[one_thread].seconds * 1e3, 2).c_str(),
                         fixed(s.floor[one_thread].seconds * 1e3, 2).c_str(), fixed(s.ratio(one_thread), 2).c_str(),
                         fixed(s.in_order[one_thread].seconds * 1e3, 2).c_str(),
                         fixed(s.in_order_ratio(one_thread), 2).c_str());
        std::fprintf(to, " |\n");
    }
}

// Only the blocks and their reps are taken from `sizes`; the floor is timed afresh here, so each
// ratio compares runs of the same rounds.
std::vector<SlabHeights> slab_heights(const std::vector<BlockSize> &sizes, int rounds)
{
    std::vector<SlabHeights> rows;
    // The bound is inclusive: at 12 leads the smallest slice is 1000000 frames, exactly 12e6
    // samples, and is kept.
    for (const BlockSize &size : sizes)
        if (size.samples() >= 12e6)
            rows.push_back({size.block, {}, {}});
    for (int round = 0; round < rounds; round++)
        for (SlabHeights &row : rows)
            for (int side = 0; side <= slab_height_count; side++) {
                // The floor and each height in turn, starting at another in each round.
                int what = (side + round) % (slab_height_count + 1);
                // Indexes 0 to 3 are heights and 4 is the floor. Round 1, for example, goes 1, 2,
                // 3, floor, 0. One floor a round serves all the heights of the row.
                if (what == slab_height_count) {
                    keep_fastest(row.floor, octave_run("oct_floor", "", row.block, row.block.reps));
                    continue;
                }
                std::string setting = "LEADGRAB_SLAB_FRAMES=" + std::to_string(slab_heights_measured[what]);
                keep_fastest(row.build[what], octave_run("leadgrab", BENCH_OCT_DIR, row.block, row.block.reps, setting));
            }
    return rows;
}

// The header, separator and rows all take two columns per height from the same list, so they stay
// in step when a height is added.
void print_slab_heights(const std::vector<SlabHeights> &rows, FILE *to)
{
    std::fprintf(to, "| block | samples | T | floor ms |");
    for (int32_t frames : slab_heights_measured)
        std::fprintf(to, " slabs of %d frames: build ms | ÷ floor |", (int)frames);
    std::fprintf(to, "\n|---|---|---|---|");
    for (int k = 0; k < slab_height_count; k++)
        std::fprintf(to, "---|---|");
    std::fprintf(to, "\n");
    for (const SlabHeights &row : rows) {
        std::fprintf(to, "| %s | %s M | %s | %s |", row.block.name.c_str(),
                     fixed((double)row.block.leads * (double)row.block.frames / 1e6, 1).c_str(),
                     fixed(row.floor.threads, 0).c_str(), fixed(row.floor.seconds * 1e3, 2).c_str());
        for (const OctaveRun &build : row.build)
            std::fprintf(to, " %s | %s |", fixed(build.seconds * 1e3, 2).c_str(),
                         fixed(build.seconds / row.floor.seconds, 2).c_str());
        std::fprintf(to, "\n");
    }
}

// The four lists are filled in one pass, so the same position in each belongs to the same block.
std::string plot_block_sizes(const std::vector<BlockSize> &sizes)
{
    const std::string png = BENCH_DATA_DIR "/block-sizes.png";
    std::string samples, at_default, at_one, in_order;
    for (const BlockSize &s : sizes) {
        samples += " " + fixed(s.samples(), 0);
        at_default += " " + fixed(s.ratio(0), 4);
        at_one += " " + fixed(s.ratio(1), 4);
        in_order += " " + fixed(s.in_order_ratio(0), 4);
    }
    // The shell command wraps this code in double quotes, so the path inside it is in single
    // quotes. The function called is the Octave one of the same name.
    std::string eval = "plot_block_sizes([" + samples + "], [" + at_default + "], [" + at_one + "], [" + in_order +
                       "], '" + png + "')";
    std::string command = "LC_ALL=C.UTF-8 " + std::string(BENCH_OCTAVE_CLI) +
                          " --no-gui --norc --quiet --no-history --path " BENCH_SCRIPTS " --eval \"" + eval + "\"";
    // An earlier run's plot is removed first, so that it can't pass for this run's if plotting
    // fails.
    std::remove(png.c_str());
    return std::system(command.c_str()) == 0 ? png : "";
}
