// Files that the native build must open and read on every system, written by
// write_file_fixtures on the system that runs the tests (file_fixtures.h):
// names outside ASCII, read alone and with 1 to 4 threads, and names that are
// not UTF-8 (which open their file here and nothing on Windows), opened as the
// native build opens them; a sparse file past 4 GiB read around bytes 2^31 and
// 2^32 and at its end, through the reader, the parallel reading with 1 to 7
// threads and mexFunction.
// Each parallel read must start a thread for every range after the first:
// a second open that fails would leave its range to the calling thread and
// give the same cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_fixtures.h"
#include "leadgrab.h"
#include "open_signal_file.h"
#include "parallel_read.h"
#include "standin.h"
#include "thread_faults.h"

namespace {

std::string fixture(const std::string &name)
{
    const char *folder = std::getenv("LEADGRAB_FILE_FIXTURES");
    return folder == nullptr ? std::string() : folder + ("/" + name);
}

struct Result {
    int status;
    std::vector<double> cells;
    long threads_started;
};

// 0 threads: read_212_block alone; else read_212_parallel with that many.
Result read_with(const std::string &path, int threads, int16_t leads, int32_t initial, int32_t frames)
{
    Result r{-1, std::vector<double>((size_t)leads * frames, -9999), 0};
    FILE *stream = open_signal_file(path.c_str());
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return r;
    long before = thread_faults::started();
    r.status = threads == 0 ? read_212_block(stream, leads, initial, frames, r.cells.data())
                            : read_212_parallel(stream, path.c_str(), leads, initial, frames, r.cells.data(), threads);
    r.threads_started = thread_faults::started() - before;
    std::fclose(stream);
    return r;
}

long threads_after_the_first(int threads, int32_t frames)
{
    return threads <= 1 ? 0 : (threads < frames ? threads : frames) - 1;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("LEADGRAB_FILE_FIXTURES") == nullptr)
            GTEST_SKIP() << "LEADGRAB_FILE_FIXTURES names no folder of write_file_fixtures";
    }
};

TEST_F(Files, NamesOutsideAsciiOpenAndReadWithEveryThread)
{
    for (const char *name : file_fixtures::utf8_names) {
        SCOPED_TRACE(name);
        for (int threads = 0; threads <= 4; threads++) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Result r = read_with(fixture(name), threads, 1, 0, 8);
            EXPECT_EQ(r.status, READ_212_COMPLETE);
            EXPECT_EQ(r.cells, file_fixtures::file_a_samples);
            EXPECT_EQ(r.threads_started, threads_after_the_first(threads, 8));
        }
    }
}

TEST_F(Files, NamesThatAreNotUtf8)
{
    for (const char *name : file_fixtures::other_names) {
        SCOPED_TRACE(fixture(name));
        FILE *stream = open_signal_file(fixture(name).c_str());
#if defined(_WIN32)
        // Windows names are UTF-16: no file has this name, and it opens none.
        EXPECT_EQ(stream, nullptr);
#else
        // A name is bytes: these open the file they name.
        EXPECT_NE(stream, nullptr);
#endif
        if (stream != nullptr)
            std::fclose(stream);
    }
}

TEST_F(Files, SparseFilePastFourGiB)
{
    const std::string path = fixture(file_fixtures::large_name);
    if (FILE *probe = open_signal_file(path.c_str()))
        std::fclose(probe);
    else
        GTEST_SKIP() << path << " is not there: the file system here stores a sparse file whole";
    struct Block {
        int16_t leads;
        int32_t initial, frames;
        std::vector<double> cells; // empty: outside the file
    };
    const Block blocks[] = {
        // The pair that holds byte 2^31, then the first that starts past it.
        {2, 715827882, 2, {100, 2047, -100, -2048}},
        {1, 1431655765, 2, {-100, 2047}},
        {1, 1431655766, 1, {2047}},
        // The pair that holds byte 2^32, then the first that starts past it; three leads, odd start.
        {2, 1431655765, 2, {1042, 1, 854, -2046}},
        {3, 954437177, 1, {854, 1, -2046}},
        // The largest start of one lead: sample 2^31 - 1, in a pair of zeros at byte 3,221,225,469.
        {1, 2147483647, 1, {0}},
        // The end of the file, and one frame past it.
        {2, 1500000000, 4, {10, 30, 50, 70, -20, -40, -60, -80}},
        {2, 1500000003, 1, {70, -80}},
        {2, 1500000003, 2, {}},
    };
    for (const Block &b : blocks) {
        SCOPED_TRACE(std::to_string(b.leads) + " leads, " + std::to_string(b.frames) + " frames from " +
                     std::to_string(b.initial));
        for (int threads = 0; threads <= 7; threads++) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Result r = read_with(path, threads, b.leads, b.initial, b.frames);
            if (b.cells.empty()) {
                EXPECT_EQ(r.status, READ_212_OUTSIDE);
                continue;
            }
            EXPECT_EQ(r.status, READ_212_COMPLETE);
            EXPECT_EQ(r.cells, b.cells);
            EXPECT_EQ(r.threads_started, threads_after_the_first(threads, b.frames));
        }
        // The MEX build, through the stand-in host.
        standin::reset();
        const mxArray *in[4] = {standin::text(path), standin::number(b.leads), standin::number(b.initial),
                                standin::number((double)b.initial + b.frames - 1)};
        mxArray *out[1] = {nullptr};
        standin::call(mexFunction, 1, out, 4, in);
        if (b.cells.empty()) {
            EXPECT_EQ(standin::errors(), std::vector<std::string>{LEADGRAB_OUTSIDE});
        } else {
            EXPECT_TRUE(standin::errors().empty());
            ASSERT_NE(out[0], nullptr);
            EXPECT_EQ(standin::values(out[0]), b.cells);
        }
    }
}

} // namespace
