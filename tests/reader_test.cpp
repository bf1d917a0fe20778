// What only the block reader can be asked, the gateway never passing it on:
// products of the lead count that lie past 32 bits, and blocks of no cells
// from a negative count that start outside the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "leadgrab.h"
#include "scratch_dir.h"

namespace {

TEST(Reader, ProductsPastThirtyTwoBitsAndBlocksOfNoCells)
{
    const ScratchDir dir("reader");
    const std::string path = dir.write("two-pairs.dat", {0x12, 0x34, 0x56, 0x64, 0xF0, 0x9C});
    struct Block {
        int16_t leads;
        int32_t initial, count;
        int status;
    };
    const Block blocks[] = {
        // 2^31 and 2^32 cells, and a first sample of 2^32; the reader stops at
        // the first short read, before it stores a cell.
        {2, 0, 1 << 30, READ_212_OUTSIDE},
        {4, 0, 1 << 30, READ_212_OUTSIDE},
        {4, 1 << 30, 1, READ_212_OUTSIDE},
        // No cells, the first sample being -5, -10 (before the file) and 10 (past its end).
        {1, -5, -3, READ_212_COMPLETE},
        {-2, 5, 3, READ_212_COMPLETE},
        {-2, -5, -3, READ_212_COMPLETE},
    };
    for (const Block &b : blocks) {
        SCOPED_TRACE(std::to_string(b.leads) + " leads, " + std::to_string(b.count) + " frames from " +
                     std::to_string(b.initial));
        std::vector<double> out(8, -9999);
        FILE *stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(read_212_block(stream, b.leads, b.initial, b.count, out.data()), b.status);
        std::fclose(stream);
        EXPECT_EQ(out, std::vector<double>(8, -9999)); // nothing stored
    }
}

} // namespace
