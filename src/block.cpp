/* The block that a call asks for, and the reader that unpacks it from the file. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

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

/* Four pairs `stride` bytes apart as the four lanes of one register. */
static inline __m128i four_lanes(const unsigned char *pair, size_t stride)
{
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(pair_lane(pair), pair_lane(pair + stride)),
                              _mm_unpacklo_epi32(pair_lane(pair + 2 * stride), pair_lane(pair + 3 * stride)));
}

/* The lanes' first samples: the low 12 bits, sign-extended by the shifts. */
static inline __m128i first_samples(__m128i lanes)
{
    return _mm_srai_epi32(_mm_slli_epi32(lanes, 20), 20);
}

/* The lanes' second samples: the third byte plus the middle byte's high nibble, sign-extended and weighted by 256. */
static inline __m128i second_samples(__m128i lanes)
{
    __m128i high_parts = _mm_slli_epi32(_mm_srai_epi32(_mm_slli_epi32(lanes, 16), 28), 8);
    return _mm_add_epi32(high_parts, _mm_srli_epi32(_mm_slli_epi32(lanes, 8), 24));
}

/* Lanes 0 and 1, then lanes 2 and 3, as doubles. */
static inline __m128d lower_doubles(__m128i lanes)
{
    return _mm_cvtepi32_pd(lanes);
}

static inline __m128d upper_doubles(__m128i lanes)
{
    return _mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
}

/*
 * Four pairs `stride` bytes apart, decoded side by side in the four lanes of
 * one register, the samples converted to doubles two at a time; with a step
 * of 1 each column takes two 16-byte stores.
 */
