// Blocks by size, from a whole 30-minute record of 2 leads, which fits in the cache, to a whole day
// of 12 leads: the native build against its floor at the default threads and at one, as a table and
// as a plot of build ÷ floor against the size.
#ifndef BENCH_BLOCK_SIZES_H
#define BENCH_BLOCK_SIZES_H

#include <cstdio>
#include <string>
#include <vector>

#include "octave_runs.h"

struct BlockSize {
    OctaveBlock block;
    OctaveRun build[2], floor[2]; // the fastest of the rounds: [0] at the default threads, [1] at one
    double samples() const { return (double)block.leads * (double)block.frames; }
    double ratio(int one_thread) const { return build[one_thread].seconds / floor[one_thread].seconds; }
};

// The whole of `two_leads` and the first 12 M, 24 M, 100 M and 200 M samples of `day`, then all of it,
// measured in `rounds` rounds, one octave-cli each: every size and both thread settings in turn, the
// build first in one round and the floor first in the next, so that a slow spell of the machine
// falls on all of them.
std::vector<BlockSize> block_sizes(const OctaveBlock &two_leads, const OctaveBlock &day, int rounds);

void print_block_sizes(const std::vector<BlockSize> &sizes, FILE *to);

// Writes the plot (BENCH_DATA_DIR/block-sizes.png) through octave-cli; its path, or empty when
// Octave could not plot.
std::string plot_block_sizes(const std::vector<BlockSize> &sizes);

#endif
