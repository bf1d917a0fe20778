// The ways of reading a block natively that make bench sets side by side: read_212_block, its
// floors, per-pair reading and the whole call through the stand-in host. The native rows time
// them and instruction_counts.cpp has callgrind count them.
#ifndef BENCH_WAYS_H
#define BENCH_WAYS_H

#include <cstdint>
#include <string>

enum Method { reader, floor_of_machine, floor_in_chunks, per_pair, gateway };

// The function that does the reading of `method` (not the gateway), as callgrind finds it.
const char *method_function(Method method);

struct Block {
    std::string data; // "ecg", "random" or "mitdb-100"
    std::string path;
    int16_t leads;
    int32_t initial;
    int32_t frames;
};

// Reads the block once by `method` into `out`, which holds its cells, with `bytes` for the floor of
// the machine's fread (the bytes of the block); returns where the cells are (the stand-in host's matrix for
// the gateway).
const double *read_once(Method method, const Block &b, double *out, unsigned char *bytes);

#endif
