// The native build's parallel reading when a second stream or a thread cannot
// be had: the same answer as one reader, every stream it opened closed, and
// no more threads than streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io_faults.h"
#include "leadgrab.h"
#include "parallel_read.h"
#include "scratch_dir.h"
#include "thread_faults.h"

namespace {

TEST(ParallelFaults, StreamsAndThreadsThatCannotBeHadCostOnlySpeed)
{
    const ScratchDir dir("parallel-faults");
    std::vector<unsigned char> bytes(3 * 5000);
    for (size_t k = 0; k < bytes.size(); k++)
        bytes[k] = (unsigned char)(k * 131 + k / 7);
    const std::string path = dir.write("record.dat", bytes);
    const int threads = 5;
    struct Block {
        int16_t leads;
        int32_t initial, frames;
    };
    // Whole in the file, odd lead count from an odd start, and ending one frame past the file.
    for (const Block &b : {Block{2, 0, 5000}, Block{3, 1, 3332}, Block{3, 0, 3334}}) {
        std::vector<double> alone((size_t)b.leads * b.frames);
        FILE *stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        int alone_status = read_212_block(stream, b.leads, b.initial, b.frames, alone.data());
        std::fclose(stream);

        for (long opens : {-1L, 0L, 1L, 3L})
            for (long starts : {-1L, 0L, 1L, 2L}) {
                SCOPED_TRACE(std::to_string(b.leads) + " leads, " + std::to_string(b.frames) + " frames from " +
                             std::to_string(b.initial) + "; " + std::to_string(opens) + " opens and " +
                             std::to_string(starts) + " thread starts left");
                stream = std::fopen(path.c_str(), "rb");
                ASSERT_NE(stream, nullptr);
                const long opened = io_faults::opened(), closed = io_faults::closed();
                const long started = thread_faults::started();
                io_faults::Plan plan;
                plan.opens_left = opens;
                io_faults::set(plan);
                thread_faults::limit(starts);
                std::vector<double> split((size_t)b.leads * b.frames, -9999);
                int status = read_212_parallel(stream, path.c_str(), b.leads, b.initial, b.frames, split.data(), threads);
                thread_faults::limit(-1);
                io_faults::clear();

                const long streams = io_faults::opened() - opened;
                const long threads_started = thread_faults::started() - started;
                EXPECT_EQ(streams, opens == -1 ? threads - 1 : opens);
                EXPECT_EQ(io_faults::closed() - closed, streams);
                EXPECT_EQ(threads_started, starts == -1 || starts > streams ? streams : starts);
                EXPECT_EQ(status, alone_status);
                if (alone_status == READ_212_COMPLETE)
                    EXPECT_EQ(split, alone);
                std::fclose(stream);
            }
    }
}

} // namespace
