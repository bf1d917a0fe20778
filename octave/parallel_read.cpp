/*
 * A large block read by several threads into 2 MB pages. Nearly all the time
 * of a large call goes to the kernel handing out new memory one page fault at
 * a time as the reader first writes it: threads take their faults side by
 * side, and 2 MB pages make 512 times fewer of them.
 */
#include "parallel_read.h"

#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif
#if !defined(_WIN32)
#include <unistd.h>
#endif

/* Measured: a whole day of 12 leads reads faster with each thread up to 8, and hardly beyond. */
#define DEFAULT_MAX_THREADS 8
#define HUGE_PAGE_BYTES (2 * 1024 * 1024)
#define SMALL_PAGE_BYTES 4096

/* The whole number that `name` holds in the environment, or 0 when it holds none above 0. */
static long positive_setting(const char *name)
{
    const char *text = getenv(name);
    if (text == NULL || *text < '0' || *text > '9')
        return 0;
    char *end = NULL;
    long value = strtol(text, &end, 10);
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
    long min_cells = positive_setting("LEADGRAB_MIN_CELLS_PER_THREAD");
    if (min_cells == 0)
        min_cells = LEADGRAB_DEFAULT_MIN_CELLS_PER_THREAD;
    int64_t worth = cells / min_cells;
    /* Asked first, so that a small block costs no look at the processors. */
    if (worth < 2)
        return 1;
    long threads = positive_setting("LEADGRAB_THREADS");
    if (threads == 0) {
        int available = processors();
        threads = forked_child() || available < 1 ? 1 : available < DEFAULT_MAX_THREADS ? available : DEFAULT_MAX_THREADS;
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

/* One range of frames, read by one thread from its own stream into its rows of the matrix. */
struct frame_range {
    FILE *stream;
    int16_t num_leads;
    int32_t initial_sample;
    int32_t num_samples;
    int64_t matrix_rows;
    double *out;
    int status;
};

static void read_range(struct frame_range *range)
{
    range->status = read_212_rows(range->stream, range->num_leads, range->initial_sample,
                                  range->num_samples, range->matrix_rows, range->out);
}

static void *read_range_thread(void *range)
{
    read_range((struct frame_range *)range);
    return NULL;
}

/* A regular file can be opened again beside the caller's stream; a pipe or device might block or differ. */
static int regular_file(FILE *stream)
{
    struct stat info;
    return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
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

    /* Every stream is opened before any thread starts: one that cannot be had makes fewer ranges. */
    struct frame_range ranges[LEADGRAB_MAX_THREADS];
    ranges[0].stream = stream;
    int count = 1;
    while (count < threads && (ranges[count].stream = fopen(name, "rb")) != NULL)
        count++;

    for (int k = 0; k < count; k++) {
        int32_t first = (int32_t)((int64_t)num_samples * k / count);
        int32_t next = (int32_t)((int64_t)num_samples * (k + 1) / count);
        ranges[k].num_leads = num_leads;
        ranges[k].initial_sample = initial_sample + first;
        ranges[k].num_samples = next - first;
        ranges[k].matrix_rows = num_samples;
        ranges[k].out = out + first;
    }

    /* Range 0 and every range whose thread did not start are read by the calling thread. */
    pthread_t thread[LEADGRAB_MAX_THREADS];
    int started = 1;
    while (started < count && pthread_create(&thread[started], NULL, read_range_thread, &ranges[started]) == 0)
        started++;
    read_range(&ranges[0]);
    for (int k = started; k < count; k++)
        read_range(&ranges[k]);
    for (int k = 1; k < started; k++)
        pthread_join(thread[k], NULL);

    int status = READ_212_COMPLETE;
    for (int k = 0; k < count; k++) {
        if (k > 0)
            fclose(ranges[k].stream);
        if (ranges[k].status != READ_212_COMPLETE)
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
