/* Format-212 block reader: two 12-bit two's-complement samples packed in three bytes. */
#ifndef LEADGRAB_H
#define LEADGRAB_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What read_212_block returns. */
enum {
    READ_212_COMPLETE = 0, /* every cell holds a sample read from the file */
    READ_212_OUTSIDE = 1   /* some wanted sample lies before byte 0 or past the end of the file */
};

/*
 * Puts `stream` (open, standing at byte 0) on sample `initial_sample` of
 * `num_leads` leads and unpacks `num_samples` frames into `out`, column-major:
 * lead j of frame initial_sample + i goes to out[i + j * num_samples].
 * A block of no cells (either count 0 or less) is always complete.
 */
int read_212_block(FILE *stream, int16_t num_leads, int32_t initial_sample,
                   int32_t num_samples, double *out);

#ifdef __cplusplus
}
#endif

#endif
