// Blocks by size, from a whole 30-minute record of 2 leads, which fits in the cache, to a whole day
// of 12 leads: the native build against its floor, and against the floor in the reader's order, at
// the default threads and at one, as a table and as a plot of the ratios against the size.
#ifndef BENCH_BLOCK_SIZES_H
#define BENCH_BLOCK_SIZES_H

#include <cstdio>
#include <string>
#include <vector>

#include "octave_runs.h"

struct BlockSize {
    OctaveBlock block;
    // The fastest of the rounds, [0] at the default threads, [1] at one: the build, its floor, and
    // the floor in the reader's order.
    OctaveRun build[2], floor[2], in_order[2];
    double samples() const { return (double)block.leads * (double)block.frames; }
    double ratio(int one_thread) const { return build[one_thread].seconds / floor[one_thread].seconds; }
    double in_order_ratio(int one_thread) const { return build[one_thread].seconds / in_order[one_thread].seconds; }
};

// The whole of `two_leads` and the first 12 M, 24 M, 100 M and 200 M samples of `day`, then all of it,
// measured in `rounds` rounds, one octave-cli each: every size and both thread settings in turn, the
// build, the floor and the floor in order taken in another order each round, so that a slow spell
// of the machine falls on all of them.
std::vector<BlockSize> block_sizes(const OctaveBlock &two_leads, const OctaveBlock &day, int rounds);

void print_block_sizes(const std::vector<BlockSize> &sizes, FILE *to);

// The same blocks from 12 M samples up, read by the build at the default threads with slabs of each
// height in LEADGRAB_SLAB_FRAMES (262144 frames, one 2 MB page of a column, is the default), against
// the floor, in `rounds` rounds, the floor and the heights taken in turn.
constexpr int slab_height_count = 4;
constexpr int32_t slab_heights_measured[slab_height_count] = {262144, 131072, 65536, 32768};
struct SlabHeights {
    OctaveBlock block;
    OctaveRun floor, build[slab_height_count]; // the fastest of the rounds
};
std::vector<SlabHeights> slab_heights(const std::vector<BlockSize> &sizes, int rounds);

void print_slab_heights(const std::vector<SlabHeights> &rows, FILE *to);

// Writes the plot (BENCH_DATA_DIR/block-sizes.png) through octave-cli; its path, or empty when
// Octave could not plot.
std::string plot_block_sizes(const std::vector<BlockSize> &sizes);

#endif
