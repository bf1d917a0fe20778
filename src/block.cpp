/* The block that a call asks for, and the reader that unpacks it from the file. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>

#include "leadgrab.h"

/*
 * The seek to the first wanted pair. fseek takes its offset as a long, which
 * is 32 bits in 32-bit builds and on Windows even in 64-bit builds; a 64-bit
 * Windows build seeks with _fseeki64 instead, so that it reaches every pair
 * of a file of any size. Where the offset is a 32-bit long, a pair that
 * starts past 2 GiB lies outside the file.
 */
#if defined(_WIN64)
#define SEEK_OFFSET_MAX INT64_MAX
#define SEEK_TO(stream, offset) _fseeki64(stream, offset, SEEK_SET)
#else
#define SEEK_OFFSET_MAX LONG_MAX
#define SEEK_TO(stream, offset) fseek(stream, (long)(offset), SEEK_SET)
#endif

/*
 * Pairs fetched by one fread (few stream calls), and pairs decoded at a time: a
 * piece small enough that its samples stay in the first-level cache while they
 * are stored lead by lead. Both buffers live on the stack (50 KiB).
 */
#define PAIRS_PER_CHUNK 16384
#define PAIRS_PER_PIECE 256

/* The 12-bit values are sign-extended without a branch: bit 11 flipped, then its weight taken off. */
static int32_t first_sample(const unsigned char *pair)
{
    int32_t value = pair[0] | (pair[1] & 0x0F) << 8;
    return (value ^ 0x800) - 0x800;
}

static int32_t second_sample(const unsigned char *pair)
{
    int32_t value = pair[2] | (pair[1] & 0xF0) << 4;
    return (value ^ 0x800) - 0x800;
}

/* Unpacks `pairs` pairs into twice as many samples, in file order. */
static void decode_pairs(const unsigned char *chunk, size_t pairs, int32_t *samples)
{
    for (size_t k = 0; k < pairs; k++) {
        samples[2 * k] = first_sample(chunk + 3 * k);
        samples[2 * k + 1] = second_sample(chunk + 3 * k);
    }
}

/*
 * Stores `count` consecutive samples of the block, the first of them being lead
 * `lead` of frame `frame`, into their columns: each lead's share of them is one
 * run of consecutive rows, written column by column.
 */
static void store_samples(const int32_t *samples, size_t count, int64_t frame, int32_t lead,
                          int16_t num_leads, int64_t matrix_rows, double *out)
{
    size_t runs = count < (size_t)num_leads ? count : (size_t)num_leads;
    for (size_t start = 0; start < runs; start++) {
        double *cell = out + lead * matrix_rows + frame;
        for (size_t k = start; k < count; k += (size_t)num_leads)
            *cell++ = samples[k];
        if (++lead == num_leads) {
            lead = 0;
            frame++;
        }
    }
}

int read_212_rows(FILE *stream, int16_t num_leads, int32_t initial_sample, int32_t num_samples,
                  int64_t matrix_rows, double *out)
{
    /* Sample s of the file lies in pair s / 2, bytes 3 * (s / 2) to 3 * (s / 2) + 2. */
    int64_t first = (int64_t)num_leads * initial_sample;
    int64_t cells = num_leads > 0 && num_samples > 0 ? (int64_t)num_leads * num_samples : 0;

    if (cells == 0)
        return READ_212_COMPLETE;
    if (first < 0 || first / 2 > SEEK_OFFSET_MAX / 3)
        return READ_212_OUTSIDE;
    if (SEEK_TO(stream, first / 2 * 3) != 0)
        return READ_212_OUTSIDE;

    /* An odd start reads the pair whose second sample opens the block; its first sample is skipped. */
    size_t skip = (size_t)(first & 1);
    int64_t pairs_left = (first + cells + 1) / 2 - first / 2;
    /* When the last wanted sample is a pair's first, that pair's third byte is not needed. */
    int last_byte_unneeded = ((first + cells - 1) & 1) == 0;

    int64_t cells_left = cells;
    int64_t frame = 0; /* the frame and lead of the next cell, counted from the block's start */
    int32_t lead = 0;
    unsigned char chunk[3 * PAIRS_PER_CHUNK];
    int32_t samples[2 * PAIRS_PER_PIECE];

    while (pairs_left > 0) {
        size_t pairs = pairs_left < PAIRS_PER_CHUNK ? (size_t)pairs_left : PAIRS_PER_CHUNK;
        size_t wanted = 3 * pairs;
        size_t got = fread(chunk, 1, wanted, stream);
        if (got < wanted) {
            if (pairs_left > (int64_t)pairs || got + last_byte_unneeded < wanted)
                return READ_212_OUTSIDE;
            chunk[got] = 0; /* the unneeded third byte of the last pair */
        }
        for (size_t piece = 0; piece < pairs; piece += PAIRS_PER_PIECE) {
            size_t piece_pairs = pairs - piece < PAIRS_PER_PIECE ? pairs - piece : PAIRS_PER_PIECE;
            decode_pairs(chunk + 3 * piece, piece_pairs, samples);
            size_t count = 2 * piece_pairs - skip;
            if ((int64_t)count > cells_left)
                count = (size_t)cells_left;
            store_samples(samples + skip, count, frame, lead, num_leads, matrix_rows, out);
            cells_left -= (int64_t)count;
            frame += (int64_t)(count / (size_t)num_leads);
            lead += (int32_t)(count % (size_t)num_leads);
            if (lead >= num_leads) {
                lead -= num_leads;
                frame++;
            }
            skip = 0;
        }
        pairs_left -= (int64_t)pairs;
    }
    return READ_212_COMPLETE;
}

int read_212_block(FILE *stream, int16_t num_leads, int32_t initial_sample,
                   int32_t num_samples, double *out)
{
    return read_212_rows(stream, num_leads, initial_sample, num_samples, num_samples, out);
}

/* Truncates toward zero into *result; 0 when `value` is NaN, infinite or beyond 32 bits. */
static int to_int32(double value, int32_t *result)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    *result = (int32_t)value;
    return 1;
}

/* The lead count is kept in 16 bits: 65538 gives 2, 40000 gives -25536. */
static int16_t low_16_bits(int32_t value)
{
    int32_t low = (int32_t)((uint32_t)value & 0xFFFFu);
    return (int16_t)(low < 0x8000 ? low : low - 0x10000);
}

int block_from_numbers(double leads_value, double initial_value, double end_value,
                       int16_t *num_leads, int32_t *initial_sample, int32_t *num_samples)
{
    int32_t leads = 0, initial = 0, end = 0;
    if (!to_int32(leads_value, &leads) || !to_int32(initial_value, &initial) ||
        !to_int32(end_value, &end))
        return 0;
    int64_t span = (int64_t)end - initial + 1;
    if (span < INT32_MIN || span > INT32_MAX)
        return 0;
    *num_leads = low_16_bits(leads);
    *initial_sample = initial;
    *num_samples = (int32_t)span;
    return 1;
}
