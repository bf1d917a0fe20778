// The records make bench reads: made once in out/bench and read again each run.
#ifndef BENCH_RECORDS_H
#define BENCH_RECORDS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Twelve leads of an ECG-like waveform at 500 Hz, packed two samples in three bytes.
std::vector<unsigned char> ecg_bytes(int64_t samples);

// Random bytes for as many samples.
std::vector<unsigned char> random_bytes(int64_t samples);

// The bytes of `source` over and over until they hold `samples` samples; a source of whole frames
// keeps every frame whole.
std::vector<unsigned char> repeated_bytes(const std::string &source, int64_t samples);

// The size of the file at `path` in bytes, -1 when there is none.
long long file_size(const std::string &path);

// The path of the record `name` in out/bench, written by `make` unless it is already there (it is
// the same every run), then read once so that it is in the page cache.
std::string record(const std::string &name, const std::function<std::vector<unsigned char>(int64_t)> &make,
                   int64_t samples);

#endif
