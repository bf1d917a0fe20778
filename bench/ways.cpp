// The ways of reading natively. Per-pair reading is the reference: one fread of three bytes per
// pair, as the reader was first described. The floor of the machine is one fread of the block's
// bytes and as many doubles written; the floor in chunks reads the same bytes in the reader's own
// freads of 16384 pairs and writes every cell once in the reader's order, each chunk's share of
// every column in turn.
#include "ways.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "leadgrab.h"
#include "standin.h"

const char *method_function(Method method)
{
    const char *const names[] = {"read_212_block", "floor_read", "chunk_floor_read", "per_pair_read", "mexFunction"};
    return names[method];
}

// The reference; the file is known to be long enough. A two-phase machine and a branch for the sign.
extern "C" __attribute__((noinline)) void per_pair_read(FILE *stream, int16_t num_leads, int32_t initial_sample,
                                                        int32_t num_samples, double *out)
{
    int32_t first = num_leads * initial_sample;
    unsigned char pair[3] = {0, 0, 0};
    int phase = 0, pending_high = 0;
    if (first % 2 == 0) {
        std::fseek(stream, (long)(1.5 * first), SEEK_SET);
    } else {
        std::fseek(stream, (long)(1.5 * (first - 1)), SEEK_SET);
        std::fread(pair, 1, 3, stream);
        pending_high = pair[1] & 0xF0;
        phase = 1;
    }
    for (int32_t i = 0; i < num_samples; i++) {
        for (int16_t j = 0; j < num_leads; j++) {
            int32_t value;
            if (phase == 0) {
                std::fread(pair, 1, 3, stream);
                int low = pair[1] & 0x0F;
                pending_high = pair[1] & 0xF0;
                value = low <= 7 ? pair[0] + 256 * low : pair[0] + 256 * low - 4096;
                phase = 1;
            } else {
                value = pending_high <= 0x7F ? pair[2] + 16 * pending_high : pair[2] + 16 * pending_high - 4096;
                phase = 0;
            }
            out[i + j * num_samples] = value;
        }
    }
}

// The pairs from the one holding the block's first sample to the one holding its last.
static int64_t block_pairs(int16_t num_leads, int32_t initial_sample, int32_t num_samples)
{
    int64_t first = (int64_t)num_leads * initial_sample, cells = (int64_t)num_leads * num_samples;
    return (first + cells + 1) / 2 - first / 2;
}

static void seek_block(FILE *stream, int16_t num_leads, int32_t initial_sample)
{
    std::fseek(stream, (long)((int64_t)num_leads * initial_sample / 2 * 3), SEEK_SET);
}

extern "C" __attribute__((noinline)) void floor_read(FILE *stream, int16_t num_leads, int32_t initial_sample,
                                                     int32_t num_samples, double *out, unsigned char *bytes)
{
    size_t wanted = (size_t)(3 * block_pairs(num_leads, initial_sample, num_samples));
    seek_block(stream, num_leads, initial_sample);
    if (std::fread(bytes, 1, wanted, stream) != wanted)
        std::abort();
    std::fill(out, out + (int64_t)num_leads * num_samples, (double)bytes[0]);
}

// Rows `from` to `to` of lead j's column among cells `cell` to `next` of the block.
static void lead_rows(int64_t cell, int64_t next, int16_t num_leads, int16_t j, int64_t *from, int64_t *to)
{
    *from = (cell + num_leads - 1 - j) / num_leads;
    *to = (next + num_leads - 1 - j) / num_leads;
}

// Writes `value` to rows `from` to `to` of `column`, two rows a turn.
static void write_rows(double *column, int64_t from, int64_t to, double value)
{
    int64_t r = from;
    for (; r + 2 <= to; r += 2) {
        column[r] = value;
        column[r + 1] = value;
    }
    if (r < to)
        column[r] = value;
}

// Into a chunk on the stack, as the reader's: freads into the start of a large buffer measured
// slower here, by up to a third of the floor.
extern "C" __attribute__((noinline)) void chunk_floor_read(FILE *stream, int16_t num_leads, int32_t initial_sample,
                                                           int32_t num_samples, double *out)
{
    const int64_t pairs_per_chunk = 16384;
    unsigned char bytes[3 * pairs_per_chunk];
    int64_t pairs_left = block_pairs(num_leads, initial_sample, num_samples);
    int64_t cells = (int64_t)num_leads * num_samples;
    int64_t cell = 0, skip = ((int64_t)num_leads * initial_sample) & 1; // an odd start skips a first sample
    seek_block(stream, num_leads, initial_sample);
    while (pairs_left > 0) {
        size_t pairs = (size_t)std::min(pairs_left, pairs_per_chunk);
        if (std::fread(bytes, 1, 3 * pairs, stream) != 3 * pairs)
            std::abort();
        // This chunk's cells, cell to next, two columns at a time, as the reader stores them.
        int64_t next = std::min(cells, cell + 2 * (int64_t)pairs - skip);
        double value = bytes[0];
        for (int16_t j = 0; j < num_leads; j += 2) {
            double *a = out + (int64_t)j * num_samples, *b = a + num_samples;
            int64_t from_a, to_a, from_b, to_b;
            lead_rows(cell, next, num_leads, j, &from_a, &to_a);
            if (j + 1 == num_leads) {
                write_rows(a, from_a, to_a, value);
                continue;
            }
            lead_rows(cell, next, num_leads, (int16_t)(j + 1), &from_b, &to_b);
            int64_t both_from = std::max(from_a, from_b), both_to = std::min(to_a, to_b);
            for (int64_t r = both_from; r < both_to; r++) {
                a[r] = value;
                b[r] = value;
            }
            write_rows(a, from_a, both_from, value);
            write_rows(a, both_to, to_a, value);
            write_rows(b, from_b, both_from, value);
            write_rows(b, both_to, to_b, value);
        }
        cell = next;
        skip = 0;
        pairs_left -= (int64_t)pairs;
    }
}

const double *read_once(Method method, const Block &b, double *out, unsigned char *bytes)
{
    if (method == gateway) {
        standin::reset();
        const mxArray *in[4] = {standin::text(b.path), standin::number(b.leads), standin::number(b.initial),
                                standin::number(b.initial + b.frames - 1)};
        mxArray *result[1] = {nullptr};
        if (standin::call(mexFunction, 1, result, 4, in))
            std::abort();
        return mxGetPr(result[0]);
    }
    FILE *stream = std::fopen(b.path.c_str(), "rb");
    if (stream == nullptr)
        std::abort();
    if (method == reader && read_212_block(stream, b.leads, b.initial, b.frames, out) != READ_212_COMPLETE)
        std::abort();
    if (method == per_pair)
        per_pair_read(stream, b.leads, b.initial, b.frames, out);
    if (method == floor_of_machine)
        floor_read(stream, b.leads, b.initial, b.frames, out, bytes);
    if (method == floor_in_chunks)
        chunk_floor_read(stream, b.leads, b.initial, b.frames, out);
    std::fclose(stream);
    return out;
}
