/*
 * What every build of leadgrab shares: the block a call asks for, the reader
 * of the 212 packing (two 12-bit two's-complement samples in three bytes) and
 * the messages the function raises.
 */
#ifndef LEADGRAB_H
#define LEADGRAB_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The messages, as the host's error call takes them. */
#define LEADGRAB_FOUR_INPUTS "Write four input arguments"
#define LEADGRAB_USAGE "Filename, number of leads, initial sample, end sample"
#define LEADGRAB_ONE_OUTPUT "Write one output argument"
#define LEADGRAB_RANGE "Error: Numeric arguments must be finite and within the 32-bit integer range.\n"
#define LEADGRAB_NO_MEMORY "Insufficient memory in leadgrab\n"
#define LEADGRAB_OPEN "Error: Unable to open input file.\n"
#define LEADGRAB_READ "Error: Unable to read input file.\n"
#define LEADGRAB_OUTSIDE "Error: Requested samples lie outside the input file.\n"

/*
 * The block that the three numbers of a call ask for: each is truncated toward
 * zero (under any rounding mode, which is left as found), the lead count is
 * kept in its low 16 bits, and num_samples = end - initial + 1. Returns 0, and
 * sets nothing, when a number is NaN, infinite or truncates outside the signed
 * 32-bit range, or num_samples lies outside it.
 */
int block_from_numbers(double leads_value, double initial_value, double end_value,
                       int16_t *num_leads, int32_t *initial_sample, int32_t *num_samples);

/* What read_212_block returns. */
enum {
    READ_212_COMPLETE = 0, /* every cell holds a sample read from the file */
    READ_212_OUTSIDE = 1,   /* some wanted sample lies before byte 0 or past the end of the file */
    READ_212_UNREADABLE = 2 /* a read of wanted bytes failed: the stream's error is set */
};

/*
 * A matrix of more bytes than this is written with streaming stores where the
 * processor has them (x86-64), so that no line of it is read from memory
 * before it is written; a smaller one through the cache, where the caller's
 * next look at it finds it. Measured on 2 and 12 leads at the native build's
 * threads, streaming took longer at 4 MiB, as long at 8 MiB, and less from
 * 12 to 32 MiB up: the bound is the last cache of the machine measured,
 * 16 MiB. LEADGRAB_STREAMING_BYTES, a whole number in the environment, sets
 * another (0 streams every block).
 */
#define READ_212_STREAMING_BYTES (16 * 1024 * 1024)

/*
 * Puts `stream` (open, standing at byte 0) on sample `initial_sample` of
 * `num_leads` leads and unpacks `num_samples` frames into `out`, column-major:
 * lead j of frame initial_sample + i goes to out[i + j * num_samples].
 * A block of no cells (either count 0 or less) is always complete. A read
 * that comes back short of wanted bytes is the end of the file, or, where it
 * sets the stream's error (an I/O error, a directory), unreadable; errno
 * then holds the system's reason.
 */
int read_212_block(FILE *stream, int16_t num_leads, int32_t initial_sample,
                   int32_t num_samples, double *out);

/*
 * As read_212_block, for a block that is some consecutive rows of a larger
 * matrix of `matrix_rows` rows: `out` is the block's first cell of lead 0,
 * and lead j of frame initial_sample + i goes to out[i + j * matrix_rows].
 */
int read_212_rows(FILE *stream, int16_t num_leads, int32_t initial_sample, int32_t num_samples,
                  int64_t matrix_rows, double *out);

#ifdef __cplusplus
}
#endif

#endif
