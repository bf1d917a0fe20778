// The Octave rows of make bench: the MEX build and the native build, each beside its floor, and
// the decoder written in Octave; the native build at the threads it reads with by default and at
// one thread.
#ifndef BENCH_OCTAVE_ROWS_H
#define BENCH_OCTAVE_ROWS_H

#include <cstdint>
#include <vector>

#include "day_threads.h"
#include "table.h"

const int64_t day_piece = 100000; // the frames of each piece of the whole day checked against the decoder

struct OctaveRows {
    std::vector<Row> rows;
    bool mex_floor_ok = true, mex_decoder_ok = true, mex_peak_ok = true;
    bool oct_mex_floor_ok = true, oct_floor_ok = true, day_floor_ok = true, day_threads_ok = true;
    bool window_ok = true, oct_peak_ok = true, few_leads_ok = true, same = true;
    std::vector<ThreadCount> day_threads; // the whole day by threads
    OctaveBlock two_leads, day;           // the whole 2-lead record and the whole day, for the blocks by size
};

// `reader_12_leads` and `floor_12_leads` are the native rows' figures on 12 leads, in ns per
// sample, which say what bounds the native build's floor target where it is missed.
OctaveRows octave_rows(double reader_12_leads, double floor_12_leads);

#endif
