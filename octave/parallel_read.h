/*
 * How the Octave-native build fills a large result: several threads, each
 * with a stream of its own, read the block in slabs of frames, taken in the
 * file's order, into their rows of the one matrix, and the matrix's memory is
 * backed by 2 MB pages where the system offers them. Plain C++ without
 * Octave, so that the native suites and the sanitizers drive it.
 */
#ifndef LEADGRAB_PARALLEL_READ_H
#define LEADGRAB_PARALLEL_READ_H

#include <stdint.h>
#include <stdio.h>

#include "leadgrab.h"

/* No more threads than this read one block. */
#define LEADGRAB_MAX_THREADS 64

/*
 * By default no more threads than this read one block: measured in slabs, a
 * whole day of 12 leads read faster with every thread up to the 15 processors
 * of the machine measured, and 12 M samples no slower; the bound keeps a
 * larger machine to about what was measured.
 */
#define LEADGRAB_DEFAULT_MAX_THREADS 16

/*
 * The threads that read a block of `cells` cells: LEADGRAB_THREADS from the
 * environment when it is a positive whole number (at most
 * LEADGRAB_MAX_THREADS), else the processors this process may run on, no
 * more than its cgroups' CPU limit on Linux (cgroup_cpu_limit, read at the
 * first call that gets this far and again at the first such call once
 * LEADGRAB_CPU_LIMIT_MILLISECONDS have passed), at most
 * LEADGRAB_DEFAULT_MAX_THREADS, and 1 in a
 * process forked from the one that loaded leadgrab (a worker of a parallel
 * pool). No more threads than
 * give each LEADGRAB_MIN_CELLS_PER_THREAD cells (a positive whole number; by
 * default LEADGRAB_DEFAULT_MIN_CELLS_PER_THREAD), so that a small block is
 * read by the calling thread alone. A setting that is not such a number
 * counts as unset.
 */
#define LEADGRAB_DEFAULT_MIN_CELLS_PER_THREAD 262144
#define LEADGRAB_CPU_LIMIT_MILLISECONDS 1000
int reading_threads(int64_t cells);

#if defined(__linux__)
/*
 * The CPUs that this process's cgroups let it use, the fewest that any
 * allows from its own cgroup up to the top of the hierarchy it sees: a quota
 * of CPU time per period, rounded up to whole CPUs, of cgroup v2 (cpu.max)
 * and of cgroup v1's cpu controller (cpu.cfs_quota_us, cpu.cfs_period_us).
 * 0 when none is set or none can be read. The files are read beneath `root`
 * ("" for the system's own: /proc/self/cgroup, /proc/self/mountinfo and the
 * mount points that it names).
 */
int cgroup_cpu_limit(const char *root);
#endif

/*
 * Asks the system to back the `cells` doubles at `out`, not yet written, with
 * 2 MB pages when they are many enough for that to pay; Linux only.
 */
void advise_huge_pages(double *out, int64_t cells);

/*
 * The frames of a slab: one 2 MB page of a column. LEADGRAB_SLAB_FRAMES, a
 * positive whole number in the environment up to 2^31 - 1, sets another
 * height; it is there for the tests, which read small files in many slabs,
 * and the benchmark, which reads in ranges with a height that no block
 * reaches (2^31 - 1). A setting that is not such a number counts as unset.
 */
#define LEADGRAB_DEFAULT_SLAB_FRAMES (2 * 1024 * 1024 / 8)
int32_t reading_slab_frames(void);

/*
 * The slab height a block of `num_samples` frames read by `threads` threads
 * is cut with: reading_slab_frames(), or 0 (ranges) when the block holds
 * fewer whole slabs than threads.
 */
int32_t block_slab_frames(int32_t num_samples, int threads);

/*
 * How a block of `num_samples` frames is cut into pieces: slabs of
 * `slab_frames` frames (the last may be lower), slab_count of them, or with
 * slab_frames 0, `pieces` ranges as even as the frames allow. piece_start
 * gives the first frame of piece `k`, counted from the block's first; piece
 * `pieces` starts at the block's end. `k` has 64 bits, so that the products
 * with it have too: the end of the last slab, slab_frames x pieces, passes
 * 2^31 - 1 for a block within a slab of that many frames.
 */
int32_t slab_count(int32_t num_samples, int32_t slab_frames);
int32_t piece_start(int32_t num_samples, int32_t pieces, int32_t slab_frames, int64_t k);

/*
 * read_212_block with up to `threads` threads: `stream` is the file `name`
 * opened by the caller, read by the calling thread; each other thread opens
 * `name` again, is kept only where that opens the caller's file (the same
 * device and inode, or on Windows volume and file index), and seeks once for
 * each slab it takes. A block of at least as
 * many whole slabs as threads is handed out in slabs, in the file's order, to
 * whichever thread is free; a smaller one is cut into as many ranges of frames
 * as there are streams, as even as the frames allow, one for each. A stream
 * or thread that cannot be had leaves its share to the others; a file that is
 * not a regular file is read by the calling thread alone. Returns what
 * read_212_block returns for the whole block (a failed read before the end
 * of the file, its reason in errno), with every other stream closed and every
 * thread joined.
 */
int read_212_parallel(FILE *stream, const char *name, int16_t num_leads, int32_t initial_sample,
                      int32_t num_samples, double *out, int threads);

/*
 * How the native build fills its result: `out`, the num_samples x num_leads
 * cells of a matrix not yet written, advised to take 2 MB pages and read with
 * reading_threads threads for that many cells. Returns what read_212_parallel
 * returns.
 */
int read_212_new_matrix(FILE *stream, const char *name, int16_t num_leads, int32_t initial_sample,
                        int32_t num_samples, double *out);

#endif
