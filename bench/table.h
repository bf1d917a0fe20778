// The one table make bench prints: a row per block and way of reading, each side's targets in it.
#ifndef BENCH_TABLE_H
#define BENCH_TABLE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct Row {
    std::string side, data, leads, start, samples;
    double reader = NAN, floor = NAN, reference = NAN, gateway = NAN; // ns per sample
    std::string instructions, peak, targets;
};

// `value` with `decimals` decimals, a dash for NAN.
std::string fixed(double value, int decimals);

// How a target reads in the table: "yes", or a bold "no".
std::string mark(bool met);

void print_table(const std::vector<Row> &rows, FILE *to);

#endif
