// The native rows of make bench: read_212_block against its floor and per-pair reading, and the
// whole call through the stand-in host, timed by Google Benchmark.
#ifndef BENCH_NATIVE_ROWS_H
#define BENCH_NATIVE_ROWS_H

#include <cstdint>
#include <string>
#include <vector>

#include "table.h"

enum Method { reader, floor_of_machine, per_pair, gateway };

struct Block {
    std::string data; // "ecg" or "random"
    std::string path;
    int16_t leads;
    int32_t initial;
    int32_t frames;
};

// Reads the block once by `method` into `out`, which holds its cells, with `bytes` for the floor's
// fread; returns where the cells are (the stand-in host's matrix for the gateway).
const double *read_once(Method method, const Block &b, double *out, unsigned char *bytes);

struct NativeRows {
    std::vector<Row> rows;
    bool targets_met = true, same = true;
    double reader_12_leads = NAN, floor_12_leads = NAN; // on the ECG-like 12-lead block, ns per sample
};

NativeRows native_rows();

#endif
