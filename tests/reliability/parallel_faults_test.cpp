// The native build's parallel reading, through the stream, thread and reader
// wrappers: the streams it opens beside the caller's and the threads it
// starts for a block, every frame read once, in slabs or in ranges, and, when
// a second stream or a thread cannot be had or a read comes back short in
// one slab, the same answer as one reader, every stream it opened closed and
// every thread it started joined; and the CPU limit of cgroups when one of
// their files cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io_faults.h"
#include "leadgrab.h"
#include "parallel_read.h"
#include "row_reads.h"
#include "scratch_dir.h"
#include "thread_faults.h"
#include "thread_settings.h"

namespace {

// 5,000 frames of 2 leads, 3,333 and a sample of 3 leads.
std::string write_record(const ScratchDir &dir)
{
    std::vector<unsigned char> bytes(3 * 5000);
    for (size_t k = 0; k < bytes.size(); k++)
        bytes[k] = (unsigned char)(k * 131 + k / 7);
    return dir.write("record.dat", bytes);
}

struct Read {
    int status;
    std::vector<double> cells;
    long streams; // opened beside the caller's, each closed again
    long threads; // started beside the caller, each joined again
};

// What `read` gives for a block when handed a stream of `path` opened here and room for its cells,
// and the streams and threads it took beyond these.
template <typename Reader>
Read counted(const std::string &path, int16_t leads, int32_t initial, int32_t frames, Reader read)
{
    Read r{-1, std::vector<double>(leads > 0 && frames > 0 ? (size_t)leads * frames : 0, -9999), 0, 0};
    FILE *stream = std::fopen(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return r;
    const long opened = io_faults::opened(), closed = io_faults::closed();
    const long started = thread_faults::started(), joined = thread_faults::joined();
    r.status = read(stream, r.cells.data());
    r.streams = io_faults::opened() - opened;
    r.threads = thread_faults::started() - started;
    EXPECT_EQ(io_faults::closed() - closed, r.streams);
    EXPECT_EQ(thread_faults::joined() - joined, r.threads);
    std::fclose(stream);
    return r;
}

Read alone(const std::string &path, int16_t leads, int32_t initial, int32_t frames)
{
    return counted(path, leads, initial, frames, [&](FILE *stream, double *out) {
        return read_212_block(stream, leads, initial, frames, out);
    });
}

Read parallel(const std::string &path, int16_t leads, int32_t initial, int32_t frames, int threads)
{
    return counted(path, leads, initial, frames, [&](FILE *stream, double *out) {
        return read_212_parallel(stream, path.c_str(), leads, initial, frames, out, threads);
    });
}

void expect_same_answer(const Read &split, const Read &one)
{
    EXPECT_EQ(split.status, one.status);
    if (one.status == READ_212_COMPLETE)
        EXPECT_EQ(split.cells, one.cells);
}

// A read that opened `extra` streams, started as many threads and answered as one reader does.
void expect_read(const Read &split, long extra, const Read &one)
{
    EXPECT_EQ(split.streams, extra);
    EXPECT_EQ(split.threads, extra);
    expect_same_answer(split, one);
}

// One stream and one thread for each range but the first: no more ranges than frames, nor than
// LEADGRAB_MAX_THREADS whatever the caller asks, and one range for one thread or no cells.
TEST(ParallelFaults, StreamsAndThreadsForABlock)
{
    const ScratchDir dir("parallel-costs");
    const std::string path = write_record(dir);
    struct Row {
        int threads;
        int32_t frames;
        int16_t leads;
        long extra; // streams opened and threads started
    } rows[] = {
        {2, 500, 2, 1},  {1, 500, 2, 0},  {0, 500, 2, 0},   {-1, 500, 2, 0},
        {64, 1, 1, 0},   {64, 2, 1, 1},   {4, 0, 2, 0},     {4, 500, 1, 3},
        {4, 500, 0, 0},  {4, 500, -1, 0}, {64, 500, 2, 63}, {65, 500, 2, 63},
        {100, 500, 2, 63},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.threads) + " threads, " + std::to_string(row.frames) + " frames of " +
                     std::to_string(row.leads) + " leads");
        expect_read(parallel(path, row.leads, 0, row.frames, row.threads), row.extra,
                    alone(path, row.leads, 0, row.frames));
    }
}

