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

/* Pairs fetched by one fread: few stream calls. The buffer lives on the stack (48 KiB). */
#define PAIRS_PER_CHUNK 16384

/*
 * The first chunk ends where the file's pairs reach a multiple of 4096 (12288
 * bytes, three blocks of 4 KiB), so that every later fread asks for whole
 * blocks from a block's start, which a buffered stream reads straight into
 * the chunk with one system call, not two and a copy of a block.
 */
#define PAIRS_PER_ALIGNMENT 4096

/*
 * The portable decoding, which every build uses at least for the samples
 * stored one at a time: each sample is the sum of two whole numbers looked up
 * by the bytes that hold it: its low eight bits, and its top four bits
 * sign-extended and weighted by 256, looked up by the pair's middle byte. The
 * sum of two such doubles is exact, so a sample costs no branch, shift or
 * conversion of its own. The tables live on the stack (6 KiB) and are made at
 * each call.
 */
struct sample_parts {
    double low[256];         /* byte b: b */
    double first_high[256];  /* middle byte b: 256 times bits 3-0 of b read as a signed nibble */
    double second_high[256]; /* middle byte b: the same of bits 7-4 */
};

static void make_sample_parts(struct sample_parts *parts)
{
    for (int b = 0; b < 256; b++) {
        parts->low[b] = b;
        parts->first_high[b] = 256 * (((b & 0x0F) ^ 8) - 8);
        parts->second_high[b] = 256 * (((b >> 4) ^ 8) - 8);
    }
}

static double first_sample(const unsigned char *pair, const struct sample_parts *parts)
{
    return parts->low[pair[0]] + parts->first_high[pair[1]];
}

static double second_sample(const unsigned char *pair, const struct sample_parts *parts)
{
    return parts->low[pair[2]] + parts->second_high[pair[1]];
}

/* Sample `s` of a chunk: the first or the second of pair s / 2. */
static double chunk_sample(const unsigned char *chunk, size_t s, const struct sample_parts *parts)
{
    const unsigned char *pair = chunk + 3 * (s / 2);
    return s % 2 == 0 ? first_sample(pair, parts) : second_sample(pair, parts);
}

/* Both samples of a pair, decoded before either is stored, lest the compiler read the pair again after a store. */
static void decode_pair(const unsigned char *pair, double *first, double *second, const struct sample_parts *parts)
{
    double first_value = first_sample(pair, parts), second_value = second_sample(pair, parts);
    *first = first_value;
    *second = second_value;
}

#if defined(__SSE2__) && !defined(LEADGRAB_PORTABLE)
#include <emmintrin.h>

/* The vector path loads each pair with the byte after it, so a chunk carries one byte more. */
#define CHUNK_PADDING 1

/* A pair's three bytes and the byte after them as one 32-bit lane, composed from bytes. */
static inline __m128i pair_lane(const unsigned char *pair)
{
    return _mm_cvtsi32_si128((int)((uint32_t)pair[0] | (uint32_t)pair[1] << 8 | (uint32_t)pair[2] << 16 |
                                   (uint32_t)pair[3] << 24));
}

/*
 * Four pairs `stride` bytes apart, decoded side by side in the four lanes of
 * one register: a first sample is the lane's low 12 bits, sign-extended by
 * the shifts; a second is the third byte plus the middle byte's high nibble,
 * sign-extended and weighted by 256. Both are converted to doubles two at a
 * time; with a step of 1 each column takes two 16-byte stores.
 */
