// The Windows open (octave/open_signal_file.cpp) when there is no memory for
// the name made wide: it opens nothing, and the parallel reading, whose second
// opens go through it, reads the block with the streams it has, into the same
// cells, and leaves none of them open. This program's operator new fails on
// demand, for the thread that asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "file_fixtures.h"
#include "leadgrab.h"
#include "open_signal_file.h"
#include "parallel_read.h"
#include "scratch_dir.h"
#include "thread_faults.h"

namespace {
thread_local long allocations_left = -1; // -1: no limit
thread_local long allocations_refused = 0;
} // namespace

void *operator new(std::size_t size)
{
    if (allocations_left == 0) {
        allocations_refused++;
        throw std::bad_alloc();
    }
    if (allocations_left > 0)
        allocations_left--;
    if (void *block = std::malloc(size > 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

namespace {

// For the life of an object, `allowed` more allocations of this thread succeed and later ones fail.
// Nothing that may allocate (a failed check among them) belongs inside its life.
class AllocationsAllowed {
public:
    explicit AllocationsAllowed(long allowed)
    {
        allocations_left = allowed;
        allocations_refused = 0;
    }
    ~AllocationsAllowed() { allocations_left = -1; }
    AllocationsAllowed(const AllocationsAllowed &) = delete;
    AllocationsAllowed &operator=(const AllocationsAllowed &) = delete;
};

TEST(WideName, WithNoMemoryForItNothingOpens)
{
    const ScratchDir dir("wide-name");
    // A name too long to be held inside the wide string itself, as every absolute one is.
    const std::string path = dir.write("file-a.dat", file_fixtures::file_a);
    FILE *stream = nullptr;
    long refused = 0;
    {
        AllocationsAllowed none(0);
        stream = open_signal_file(path.c_str());
        refused = allocations_refused;
    }
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(refused, 1);
    if (stream != nullptr)
        std::fclose(stream);
    stream = open_signal_file(path.c_str());
    EXPECT_NE(stream, nullptr) << "the name opens when there is memory";
    if (stream != nullptr)
        std::fclose(stream);
}

// Four threads' worth of frames and room for the wide names of none, one or two second streams:
// the caller reads with those it has, and every one is closed again, which Windows requires before
// it removes the file.
TEST(WideName, WithNoMemoryForItTheParallelReadingHasFewerStreams)
{
    const ScratchDir dir("wide-name-parallel");
    const int threads = 4;
    for (long second_streams : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(second_streams) + " second streams");
        const std::string path = dir.write("file-a-" + std::to_string(second_streams) + ".dat", file_fixtures::file_a);
        FILE *stream = open_signal_file(path.c_str());
        ASSERT_NE(stream, nullptr);
        std::vector<double> cells(file_fixtures::file_a_samples.size(), -9999);
        const long started_before = thread_faults::started();
        int status = -1;
        long refused = 0;
        {
            AllocationsAllowed some(second_streams);
            status = read_212_parallel(stream, path.c_str(), 1, 0, (int32_t)cells.size(), cells.data(), threads);
            refused = allocations_refused;
        }
        const long started = thread_faults::started() - started_before;
        std::fclose(stream);
        EXPECT_EQ(status, READ_212_COMPLETE);
        EXPECT_EQ(cells, file_fixtures::file_a_samples);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(started, second_streams) << "a thread for each second stream";
        EXPECT_EQ(std::remove(path.c_str()), 0) << "no stream of the file is left open";
    }
}

} // namespace