// The native build's read of a new matrix: as many threads as the settings give for its every cell.
TEST(ParallelFaults, ANewMatrixIsReadWithTheThreadsForItsCells)
{
    const ScratchDir dir("parallel-new-matrix");
    const std::string path = write_record(dir);
    struct Row {
        std::optional<std::string> threads, min_cells;
        int16_t leads;
        int32_t frames;
        long extra; // streams opened and threads started
    } rows[] = {
        {"4", "10", 2, 20, 3}, // 40 cells, 20 frames
        {"4", "10", 2, 19, 2},
        {"4", "10", 1, 20, 1},
        {"1", "10", 2, 20, 0},
        {std::nullopt, std::nullopt, 2, 500, 0}, // too few cells for a second thread
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.threads.value_or("unset") + " threads, " + row.min_cells.value_or("unset") +
                     " cells each at least; " + std::to_string(row.frames) + " frames of " +
                     std::to_string(row.leads) + " leads");
        ThreadSettings settings(row.threads, row.min_cells);
        const Read split = counted(path, row.leads, 0, row.frames, [&](FILE *stream, double *out) {
            return read_212_new_matrix(stream, path.c_str(), row.leads, 0, row.frames, out);
        });
        expect_read(split, row.extra, alone(path, row.leads, 0, row.frames));
    }
}

// Ranges are cut for the streams opened, one each, whatever the threads asked or started; the
// calling thread reads the ranges of the threads that did not start.
TEST(ParallelFaults, StreamsAndThreadsThatCannotBeHadCostOnlySpeed)
{
    const ScratchDir dir("parallel-faults");
    const std::string path = write_record(dir);
    const int threads = 5;
    struct Block {
        int16_t leads;
        int32_t initial, frames;
    };
    // Whole in the file, odd lead count from an odd start, and ending one frame past the file; in
    // ranges and in slabs.
    const int32_t slab = 301;
    const std::optional<std::string> in_ranges, in_slabs = std::to_string(slab);
    for (const Block &b : {Block{2, 0, 5000}, Block{3, 1, 3332}, Block{3, 0, 3334}})
        for (const std::optional<std::string> &slab_frames : {in_ranges, in_slabs}) {
            SlabFrames setting(slab_frames);
            const Read one = alone(path, b.leads, b.initial, b.frames);
            for (long opens : {-1L, 0L, 1L, 3L})
                for (long starts : {-1L, 0L, 1L, 2L}) {
                    SCOPED_TRACE(std::to_string(b.leads) + " leads, " + std::to_string(b.frames) + " frames from " +
                                 std::to_string(b.initial) + ", slabs of " + slab_frames.value_or("unset") + "; " +
                                 std::to_string(opens) + " opens and " + std::to_string(starts) +
                                 " thread starts left");
                    row_reads::start();
                    const Read split = counted(path, b.leads, b.initial, b.frames, [&](FILE *stream, double *out) {
                        io_faults::Plan plan;
                        plan.opens_left = opens;
                        io_faults::set(plan);
                        thread_faults::limit(starts);
                        int status =
                            read_212_parallel(stream, path.c_str(), b.leads, b.initial, b.frames, out, threads);
                        thread_faults::limit(-1);
                        io_faults::clear();
                        return status;
                    });
                    const long pieces = (long)row_reads::stop().size();
                    EXPECT_EQ(split.streams, opens == -1 ? threads - 1 : opens);
                    EXPECT_EQ(split.threads, starts == -1 || starts > split.streams ? split.streams : starts);
                    EXPECT_EQ(pieces, slab_frames ? (b.frames - 1) / slab + 1 : split.streams + 1);
                    expect_same_answer(split, one);
                }
        }
}

