// Instructions per sample of the native ways of reading, counted by callgrind.
#ifndef BENCH_INSTRUCTION_COUNTS_H
#define BENCH_INSTRUCTION_COUNTS_H

#include <initializer_list>
#include <string>

#include "ways.h"

// Instructions per sample of each of `methods` on the first samples of `b` (the whole of a small
// block), joined by " · ", or a dash where valgrind is not installed.
std::string instructions_per_sample(const Block &b, std::initializer_list<Method> methods);

// What this program runs under callgrind when given `--count method path leads initial frames`:
// one read of the slice.
int count_once(char **argv);

#endif
