// make bench: how fast leadgrab reads, against what the machine and the host allow, measured side
// by side in one run and printed as one table: the native rows (native_rows.cpp: the ways of
// reading of ways.cpp, timed, with callgrind's instruction counts from instruction_counts.cpp)
// and the Octave rows (octave_rows.cpp, each figure from an octave-cli of its own:
// octave_runs.cpp) on the records of records.cpp; then the whole day by threads, and blocks by
// size, each as a table and a plot (day_threads.cpp, block_sizes.cpp), and the large blocks by slab
// height (block_sizes.cpp); loops of calls under a CPU quota (quota_loops.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "block_sizes.h"
#include "day_threads.h"
#include "instruction_counts.h"
#include "native_rows.h"
#include "octave_rows.h"
#include "quota_loops.h"
#include "table.h"

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--count") == 0)
        return count_once(argv);
    // The rows' repetitions run in a random order among each other, so that a slow spell of the
    // machine does not fall on one row alone; older versions of the library ignore the flag.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int arg_count = (int)args.size();
    benchmark::Initialize(&arg_count, args.data());
    NativeRows native = native_rows();
    OctaveRows octave = octave_rows(native.reader_12_leads, native.floor_12_leads);

    std::vector<Row> rows = native.rows;
    rows.insert(rows.end(), octave.rows.begin(), octave.rows.end());
    std::printf("\n");
    print_table(rows, stdout);
    std::printf("\nreader = read_212_block (native) or leadgrab (Octave, the build the side names); floor = one fread "
                "of the same bytes plus writing as many doubles (native), the reader's own freads of 16384 pairs, "
                "each followed by writing that chunk's cells once as the reader does, two columns at a time (native, "
                "floor in chunks), a MEX "
                "that only makes and returns a matrix of the same size (Octave, MEX build: the MEX host floor) or an "
                ".oct that makes the matrix as the native build does, uninitialised and advised to use 2 MB pages, "
                "and with the threads the build reads it with, T in the side's name, each one run of it, reads the "
                "block's bytes from the file in chunks of 16384 pairs and writes every cell once with streaming "
                "stores (Octave, native build: the native floor); reference = per-pair reading, one fread of three bytes per pair "
                "(native) or a vectorised decoder written in Octave (Octave); gateway = the whole call through the "
                "stand-in host, which makes and zeroes the matrix. Times are the best of the repetitions; ratios are "
                "taken in this run. Instructions are counted by callgrind in the reading function alone, on the first "
                "1.2 M samples of the block (the whole of a smaller one); for the Octave rows, read_212_block and "
                "the floor in chunks, natively on the same block.\n");
    std::printf("results: native reader %s per-pair reading on every block; both Octave builds %s the Octave decoder "
                "on both records, and the native build on the first, middle and last %lld frames of the whole day\n",
                native.same ? "equal to" : "DIFFERENT FROM", octave.same ? "equal to" : "NOT ALL EQUAL TO",
                (long long)day_piece);
    auto met = [](bool ok) { return ok ? "met" : "NOT MET"; };
    std::printf("targets: native %s; Octave MEX build: host floor %s, decoder %s, peak memory %s; Octave native build: "
                "MEX host floor %s, native floor on 12 M samples %s, whole day near the native floor %s and against "
                "T = 1 %s, 1 to 3 leads against ranges %s, 10 s window against T = 1 %s, peak memory %s\n",
                met(native.targets_met), met(octave.mex_floor_ok), met(octave.mex_decoder_ok), met(octave.mex_peak_ok),
                met(octave.oct_mex_floor_ok), met(octave.oct_floor_ok), met(octave.day_floor_ok),
                met(octave.day_threads_ok), met(octave.few_leads_ok), met(octave.window_ok), met(octave.oct_peak_ok));

    std::printf("\nThe whole day (ECG-like, 12 leads, 500 Hz, 518.4 M samples) in Octave by threads "
                "(LEADGRAB_THREADS), the native build and its floor, the best of 3 rounds:\n\n");
    print_day_threads(octave.day_threads, stdout);
    std::string plot = plot_day_threads(octave.day_threads);
    std::printf("\nplot: %s\n", plot.empty() ? "NOT WRITTEN (octave-cli could not plot)" : plot.c_str());

    std::printf("\nBlocks by size in Octave, the native build, its floor and the floor in the reader's order (the "
                "floor's threads taking the block's slabs or ranges as the build does, each chunk's frames written in "
                "every column) at the default threads (T) and at one, the best of 5 rounds:\n\n");
    std::vector<BlockSize> sizes = block_sizes(octave.two_leads, octave.day, 5);
    print_block_sizes(sizes, stdout);
    bool large_ok = true;
    for (const BlockSize &s : sizes)
        large_ok = large_ok && (s.samples() < 12e6 || s.ratio(0) <= 1.10);
    std::printf("\ntargets: every block from 12 M samples up within 1.10× its floor at the default threads %s; the "
                "whole day within 1.05× %s (%s×)\n",
                met(large_ok), met(sizes.back().ratio(0) <= 1.05), fixed(sizes.back().ratio(0), 2).c_str());
    double lowest = INFINITY, highest = 0;
    for (const BlockSize &s : sizes)
        if (s.samples() >= 12e6) {
            lowest = std::min(lowest, s.in_order_ratio(0));
            highest = std::max(highest, s.in_order_ratio(0));
        }
    std::printf("against the floor in the reader's order, from 12 M samples up at the default threads: %s× to %s×\n",
                fixed(lowest, 2).c_str(), fixed(highest, 2).c_str());
    std::string sizes_plot = plot_block_sizes(sizes);
    std::printf("\nplot: %s\n", sizes_plot.empty() ? "NOT WRITTEN (octave-cli could not plot)" : sizes_plot.c_str());

    std::printf("\nThe same blocks from 12 M samples up, the native build at the default threads in slabs of each height "
                "(LEADGRAB_SLAB_FRAMES), against the floor, the best of 3 rounds:\n\n");
    print_slab_heights(slab_heights(sizes, 3), stdout);

    std::printf("\nLoops of 8 calls back to back on 100 M samples (ECG-like, 12 leads), the native build, under a "
                "2-CPU quota (cpu.cfs_quota_us 200000 per cpu.cfs_period_us 100000) and without, each setting in 5 "
                "rounds of 3 loops, the settings in turn; ms a call:\n\n");
    print_quota_loops(quota_loops(5), stdout);
    return native.same && octave.same ? 0 : 1;
}
