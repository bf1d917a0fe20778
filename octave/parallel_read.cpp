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

#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif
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

#if defined(__linux__)
/* The first line of the file `folder`/`name`, at most `size` - 1 bytes of it, in `text`; 0 if it cannot be read. */
static int first_line(const char *folder, const char *name, char *text, int size)
{
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/%s", folder, name) >= (int)sizeof path)
        return 0;
    FILE *file = fopen(path, "r");
    if (file == NULL)
        return 0;
    int read = fgets(text, size, file) != NULL;
    fclose(file);
    return read;
}

/* The CPUs that `quota` of CPU time in each `period` allow, rounded up; 0 when either is not above 0 (no limit). */
static long long quota_cpus(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return quota / period + (quota % period != 0);
}

/*
 * The CPUs that the cgroup folder `folder` allows, 0 for no limit: cgroup v2's cpu.max holds the quota
 * ("max" for none) and the period; cgroup v1's cpu controller has them in two files, -1 for none.
 */
static long long folder_cpus(const char *folder, int unified)
{
    char text[64];
    long long quota = 0, period = 0;
    if (unified)
        return first_line(folder, "cpu.max", text, sizeof text) && sscanf(text, "%lld %lld", &quota, &period) == 2
                   ? quota_cpus(quota, period)
                   : 0;
    if (!first_line(folder, "cpu.cfs_quota_us", text, sizeof text) || sscanf(text, "%lld", &quota) != 1 ||
        !first_line(folder, "cpu.cfs_period_us", text, sizeof text) || sscanf(text, "%lld", &period) != 1)
        return 0;
    return quota_cpus(quota, period);
}

/* Whether `list`, words parted by commas, holds `word`. */
static int listed(const char *list, const char *word)
{
    size_t length = strlen(word);
    for (const char *at = list;; at++) {
        if (strncmp(at, word, length) == 0 && (at[length] == ',' || at[length] == '\0'))
            return 1;
        at = strchr(at, ',');
        if (at == NULL)
            return 0;
    }
}

/* Whether `path` holds a folder ".." */
static int climbs(const char *path)
{
    for (const char *at = strstr(path, "/.."); at != NULL; at = strstr(at + 1, "/.."))
        if (at[3] == '/' || at[3] == '\0')
            return 1;
    return 0;
}

/* The process's place in one hierarchy of cgroups: cgroup v2's, or the one v1's cpu controller is in. */
struct hierarchy {
    int unified;
    int listed;            /* /proc/self/cgroup names the process's cgroup in it */
    int read;              /* its limits have been read through a mount */
    char cgroup[PATH_MAX]; /* that cgroup, from the hierarchy's root */
};

/*
 * The fewest CPUs that the cgroups of `h` from the process's own up to the top of the mount at
 * `mount` (beneath `root`) allow, 0 for no limit; -1 when the process's cgroup is not within what
 * the mount shows of the hierarchy (from `mount_root` down), or lies above its top (a path with
 * "..", as a process outside a cgroup namespace sees its cgroup).
 */
static long long hierarchy_cpus(const struct hierarchy *h, const char *root, const char *mount, const char *mount_root)
{
    const char *below = h->cgroup;
    size_t length = strlen(mount_root);
    if (strcmp(mount_root, "/") != 0) {
        if (strncmp(below, mount_root, length) != 0 || (below[length] != '/' && below[length] != '\0'))
            return -1;
        below += length;
    }
    if (strcmp(below, "/") == 0)
        below = "";
    char folder[PATH_MAX];
    int top = snprintf(folder, sizeof folder, "%s%s", root, mount);
    if (top >= (int)sizeof folder)
        return -1;
    if (snprintf(folder + top, sizeof folder - top, "%s", below) >= (int)sizeof folder - top || climbs(folder + top))
        return -1;
    long long fewest = 0;
    for (;;) {
        long long cpus = folder_cpus(folder, h->unified);
        if (cpus > 0 && (fewest == 0 || cpus < fewest))
            fewest = cpus;
        char *slash = strrchr(folder + top, '/');
        if (slash == NULL)
            return fewest;
        *slash = '\0';
    }
}