static inline void decode_four_pairs(const unsigned char *pair, size_t stride, double *first, double *second,
                                     size_t step, const struct sample_parts *parts)
{
    (void)parts;
    __m128i lanes = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair_lane(pair), pair_lane(pair + stride)),
                                       _mm_unpacklo_epi32(pair_lane(pair + 2 * stride), pair_lane(pair + 3 * stride)));
    __m128i firsts = _mm_srai_epi32(_mm_slli_epi32(lanes, 20), 20);
    __m128i high_parts = _mm_slli_epi32(_mm_srai_epi32(_mm_slli_epi32(lanes, 16), 28), 8);
    __m128i seconds = _mm_add_epi32(high_parts, _mm_srli_epi32(_mm_slli_epi32(lanes, 8), 24));
    __m128d first_01 = _mm_cvtepi32_pd(firsts);
    __m128d first_23 = _mm_cvtepi32_pd(_mm_shuffle_epi32(firsts, _MM_SHUFFLE(1, 0, 3, 2)));
    __m128d second_01 = _mm_cvtepi32_pd(seconds);
    __m128d second_23 = _mm_cvtepi32_pd(_mm_shuffle_epi32(seconds, _MM_SHUFFLE(1, 0, 3, 2)));
    if (step == 1) {
        _mm_storeu_pd(first, first_01);
        _mm_storeu_pd(first + 2, first_23);
        _mm_storeu_pd(second, second_01);
        _mm_storeu_pd(second + 2, second_23);
    } else {
        _mm_storel_pd(first, first_01);
        _mm_storeh_pd(first + step, first_01);
        _mm_storel_pd(first + 2 * step, first_23);
        _mm_storeh_pd(first + 3 * step, first_23);
        _mm_storel_pd(second, second_01);
        _mm_storeh_pd(second + step, second_01);
        _mm_storel_pd(second + 2 * step, second_23);
        _mm_storeh_pd(second + 3 * step, second_23);
    }
}
#else
#define CHUNK_PADDING 0

/* Four pairs `stride` bytes apart, one after another. */
static inline void decode_four_pairs(const unsigned char *pair, size_t stride, double *first, double *second,
                                     size_t step, const struct sample_parts *parts)
{
    decode_pair(pair, first, second, parts);
    decode_pair(pair + stride, first + step, second + step, parts);
    decode_pair(pair + 2 * stride, first + 2 * step, second + 2 * step, parts);
    decode_pair(pair + 3 * stride, first + 3 * step, second + 3 * step, parts);
}
#endif

/*
 * Decodes `count` pairs lying `stride` bytes apart, from `pair` on: the first
 * sample of pair k goes to first[k * step], the second to second[k * step].
 * Four pairs a turn, so that the loop's own work is shared by eight samples;
 * inline, so that each caller's constant step is compiled into its own loop.
 */
static inline void decode_pairs(const unsigned char *pair, size_t stride, size_t count, double *first,
                                double *second, size_t step, const struct sample_parts *parts)
{
    size_t k = 0;
    for (; k + 4 <= count; k += 4, pair += 4 * stride)
        decode_four_pairs(pair, stride, first + k * step, second + k * step, step, parts);
    for (; k < count; k++, pair += stride)
        decode_pair(pair, first + k * step, second + k * step, parts);
}

/* Where the cells of a block go, and which of its frames start on a pair. */
struct block_shape {
    int16_t num_leads;
    int64_t matrix_rows;
    double *out;
    int first_odd; /* the file's number of the block's first sample is odd */
};

/* A cell of the block: its frame, counted from the block's first, and its lead. */
struct cell_position {
    int64_t frame;
    int32_t lead;
};

/* Moves `at` on by `count` cells; counts stay below 32 bits, so that 32-bit hosts divide natively. */
static void advance(struct cell_position *at, size_t count, int16_t num_leads)
{
    at->frame += (int64_t)(count / (size_t)num_leads);
    at->lead += (int32_t)(count % (size_t)num_leads);
    if (at->lead >= num_leads) {
        at->lead -= num_leads;
        at->frame++;
    }
}

/* Stores `count` samples of a chunk, from sample `s` on, as the cells from `at` on, one at a time. */
static void store_one_by_one(const unsigned char *chunk, size_t s, size_t count, struct cell_position at,
                             const struct block_shape *block, const struct sample_parts *parts)
{
    for (size_t k = 0; k < count; k++) {
        block->out[at.lead * block->matrix_rows + at.frame] = chunk_sample(chunk, s + k, parts);
        if (++at.lead == block->num_leads) {
            at.lead = 0;
            at.frame++;
        }
    }
}

