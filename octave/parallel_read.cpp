/*
 * A large block read by several threads into 2 MB pages. Nearly all the time
 * of a large call goes to the kernel handing out new memory one page fault at
 * a time as the reader first writes it: threads take their faults side by
 * side, and 2 MB pages make 512 times fewer of them. The threads take slabs
 * of one page's height in the file's order, so that they write neighbouring
 * pages of every column at a time, each page for the most part by the thread
 * that took its fault; lower slabs cost more, as threads then meet in one
 * page and wait for one another's fault. A block with fewer whole slabs than
 * threads is cut into ranges, one for each thread, which leave none idle.
 */
#include "parallel_read.h"

#include "open_signal_file.h"

#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif
#if !defined(_WIN32)
#include <unistd.h>
#endif

#define HUGE_PAGE_BYTES (2 * 1024 * 1024)
#define SMALL_PAGE_BYTES 4096

/*
 * The whole number that `name` holds in the environment, or 0 when it holds none above 0; anything
 * past 2^63 - 1 reads as 2^63 - 1. A long long, so that Windows, whose long has 32 bits, reads 2^32 as
 * the other systems do.
 */
static long long positive_setting(const char *name)
{
    const char *text = getenv(name);
    if (text == NULL || *text < '0' || *text > '9')
        return 0;
    char *end = NULL;
    long long value = strtoll(text, &end, 10);
    return *end == '\0' && value > 0 ? value : 0;
}

#if !defined(_WIN32)
/* Set as the library loads: a process whose id differs was forked from the one that loaded it. */
static const pid_t loading_process = getpid();
#endif

static int forked_child(void)
{
#if defined(_WIN32)
    return 0;
#else
    return getpid() != loading_process;
#endif
}

static int processors(void)
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed);
#endif
    return (int)std::thread::hardware_concurrency();
}

int reading_threads(int64_t cells)
{
    long long min_cells = positive_setting("LEADGRAB_MIN_CELLS_PER_THREAD");
    if (min_cells == 0)
        min_cells = LEADGRAB_DEFAULT_MIN_CELLS_PER_THREAD;
    int64_t worth = cells / min_cells;
    /* Asked first, so that a small block costs no look at the processors. */
    if (worth < 2)
        return 1;
    long long threads = positive_setting("LEADGRAB_THREADS");
    if (threads == 0) {
        int available = processors();
        threads = forked_child() || available < 1 ? 1 : available < LEADGRAB_DEFAULT_MAX_THREADS ? available : LEADGRAB_DEFAULT_MAX_THREADS;
    }
    if (threads > LEADGRAB_MAX_THREADS)
        threads = LEADGRAB_MAX_THREADS;
    return (int)(worth < threads ? worth : threads);
}

void advise_huge_pages(double *out, int64_t cells)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    /* Fewer than two huge pages: the pages at either end of the block would stay small anyway. */
    if (cells < 0 || (uint64_t)cells * sizeof(double) < 2 * HUGE_PAGE_BYTES)
        return;
    uintptr_t begin = ((uintptr_t)out + SMALL_PAGE_BYTES - 1) & ~(uintptr_t)(SMALL_PAGE_BYTES - 1);
    uintptr_t end = ((uintptr_t)(out + cells)) & ~(uintptr_t)(SMALL_PAGE_BYTES - 1);
    madvise((void *)begin, end - begin, MADV_HUGEPAGE); /* only advice: its result changes nothing */
#else
    (void)out;
    (void)cells;
#endif
}

/*
 * What the threads share: the block, cut into pieces of frames, and the
 * counter from which each thread takes the next piece it reads.
 */
struct pieces_of_block {
    int16_t num_leads;
    int32_t initial_sample;
    int32_t num_samples;
    double *out;
    int32_t pieces;
    int32_t slab_frames; /* the height of every piece but the last; 0: the pieces are even ranges */
    std::atomic<int32_t> next_piece;
};

int32_t slab_count(int32_t num_samples, int32_t slab_frames)
{
    return (num_samples - 1) / slab_frames + 1;
}