int cgroup_cpu_limit(const char *root)
{
    struct hierarchy hierarchies[2] = {};
    struct hierarchy *v2 = &hierarchies[0], *v1_cpu = &hierarchies[1];
    v2->unified = 1;
    char path[PATH_MAX];
    char *line = NULL;
    size_t size = 0;
    snprintf(path, sizeof path, "%s/proc/self/cgroup", root);
    if (FILE *file = fopen(path, "r")) {
        /* id:controllers:cgroup, the id 0 and no controllers for cgroup v2 */
        while (getline(&line, &size, file) > 0) {
            line[strcspn(line, "\n")] = '\0';
            char *controllers = strchr(line, ':'), *cgroup = controllers ? strchr(controllers + 1, ':') : NULL;
            if (cgroup == NULL)
                continue;
            *cgroup++ = '\0';
            struct hierarchy *h = strcmp(line, "0:") == 0 ? v2 : listed(controllers + 1, "cpu") ? v1_cpu : NULL;
            if (h != NULL && snprintf(h->cgroup, sizeof h->cgroup, "%s", cgroup) < (int)sizeof h->cgroup)
                h->listed = 1;
        }
        fclose(file);
    }
    long long fewest = 0;
    snprintf(path, sizeof path, "%s/proc/self/mountinfo", root);
    if (FILE *file = v2->listed || v1_cpu->listed ? fopen(path, "r") : NULL) {
        /* id, parent, device, the hierarchy's folder mounted, mount point, ..., " - ", type, source, options */
        while (getline(&line, &size, file) > 0) {
            char mount_root[PATH_MAX], mount[PATH_MAX], type[32], options[1024];
            const char *rest = strstr(line, " - ");
            if (rest == NULL || sscanf(line, "%*s %*s %*s %4095s %4095s", mount_root, mount) != 2 ||
                sscanf(rest + 3, "%31s %*s %1023s", type, options) != 2)
                continue;
            struct hierarchy *h = strcmp(type, "cgroup2") == 0                          ? v2
                                  : strcmp(type, "cgroup") == 0 && listed(options, "cpu") ? v1_cpu
                                                                                          : NULL;
            if (h == NULL || !h->listed || h->read)
                continue;
            long long cpus = hierarchy_cpus(h, root, mount, mount_root);
            h->read = cpus >= 0;
            if (cpus > 0 && (fewest == 0 || cpus < fewest))
                fewest = cpus;
        }
        fclose(file);
    }
    free(line);
    return fewest < INT_MAX ? (int)fewest : INT_MAX;
}

/*
 * The CPU limit of this process's cgroups, read again once LEADGRAB_CPU_LIMIT_MILLISECONDS have
 * passed: a reading takes some 50 to 120 microseconds, over a third of the smallest block read with
 * threads, and a limit changed while the session runs (a container's or a job's, resized) is
 * followed that soon.
 */
static int cpu_limit(void)
{
    static std::atomic<int> limit{0};
    static std::atomic<int64_t> read_at{-1}; /* milliseconds of the steady clock; -1: never */
    auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    int64_t last = read_at.load(std::memory_order_acquire);
    if (last < 0 || now - last >= LEADGRAB_CPU_LIMIT_MILLISECONDS) {
        limit.store(cgroup_cpu_limit(""), std::memory_order_relaxed);
        read_at.store(now, std::memory_order_release);
    }
    return limit.load(std::memory_order_relaxed);
}
#endif

/* The processors this process may run on, no more than its cgroups' CPU limits allow. */
static int processors(void)
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int limit = cpu_limit();
        int count = CPU_COUNT(&allowed);
        return limit > 0 && limit < count ? limit : count;
    }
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
        int available = forked_child() ? 1 : processors();
        threads = available < 1 ? 1 : available < LEADGRAB_DEFAULT_MAX_THREADS ? available : LEADGRAB_DEFAULT_MAX_THREADS;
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