/*
 * Stores `count` samples of a chunk, from sample `s` on, as the cells from
 * `at` on. The frames between are taken in units that start on a pair and end
 * on one: a frame when the lead count is even, two frames when it is odd.
 * Pair q of every unit holds the same two cells of it (samples 2q and 2q + 1
 * of the unit), so each of those pairs is decoded across all the units at
 * once, straight into its two columns; the samples before the first whole
 * unit and after the last are stored one at a time.
 */
static void store_chunk(const unsigned char *chunk, size_t s, size_t count, struct cell_position at,
                        const struct block_shape *block, const struct sample_parts *parts)
{
    int16_t num_leads = block->num_leads;
    size_t unit_frames = num_leads % 2 == 0 ? 1 : 2;
    size_t unit_cells = unit_frames * (size_t)num_leads;
    /* The next frame to start, and whether it starts on a pair's second sample (odd lead counts only). */
    size_t head = at.lead == 0 ? 0 : (size_t)(num_leads - at.lead);
    int64_t next_frame = at.frame + (at.lead == 0 ? 0 : 1);
    if (unit_frames == 2 && (next_frame & 1) != block->first_odd)
        head += (size_t)num_leads;
    if (head > count)
        head = count;
    store_one_by_one(chunk, s, head, at, block, parts);
    s += head;
    count -= head;
    advance(&at, head, num_leads);

    size_t units = count / unit_cells;
    size_t unit_pairs = unit_cells / 2;
    for (size_t q = 0; q < unit_pairs && units > 0; q++) {
        const unsigned char *pair = chunk + 3 * (s / 2 + q);
        size_t first_cell = 2 * q, second_cell = first_cell + 1;
        double *first = block->out + (int64_t)(first_cell % (size_t)num_leads) * block->matrix_rows + at.frame +
                        (int64_t)(first_cell / (size_t)num_leads);
        double *second = block->out + (int64_t)(second_cell % (size_t)num_leads) * block->matrix_rows + at.frame +
                         (int64_t)(second_cell / (size_t)num_leads);
        if (unit_frames == 1)
            decode_pairs(pair, 3 * unit_pairs, units, first, second, 1, parts);
        else
            decode_pairs(pair, 3 * unit_pairs, units, first, second, 2, parts);
    }
    size_t whole = units * unit_cells;
    advance(&at, whole, num_leads);
    store_one_by_one(chunk, s + whole, count - whole, at, block, parts);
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

    struct block_shape block = {num_leads, matrix_rows, out, (int)(first & 1)};
    struct sample_parts parts;
    make_sample_parts(&parts);
    int64_t cells_left = cells;
    struct cell_position at = {0, 0}; /* the next cell */
    unsigned char chunk[3 * PAIRS_PER_CHUNK + CHUNK_PADDING];
    size_t chunk_pairs = PAIRS_PER_CHUNK - (size_t)((first / 2) & (PAIRS_PER_ALIGNMENT - 1));
    while (pairs_left > 0) {
        size_t pairs = pairs_left < (int64_t)chunk_pairs ? (size_t)pairs_left : chunk_pairs;
        size_t wanted = 3 * pairs;
        size_t got = fread(chunk, 1, wanted, stream);
        if (got < wanted) {
            if (pairs_left > (int64_t)pairs || got + last_byte_unneeded < wanted)
                return ferror(stream) ? READ_212_UNREADABLE : READ_212_OUTSIDE;
            chunk[got] = 0; /* the unneeded third byte of the last pair */
        }
        if (CHUNK_PADDING)
            chunk[wanted] = 0; /* the byte after the last pair */
        size_t count = 2 * pairs - skip;
        if ((int64_t)count > cells_left)
            count = (size_t)cells_left;
        store_chunk(chunk, skip, count, at, &block, &parts);
        cells_left -= (int64_t)count;
        advance(&at, count, num_leads);
        skip = 0;
        pairs_left -= (int64_t)pairs;
        chunk_pairs = PAIRS_PER_CHUNK;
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