int32_t piece_start(int32_t num_samples, int32_t pieces, int32_t slab_frames, int64_t k)
{
    int64_t frames = num_samples;
    if (slab_frames == 0)
        return (int32_t)(frames * k / pieces);
    int64_t start = slab_frames * k;
    return (int32_t)(start < frames ? start : frames);
}

/* One thread's stream, and whether every piece it read was whole in the file. */
struct piece_reader {
    struct pieces_of_block *block;
    FILE *stream;
    int status;
};

/* Reads pieces, each with one seek, until the counter has handed out the last. */
static void read_pieces(struct piece_reader *reader)
{
    struct pieces_of_block *block = reader->block;
    reader->status = READ_212_COMPLETE;
    for (;;) {
        int32_t k = block->next_piece.fetch_add(1, std::memory_order_relaxed);
        if (k >= block->pieces)
            return;
        int32_t first = piece_start(block->num_samples, block->pieces, block->slab_frames, k);
        int32_t next = piece_start(block->num_samples, block->pieces, block->slab_frames, k + 1);
        if (read_212_rows(reader->stream, block->num_leads, block->initial_sample + first, next - first,
                          block->num_samples, block->out + first) != READ_212_COMPLETE)
            reader->status = READ_212_OUTSIDE;
    }
}

static void *read_pieces_thread(void *reader)
{
    read_pieces((struct piece_reader *)reader);
    return NULL;
}

/* A regular file can be opened again beside the caller's stream; a pipe or device might block or differ. */
static int regular_file(FILE *stream)
{
    struct stat info;
    return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

int32_t reading_slab_frames(void)
{
    long long setting = positive_setting("LEADGRAB_SLAB_FRAMES");
    return setting > 0 && setting <= INT32_MAX ? (int32_t)setting : LEADGRAB_DEFAULT_SLAB_FRAMES;
}

int read_212_parallel(FILE *stream, const char *name, int16_t num_leads, int32_t initial_sample,
                      int32_t num_samples, double *out, int threads)
{
    if (threads > num_samples)
        threads = num_samples;
    if (threads > LEADGRAB_MAX_THREADS)
        threads = LEADGRAB_MAX_THREADS;
    if (threads <= 1 || num_leads <= 0 || !regular_file(stream))
        return read_212_block(stream, num_leads, initial_sample, num_samples, out);

    struct pieces_of_block block;
    block.num_leads = num_leads;
    block.initial_sample = initial_sample;
    block.num_samples = num_samples;
    block.out = out;
    /* Fewer whole slabs than threads would leave threads idle: such a block is cut into ranges. */
    block.slab_frames = reading_slab_frames();
    if (num_samples / block.slab_frames < threads)
        block.slab_frames = 0;

    /* Every stream is opened before any thread starts: one that cannot be had makes fewer readers. */
    struct piece_reader readers[LEADGRAB_MAX_THREADS];
    readers[0].stream = stream;
    int count = 1;
    while (count < threads && (readers[count].stream = open_signal_file(name)) != NULL)
        count++;
    for (int k = 0; k < count; k++)
        readers[k].block = &block;
    block.pieces = block.slab_frames == 0 ? count : slab_count(num_samples, block.slab_frames);
    block.next_piece.store(0, std::memory_order_relaxed);

    /* The calling thread reads too, and with it whatever the threads that did not start would have. */
    pthread_t thread[LEADGRAB_MAX_THREADS];
    int started = 1;
    while (started < count && pthread_create(&thread[started], NULL, read_pieces_thread, &readers[started]) == 0)
        started++;
    read_pieces(&readers[0]);
    for (int k = 1; k < started; k++)
        pthread_join(thread[k], NULL);

    int status = READ_212_COMPLETE;
    for (int k = 0; k < count; k++) {
        if (k > 0)
            fclose(readers[k].stream);
        if (k < started && readers[k].status != READ_212_COMPLETE)
            status = READ_212_OUTSIDE;
    }
    return status;
}

int read_212_new_matrix(FILE *stream, const char *name, int16_t num_leads, int32_t initial_sample,
                        int32_t num_samples, double *out)
{
    int64_t cells = (int64_t)num_samples * num_leads;
    advise_huge_pages(out, cells);
    return read_212_parallel(stream, name, num_leads, initial_sample, num_samples, out, reading_threads(cells));
}
