// The whole day by threads: the native build and its floor at 1, 2, 4 and 8 threads and at every
// processor, as a table and as a plot of ns per sample against threads.
#ifndef BENCH_DAY_THREADS_H
#define BENCH_DAY_THREADS_H

#include <cstdio>
#include <string>
#include <vector>

#include "octave_runs.h"

struct ThreadCount {
    int threads;
    OctaveRun build, floor; // the fastest of the rounds
    double samples;         // of the day
    double build_ns() const { return build.seconds * 1e9 / samples; }
    double floor_ns() const { return floor.seconds * 1e9 / samples; }
};

// Each thread count's build and floor measured in `rounds` rounds, one octave-cli each, the
// counts and the two sides taken in turn within a round, so that a slow spell of the machine
// falls on all of them.
std::vector<ThreadCount> day_threads(const OctaveBlock &day, int rounds);

void print_day_threads(const std::vector<ThreadCount> &counts, FILE *to);

// Writes the plot (BENCH_DATA_DIR/whole-day-threads.png) through octave-cli; its path, or empty
// when Octave could not plot.
std::string plot_day_threads(const std::vector<ThreadCount> &counts);

#endif
