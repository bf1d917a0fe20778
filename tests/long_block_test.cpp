// Blocks far longer than one fread of the reader, on files that end after a
// whole pair, a lone byte or the first sample of a pair: every cell against
// the sample decoded on its own from the file's bytes, and the end of the
// file found at the first sample that is not in it. Every lead count, start
// and alignment of the columns, streamed past the cache and through it. And a
// matrix whose later columns start past 2^31 cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/mman.h>
#endif

#include "leadgrab.h"
#include "scratch_dir.h"
#include "thread_settings.h"

namespace {

// Sample s of the file, straight from the two bytes it is built from.
int sample_at(const std::vector<unsigned char> &bytes, int64_t s)
{
    const unsigned char *pair = &bytes[3 * (s / 2)];
    int value = s % 2 == 0 ? pair[0] + 256 * (pair[1] & 0x0F) : pair[2] + 16 * (pair[1] & 0xF0);
    return value < 2048 ? value : value - 4096;
}

TEST(LongBlocks, EveryCellAndTheEndOfTheFile)
{
    const int64_t pairs = 100003; // several freads
    std::mt19937 rng(7);
    const ScratchDir dir("long");
    for (int tail = 0; tail < 3; tail++) {
        std::vector<unsigned char> bytes(3 * pairs + tail);
        for (unsigned char &b : bytes)
            b = (unsigned char)(rng() >> 24);
        const std::string path = dir.write("tail-" + std::to_string(tail) + ".dat", bytes);
        // A lone byte holds no sample; two more bytes hold the first sample of a pair.
        int64_t samples_in_file = 2 * pairs + (tail == 2 ? 1 : 0);

        for (int leads : {1, 2, 3, 12}) {
            for (int32_t initial : {0, 1, 7, 1000}) {
                SCOPED_TRACE("tail " + std::to_string(tail) + ", " + std::to_string(leads) + " leads from frame " +
                             std::to_string(initial));
                // The longest block that the file holds, then one frame more.
                int32_t count = (int32_t)(samples_in_file / leads - initial);
                for (int32_t extra : {0, 1}) {
                    std::vector<double> out((size_t)leads * (count + extra), -9999);
                    FILE *stream = std::fopen(path.c_str(), "rb");
                    ASSERT_NE(stream, nullptr);
                    int status = read_212_block(stream, (int16_t)leads, initial, count + extra, out.data());
                    std::fclose(stream);
                    if (extra == 1) {
                        EXPECT_EQ(status, READ_212_OUTSIDE);
                        continue;
                    }
                    ASSERT_EQ(status, READ_212_COMPLETE);
                    int64_t wrong = 0;
                    for (int32_t i = 0; i < count; i++)
                        for (int j = 0; j < leads; j++)
                            wrong += out[i + (size_t)j * count] != sample_at(bytes, (int64_t)(initial + i) * leads + j);
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
}

// Every lead count from 1 to 13 from each start 0 to 3, streamed past the cache (LEADGRAB_STREAMING_BYTES=0
// streams every block) and through it (the default, for blocks this small): blocks of a frame, of fewer
// frames than four units, of a few units and a leftover, and of several freads, as rows of a matrix of as
// many rows or one or two more, from its row 0 or 1, so that each column lies on 16 bytes' alignment or 8
// bytes off it. Every cell against the file's sample, and the rows around the block left as they were.
TEST(LongBlocks, StreamedAndCachedEveryLeadCountStartAndAlignment)
{
    const int64_t pairs = 40000;
    std::vector<unsigned char> bytes(3 * pairs);
    std::mt19937 rng(13);
    for (unsigned char &b : bytes)
        b = (unsigned char)(rng() >> 24);
    const ScratchDir dir("streamed");
    const std::string path = dir.write("pairs.dat", bytes);
    struct Rows {
        int64_t more, first;
    };
    const Rows layouts[] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
    for (const char *setting : {"0", ""}) {
        StreamingBytes streaming(*setting ? std::optional<std::string>(setting) : std::nullopt);
        int64_t wrong = 0, calls = 0;
        std::string first_wrong;
        for (int16_t leads = 1; leads <= 13; leads++)
            for (int32_t initial = 0; initial < 4; initial++)
                for (int32_t frames : {1, 7, 9, 19, 6000 / leads}) {
                    if ((int64_t)(initial + frames) * leads > 2 * pairs)
                        continue;
                    for (const Rows &layout : layouts) {
                        int64_t rows = frames + layout.more;
                        std::vector<double> matrix((size_t)(rows * leads), -9999);
                        FILE *stream = std::fopen(path.c_str(), "rb");
                        ASSERT_NE(stream, nullptr);
                        int status =
                            read_212_rows(stream, leads, initial, frames, rows, matrix.data() + layout.first);
                        std::fclose(stream);
                        int64_t wrong_here = status != READ_212_COMPLETE;
                        for (int64_t r = 0; r < rows; r++)
                            for (int j = 0; j < leads; j++) {
                                int64_t i = r - layout.first;
                                bool in_block = i >= 0 && i < frames;
                                double expected = in_block ? sample_at(bytes, (initial + i) * leads + j) : -9999;
                                wrong_here += matrix[(size_t)(r + j * rows)] != expected;
                            }
                        calls++;
                        if (wrong_here > 0 && wrong == 0)
                            first_wrong = std::to_string(frames) + " frames of " + std::to_string(leads) +
                                          " leads from " + std::to_string(initial) + " at row " +
                                          std::to_string(layout.first) + " of " + std::to_string(rows);
                        wrong += wrong_here;
                    }
                }
        EXPECT_EQ(wrong, 0) << "LEADGRAB_STREAMING_BYTES \"" << setting << "\", of " << calls << " calls; first: "
                            << first_wrong;
    }
}

#if !defined(_WIN32) // the sparse mapping is POSIX's
// Three leads of 2^31 - 1 frames: column 2 starts at cell 2^32 - 2, which 32 bits do not hold. The
// matrix is a sparse mapping (48 GB) of which only the pages written are ever backed.
TEST(LongBlocks, ColumnsThatStartPastTwoToTheThirtyOneCells)
{
    const int16_t leads = 3;
    const int64_t rows = INT32_MAX;
    const size_t bytes_of_matrix = (size_t)rows * leads * sizeof(double);
    void *mapping = mmap(nullptr, bytes_of_matrix, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        GTEST_SKIP() << "no room for a sparse mapping of " << bytes_of_matrix << " bytes";
    double *matrix = static_cast<double *>(mapping);

    // More than one fread of the reader, so that it stores the first frames before it finds the end.
    std::vector<unsigned char> bytes(3 * 20000);
    std::mt19937 rng(11);
    for (unsigned char &b : bytes)
        b = (unsigned char)(rng() >> 24);
    const ScratchDir dir("columns");
    const std::string path = dir.write("pairs.dat", bytes);
    auto stored_where_they_belong = [&](int64_t first_row, int32_t initial, int32_t frames) {
        int64_t wrong = 0;
        for (int32_t i = 0; i < frames; i++)
            for (int j = 0; j < leads; j++)
                wrong += matrix[first_row + i + j * rows] != sample_at(bytes, (int64_t)(initial + i) * leads + j);
        return wrong;
    };

    FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_212_block(stream, leads, 0, (int32_t)rows, matrix), READ_212_OUTSIDE);
    EXPECT_EQ(stored_where_they_belong(0, 0, 1000), 0);
    // A few rows in the middle of the same matrix, from an odd start.
    EXPECT_EQ(read_212_rows(stream, leads, 7, 5, rows, matrix + 123456), READ_212_COMPLETE);
    EXPECT_EQ(stored_where_they_belong(123456, 7, 5), 0);
    std::fclose(stream);
    munmap(mapping, bytes_of_matrix);
}
#endif

} // namespace