static inline void decode_four_pairs(const unsigned char *pair, size_t stride, double *first, double *second,
                                     size_t step, const struct sample_parts *parts)
{
    (void)parts;
    __m128i lanes = four_lanes(pair, stride);
    __m128i firsts = first_samples(lanes), seconds = second_samples(lanes);
    __m128d first_01 = lower_doubles(firsts), first_23 = upper_doubles(firsts);
    __m128d second_01 = lower_doubles(seconds), second_23 = upper_doubles(seconds);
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

/*
 * Past the cache every line an ordinary store writes is first read from
 * memory; a streaming store writes it without that read. x86-64 has them
 * for 16 aligned bytes.
 */
#if defined(__x86_64__) || defined(_M_X64)
#define STREAMING_STORES 1
#else
#define STREAMING_STORES 0
#endif
#else
#define CHUNK_PADDING 0
#define STREAMING_STORES 0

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

#if STREAMING_STORES
/* Where a column's rows lie: on 16 bytes' alignment, or 8 bytes off it. */
enum column_alignment { ALIGNED, SHIFTED };

/*
 * Streams four rows of a column, given as two pairs of doubles, to `to`.
 * Aligned: as two stores. Shifted: as rows -1 and 0, row -1 being the one
 * held back by the turn before (on a run's first turn row 0 is stored alone,
 * through the cache), and rows 1 and 2; row 3 is held back in turn, for the
 * next turn or for end_of_column.
 */
static inline void stream_four_rows(double *to, __m128d rows_01, __m128d rows_23, enum column_alignment alignment,
                                    __m128d *held, int first_turn)
{
    if (alignment == ALIGNED) {
        _mm_stream_pd(to, rows_01);
        _mm_stream_pd(to + 2, rows_23);
        return;
    }
    if (first_turn)
        _mm_storel_pd(to, rows_01);
    else
        _mm_stream_pd(to - 1, _mm_shuffle_pd(*held, rows_01, 1));
    _mm_stream_pd(to + 1, _mm_shuffle_pd(rows_01, rows_23, 1));
    *held = rows_23;
}

/* The row a shifted column held back last, stored through the cache at `to` - 1. */
static inline void end_of_column(double *to, __m128d held, enum column_alignment alignment)
{
    if (alignment == SHIFTED)
        _mm_storeh_pd(to - 1, held);
}

/* A turn of decode_pairs with a step of 1, streamed, the first column aligned. */
static inline void stream_pair_turn(const unsigned char *pair, size_t stride, double *first, double *second,
                                    enum column_alignment second_alignment, __m128d *held, int first_turn)
{
    __m128i lanes = four_lanes(pair, stride);
    __m128i firsts = first_samples(lanes), seconds = second_samples(lanes);
    stream_four_rows(first, lower_doubles(firsts), upper_doubles(firsts), ALIGNED, held, first_turn);
    stream_four_rows(second, lower_doubles(seconds), upper_doubles(seconds), second_alignment, held, first_turn);
}

/*
 * The whole turns of decode_pairs with a step of 1, streamed, the first column aligned; returns the pairs
 * they took. The first turn is taken apart, so that the loop asks nothing of the turn it is at.
 */
static inline size_t stream_pair_turns(const unsigned char *pair, size_t stride, size_t count, double *first,
                                       double *second, enum column_alignment second_alignment)
{
    if (count < 4)
        return 0;
    __m128d held = _mm_setzero_pd();
    stream_pair_turn(pair, stride, first, second, second_alignment, &held, 1);
    size_t k = 4;
    for (pair += 4 * stride; k + 4 <= count; k += 4, pair += 4 * stride)
        stream_pair_turn(pair, stride, first + k, second + k, second_alignment, &held, 0);
    end_of_column(second + k, held, second_alignment);
    return k;
}

/*
 * decode_pairs with a step of 1, streamed past the cache: a pair stored
 * through the cache first brings the first column to 16 bytes' alignment; the
 * second lies on it too or 8 bytes off it. The pairs of a last turn that is
 * not whole go through the cache.
 */
static void stream_pairs(const unsigned char *pair, size_t stride, size_t count, double *first, double *second,
                         const struct sample_parts *parts)
{
    size_t head = ((uintptr_t)first & 15) != 0 && count > 0 ? 1 : 0;
    decode_pairs(pair, stride, head, first, second, 1, parts);
    pair += head * stride;
    first += head;
    second += head;
    count -= head;
    size_t streamed = ((uintptr_t)second & 15) == 0 ? stream_pair_turns(pair, stride, count, first, second, ALIGNED)
                                                    : stream_pair_turns(pair, stride, count, first, second, SHIFTED);
    decode_pairs(pair + streamed * stride, stride, count - streamed, first + streamed, second + streamed, 1, parts);
}

/* Eight rows of a column streamed: row 2u from lane u of `even_rows`, row 2u + 1 from lane u of `odd_rows`. */
static inline void stream_eight_rows(double *to, __m128i even_rows, __m128i odd_rows, enum column_alignment alignment,
                                     __m128d *held, int first_turn)
{
    __m128i rows_0123 = _mm_unpacklo_epi32(even_rows, odd_rows), rows_4567 = _mm_unpackhi_epi32(even_rows, odd_rows);
    stream_four_rows(to, lower_doubles(rows_0123), upper_doubles(rows_0123), alignment, held, first_turn);
    stream_four_rows(to + 4, lower_doubles(rows_4567), upper_doubles(rows_4567), alignment, held, 0);
}

/* A turn of four units of columns 2i and 2i + 1 of stream_odd_lead_units: `both` is pair i, `seconds` pair h + i. */
static inline void stream_column_pair_turn(const unsigned char *both, const unsigned char *seconds, size_t stride,
                                           double *even, double *odd, enum column_alignment even_columns,
                                           enum column_alignment odd_columns, __m128d *even_held, __m128d *odd_held,
                                           int first_turn)
{
    __m128i lanes = four_lanes(both, stride);
    stream_eight_rows(even, first_samples(lanes), second_samples(four_lanes(seconds, stride)), even_columns,
                      even_held, first_turn);
    stream_eight_rows(odd, second_samples(lanes), first_samples(four_lanes(seconds + 3, stride)), odd_columns,
                      odd_held, first_turn);
}

/* A turn of four units of the last column of stream_odd_lead_units, whose two pairs are one for one lead. */
static inline void stream_last_column_turn(const unsigned char *firsts, const unsigned char *seconds, size_t stride,
                                           int one_lead, double *last, enum column_alignment alignment,
                                           __m128d *held, int first_turn)
{
    __m128i lanes = four_lanes(firsts, stride);
    __m128i second_lanes = one_lead ? lanes : four_lanes(seconds, stride);
    stream_eight_rows(last, first_samples(lanes), second_samples(second_lanes), alignment, held, first_turn);
}

/*
 * Streams `units` units of two frames (a multiple of four) of an odd lead
 * count, from `pairs`, the first unit's first pair, column by column, so that
 * each line of a column is written whole before the next and none is left
 * half written for a later pass. Cell c of a unit's first frame and cell
 * num_leads + c of its second are column c's: with h = (num_leads - 1) / 2,
 * columns 2i and 2i + 1 (i < h) take both samples of pair i, then the second
 * sample of pair h + i and the first of pair h + i + 1; the last column takes
 * the first sample of pair h and the second of the unit's last pair, which
 * for one lead is pair h itself. `column_0` is lead 0's row of the first
 * unit; even and odd columns lie as `even_columns` and `odd_columns` say.
 */
static inline void stream_odd_lead_units(const unsigned char *pairs, size_t units, double *column_0, int64_t rows,
                                         int16_t num_leads, enum column_alignment even_columns,
                                         enum column_alignment odd_columns)
{
    size_t stride = 3 * (size_t)num_leads, h = (size_t)(num_leads - 1) / 2;
    __m128d even_held = _mm_setzero_pd(), odd_held = _mm_setzero_pd();
    for (size_t i = 0; i < h; i++) {
        double *even = column_0 + (int64_t)(2 * i) * rows, *odd = even + rows;
        const unsigned char *both = pairs + 3 * i, *seconds = pairs + 3 * (h + i);
        double *even_end = even + 2 * units;
        stream_column_pair_turn(both, seconds, stride, even, odd, even_columns, odd_columns, &even_held, &odd_held, 1);
        while ((even += 8) < even_end) {
            both += 4 * stride;
            seconds += 4 * stride;
            odd += 8;
            stream_column_pair_turn(both, seconds, stride, even, odd, even_columns, odd_columns, &even_held,
                                    &odd_held, 0);
        }
        end_of_column(even, even_held, even_columns);
        end_of_column(odd + 8, odd_held, odd_columns);
    }
    double *last = column_0 + (int64_t)(num_leads - 1) * rows;
    const unsigned char *firsts = pairs + 3 * h, *seconds = pairs + 3 * (size_t)(num_leads - 1);
    double *last_end = last + 2 * units;
    stream_last_column_turn(firsts, seconds, stride, h == 0, last, even_columns, &even_held, 1);
    while ((last += 8) < last_end) {
        firsts += 4 * stride;
        seconds += 4 * stride;
        stream_last_column_turn(firsts, seconds, stride, h == 0, last, even_columns, &even_held, 0);
    }
    end_of_column(last, even_held, even_columns);
}

/* stream_odd_lead_units, of four units or more, for the alignment of the even and the odd columns. */
static void stream_odd_leads(const unsigned char *pairs, size_t units, double *column_0, int64_t rows,
                             int16_t num_leads)
{
    int even_aligned = ((uintptr_t)column_0 & 15) == 0, odd_aligned = ((uintptr_t)(column_0 + rows) & 15) == 0;
    if (even_aligned && odd_aligned)
        stream_odd_lead_units(pairs, units, column_0, rows, num_leads, ALIGNED, ALIGNED);
    else if (even_aligned)
        stream_odd_lead_units(pairs, units, column_0, rows, num_leads, ALIGNED, SHIFTED);
    else if (odd_aligned)
        stream_odd_lead_units(pairs, units, column_0, rows, num_leads, SHIFTED, ALIGNED);
    else
        stream_odd_lead_units(pairs, units, column_0, rows, num_leads, SHIFTED, SHIFTED);
}
#endif

/* Where the cells of a block go, and which of its frames start on a pair. */
struct block_shape {
    int16_t num_leads;
    int64_t matrix_rows;
    double *out;
    int first_odd; /* the file's number of the block's first sample is odd */
#if STREAMING_STORES
    int streaming; /* the whole matrix is written with streaming stores, past the cache */
#endif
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

#if STREAMING_STORES
/* LEADGRAB_STREAMING_BYTES, a whole number in the environment, stands in for READ_212_STREAMING_BYTES. */
static int streams_past_cache(int16_t num_leads, int64_t matrix_rows)
{
    uint64_t past = READ_212_STREAMING_BYTES;
    const char *setting = getenv("LEADGRAB_STREAMING_BYTES");
    char *end = NULL;
    if (setting != NULL && *setting >= '0' && *setting <= '9') {
        unsigned long long value = strtoull(setting, &end, 10);
        if (*end == '\0')
            past = value;
    }
    return num_leads > 0 && matrix_rows > 0 && (uint64_t)matrix_rows * (uint64_t)num_leads > past / sizeof(double);
}
#endif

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
#if STREAMING_STORES
    int streaming = block->streaming;
    /* Odd lead counts stream their units four at a time, column by column; the few left over go through the cache. */
    if (streaming && unit_frames == 2 && units >= 4) {
        size_t streamed = units / 4 * 4;
        stream_odd_leads(chunk + 3 * (s / 2), streamed, block->out + at.frame, block->matrix_rows, num_leads);
        s += streamed * unit_cells;
        count -= streamed * unit_cells;
        advance(&at, streamed * unit_cells, num_leads);
        units -= streamed;
    }
#else
    int streaming = 0;
#endif
    for (size_t q = 0; q < unit_pairs && units > 0; q++) {
        const unsigned char *pair = chunk + 3 * (s / 2 + q);
        size_t first_cell = 2 * q, second_cell = first_cell + 1;
        double *first = block->out + (int64_t)(first_cell % (size_t)num_leads) * block->matrix_rows + at.frame +
                        (int64_t)(first_cell / (size_t)num_leads);
        double *second = block->out + (int64_t)(second_cell % (size_t)num_leads) * block->matrix_rows + at.frame +
                         (int64_t)(second_cell / (size_t)num_leads);
        if (unit_frames == 1 && !streaming)
            decode_pairs(pair, 3 * unit_pairs, units, first, second, 1, parts);
#if STREAMING_STORES
        else if (unit_frames == 1)
            stream_pairs(pair, 3 * unit_pairs, units, first, second, parts);
#endif
        else
            decode_pairs(pair, 3 * unit_pairs, units, first, second, 2, parts);
    }
    size_t whole = units * unit_cells;
    advance(&at, whole, num_leads);
    store_one_by_one(chunk, s + whole, count - whole, at, block, parts);
#if STREAMING_STORES
    /* Streaming stores are ordered by no other store: fenced, they are seen by a thread told the block is done. */
    if (streaming)
        _mm_sfence();
#endif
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

    struct block_shape block = {
        num_leads, matrix_rows, out, (int)(first & 1),
#if STREAMING_STORES
        streams_past_cache(num_leads, matrix_rows), /* decided once for the block */
#endif
    };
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