// Every frame of a block read by exactly one call of the reader: one call for each slab (one seek
// each), or, where the block has fewer whole slabs than threads, for each range, whichever thread
// makes it.
TEST(ParallelFaults, EachFrameIsReadOnce)
{
    const ScratchDir dir("parallel-each-frame");
    const std::string path = write_record(dir);
    struct Row {
        int16_t leads;
        int32_t initial, frames;
        int32_t slab_frames;
        int threads;
        size_t calls;
        int32_t first_call; // the frames of the call that reads the block's first frame
    } rows[] = {
        {2, 0, 5000, 100, 8, 50, 100},    // exactly k slabs
        {2, 1, 5001 - 2, 100, 8, 50, 100}, // one frame short of them, from an odd start
        {3, 1, 3301, 100, 5, 34, 100},    // a last slab of one frame, an odd lead count from an odd start
        {3, 0, 301, 100, 3, 4, 100},      // a whole slab for each thread and one frame
        {3, 0, 299, 100, 3, 3, 99},       // one frame short of a slab for each thread: in ranges
        {1, 7, 9000, 1, 3, 9000, 1},      // slabs of one frame
        {2, 0, 5000, 2500, 8, 8, 625},    // more threads than slabs: in ranges
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.frames) + " frames of " + std::to_string(row.leads) + " leads from " +
                     std::to_string(row.initial) + ", slabs of " + std::to_string(row.slab_frames) + ", " +
                     std::to_string(row.threads) + " threads");
        SlabFrames setting(std::to_string(row.slab_frames));
        const Read one = alone(path, row.leads, row.initial, row.frames);
        row_reads::start();
        const Read split = parallel(path, row.leads, row.initial, row.frames, row.threads);
        const std::vector<row_reads::Rows> calls = row_reads::stop();
        expect_same_answer(split, one);
        EXPECT_EQ(calls.size(), row.calls);
        std::vector<int> reads(row.frames, 0);
        for (const row_reads::Rows &c : calls) {
            if (c.initial_sample == row.initial)
                EXPECT_EQ(c.num_samples, row.first_call);
            for (int32_t f = c.initial_sample; f < c.initial_sample + c.num_samples; f++)
                if (f >= row.initial && f < row.initial + row.frames)
                    reads[f - row.initial]++;
        }
        EXPECT_EQ(std::count(reads.begin(), reads.end(), 1), row.frames) << "frames read other than once";
    }
}

// A read that comes back short in one slab, on whichever thread reads it: the answer of one reader
// with the same fault (outside the file), every stream closed and every thread joined.
TEST(ParallelFaults, AShortReadInOneSlab)
{
    const ScratchDir dir("parallel-short-read");
    const std::string path = write_record(dir);
    SlabFrames setting("300");
    const int16_t leads = 2;
    const int32_t frames = 5000; // 17 slabs, of 900 bytes each but the last
    // A slab's first byte, a byte inside another, and the block's last byte.
    for (long byte : {900L * 3, 900L * 11 + 451, 3L * 5000 - 1}) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        io_faults::short_read_at(byte);
        const Read one = alone(path, leads, 0, frames);
        const Read split = parallel(path, leads, 0, frames, 6);
        io_faults::short_read_at(-1);
        EXPECT_EQ(one.status, READ_212_OUTSIDE);
        expect_read(split, 5, one);
    }
}

#if defined(__linux__)
// The CPU limit of a cgroup of 2 CPUs, its files opened one by one (/proc/self/cgroup, mountinfo,
// cpu.max) when a stream cannot be had for the first, second or third: no limit, and every stream
// it opened closed.
TEST(ParallelFaults, ACgroupFileThatCannotBeOpenedSetsNoLimit)
{
    const ScratchDir dir("cgroup-faults");
    for (const char *folder : {"/proc/self", "/sys/fs/cgroup/job"})
        std::filesystem::create_directories(dir.path() + folder);
    auto text = [](const std::string &t) { return std::vector<unsigned char>(t.begin(), t.end()); };
    dir.write("proc/self/cgroup", text("0::/job\n"));
    dir.write("proc/self/mountinfo", text("30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"));
    dir.write("sys/fs/cgroup/job/cpu.max", text("200000 100000\n"));
    for (long opens : {0L, 1L, 2L, -1L}) {
        SCOPED_TRACE(std::to_string(opens) + " opens left");
        const long opened = io_faults::opened(), closed = io_faults::closed();
        io_faults::Plan plan;
        plan.opens_left = opens;
        io_faults::set(plan);
        const int limit = cgroup_cpu_limit(dir.path().c_str());
        io_faults::clear();
        EXPECT_EQ(limit, opens == -1 ? 2 : 0);
        EXPECT_EQ(io_faults::opened() - opened, opens == -1 ? 3 : opens);
        EXPECT_EQ(io_faults::closed() - closed, io_faults::opened() - opened);
    }
}
#endif

} // namespace
