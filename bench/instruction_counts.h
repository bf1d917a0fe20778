// Instructions per sample of the native ways of reading, counted by callgrind.
#ifndef BENCH_INSTRUCTION_COUNTS_H
#define BENCH_INSTRUCTION_COUNTS_H

#include <string>

#include "native_rows.h"

// "reader · floor · per-pair" instructions per sample on the first samples of `b`, or a dash
// where valgrind is not installed.
std::string instructions_per_sample(const Block &b);

// What this program runs under callgrind when given `--count method path leads initial frames`:
// one read of the slice.
int count_once(char **argv);

#endif