/* One thread's stream, whether every piece it read was whole in the file, and the reason of a read that failed. */
struct piece_reader {
    struct pieces_of_block *block;
    FILE *stream;
    int status;
    int error;
};

/* Reads pieces, each with one seek, until the counter has handed out the last. */
static void read_pieces(struct piece_reader *reader)
{
    struct pieces_of_block *block = reader->block;
    reader->status = READ_212_COMPLETE;
    reader->error = 0;
    for (;;) {
        int32_t k = block->next_piece.fetch_add(1, std::memory_order_relaxed);
        if (k >= block->pieces)
            return;
        int32_t first = piece_start(block->num_samples, block->pieces, block->slab_frames, k);
        int32_t next = piece_start(block->num_samples, block->pieces, block->slab_frames, k + 1);
        int status = read_212_rows(reader->stream, block->num_leads, block->initial_sample + first, next - first,
                                   block->num_samples, block->out + first);
        if (status == READ_212_UNREADABLE) {
            reader->status = status;
            reader->error = errno;
        } else if (status == READ_212_OUTSIDE && reader->status == READ_212_COMPLETE) {
            reader->status = status;
        }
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

/*
 * Whether two streams read one file: the name may have been given to another
 * file since the caller opened it (a new file renamed over it, as an atomic
 * save does). Windows has no inode in fstat: it compares the volume and the
 * file index.
 */
static int same_file(FILE *first, FILE *other)
{
#if defined(_WIN32)
    BY_HANDLE_FILE_INFORMATION a, b;
    return GetFileInformationByHandle((HANDLE)_get_osfhandle(_fileno(first)), &a) &&
           GetFileInformationByHandle((HANDLE)_get_osfhandle(_fileno(other)), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
#else
    struct stat a, b;
    return fstat(fileno(first), &a) == 0 && fstat(fileno(other), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}

int32_t reading_slab_frames(void)
{
    long long setting = positive_setting("LEADGRAB_SLAB_FRAMES");
    return setting > 0 && setting <= INT32_MAX ? (int32_t)setting : LEADGRAB_DEFAULT_SLAB_FRAMES;
}

int32_t block_slab_frames(int32_t num_samples, int threads)
{
    int32_t slab_frames = reading_slab_frames();
    /* Fewer whole slabs than threads would leave threads idle: such a block is cut into ranges. */
    return num_samples / slab_frames < threads ? 0 : slab_frames;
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
    block.slab_frames = block_slab_frames(num_samples, threads);

    /*
     * Every stream is opened before any thread starts: one that cannot be had,
     * or that reads another file than the caller's, makes fewer readers.
     */
    struct piece_reader readers[LEADGRAB_MAX_THREADS];
    readers[0].stream = stream;
    int count = 1;
    while (count < threads && (readers[count].stream = open_signal_file(name)) != NULL) {
        if (!same_file(stream, readers[count].stream)) {
            fclose(readers[count].stream);
            break;
        }
        count++;
    }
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

    /* A failed read outweighs the end of the file; its reason is left in errno, after the closes. */
    int status = READ_212_COMPLETE, error = 0;
    for (int k = 0; k < count; k++) {
        if (k > 0)
            fclose(readers[k].stream);
        if (k >= started || readers[k].status == READ_212_COMPLETE || status == READ_212_UNREADABLE)
            continue;
        status = readers[k].status;
        error = readers[k].error;
    }
    if (status == READ_212_UNREADABLE)
        errno = error;
    return status;
}

int read_212_new_matrix(FILE *stream, const char *name, int16_t num_leads, int32_t initial_sample,
                        int32_t num_samples, double *out)
{
    int64_t cells = (int64_t)num_samples * num_leads;
    advise_huge_pages(out, cells);
    return read_212_parallel(stream, name, num_leads, initial_sample, num_samples, out, reading_threads(cells));
}
