// The native rows of make bench: read_212_block against its floors and per-pair reading, and the
// whole call through the stand-in host, timed by Google Benchmark and counted by callgrind.
#ifndef BENCH_NATIVE_ROWS_H
#define BENCH_NATIVE_ROWS_H

#include <cmath>
#include <vector>

#include "table.h"

struct NativeRows {
    std::vector<Row> rows;
    bool targets_met = true, same = true;
    double reader_12_leads = NAN, floor_12_leads = NAN; // on the ECG-like 12-lead block, ns per sample
};

NativeRows native_rows();

#endif
