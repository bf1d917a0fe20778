// The reader against the reference, cell by cell: every lead count from 1 to
// 16 and every start from 0 to 7 (so both parities of the first sample), every
// length from one frame through several turns of the reader's decoding loops,
// and lengths across the edge of its first fread; each on files cut at every
// byte around the block's last pair, so that the last wanted sample is in the
// file, half in it or out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "io_faults.h"
#include "leadgrab.h"
#include "reference.h"
#include "scratch_dir.h"

namespace {

const int64_t pairs_per_fread = 16384;
const int64_t pairs_per_alignment = 4096; // 12288 bytes: three blocks of 4 KiB

// The reader's first fread ends where the file's pairs reach a multiple of 4096, at most 16384 pairs on.
int64_t first_fread_pairs(int64_t first_sample) { return pairs_per_fread - first_sample / 2 % pairs_per_alignment; }

reference::Bytes random_bytes(size_t n)
{
    reference::Bytes bytes(n);
    unsigned seed = 2024;
    for (unsigned char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = (unsigned char)(seed >> 16);
    }
    return bytes;
}

TEST(ReaderAgainstReference, EveryLeadCountStartLengthAndCut)
{
    const ScratchDir dir("reader-reference");
    const reference::Bytes whole = random_bytes(3 * 20000);
    std::map<size_t, std::string> cuts; // the file of each length, written when first wanted
    auto cut_path = [&](size_t size) {
        auto found = cuts.find(size);
        if (found != cuts.end())
            return found->second;
        return cuts[size] = dir.write("cut-" + std::to_string(size) + ".dat",
                                      reference::Bytes(whole.begin(), whole.begin() + (long)size));
    };

    long blocks = 0, wrong = 0;
    std::string first_wrong;
    for (int16_t leads = 1; leads <= 16; leads++) {
        for (int32_t initial = 0; initial <= 7; initial++) {
            int64_t first = (int64_t)leads * initial;
            std::vector<int32_t> lengths;
            for (int32_t frames = 1; frames <= 40; frames++)
                lengths.push_back(frames);
            // The frames that end just before, on and just past the last sample of the first fread.
            int32_t edge = (int32_t)((2 * first_fread_pairs(first) - first % 2) / leads);
            for (int32_t frames = edge - 2; frames <= edge + 2; frames++)
                lengths.push_back(frames);

            for (int32_t frames : lengths) {
                int64_t last = first + (int64_t)leads * frames - 1;
                // The file must hold the last wanted sample's byte 2 of its pair (second) or byte 1 (first).
                size_t needed = (size_t)(3 * (last / 2) + (last % 2 == 1 ? 3 : 2));
                for (size_t size = needed - 3; size <= needed + 1; size++) {
                    const reference::Bytes file(whole.begin(), whole.begin() + (long)size);
                    std::vector<double> out((size_t)leads * frames, -9999);
                    FILE *stream = std::fopen(cut_path(size).c_str(), "rb");
                    ASSERT_NE(stream, nullptr);
                    int status = read_212_block(stream, leads, initial, frames, out.data());
                    std::fclose(stream);

                    bool same = status == (size >= needed ? READ_212_COMPLETE : READ_212_OUTSIDE);
                    for (int32_t i = 0; same && status == READ_212_COMPLETE && i < frames; i++)
                        for (int j = 0; j < leads; j++)
                            same = same && out[(size_t)i + (size_t)j * frames] ==
                                               reference::sample(file, (initial + (int64_t)i) * leads + j);
                    blocks++;
                    if (!same && wrong++ == 0)
                        first_wrong = std::to_string(leads) + " leads, " + std::to_string(frames) +
                                      " frames from " + std::to_string(initial) + ", file of " +
                                      std::to_string(size) + " bytes (" + std::to_string(needed) + " needed)";
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << blocks << " blocks; the first: " << first_wrong;
}

// Whatever pair a block starts on, the first fread ends on a multiple of 12288 bytes and every
// later one asks for 16384 whole pairs from such a multiple (the last for what is left), so that a
// buffered stream reads each straight into the chunk; the cells are the reference's.
TEST(ReaderFreads, LaterFreadsStartOnWholeBlocks)
{
    const ScratchDir dir("reader-freads");
    const int64_t file_pairs = 3 * pairs_per_fread + 2 * pairs_per_alignment + 10;
    const reference::Bytes file = random_bytes((size_t)(3 * file_pairs));
    const std::string path = dir.write("freads.dat", file);
    const int64_t aligned_bytes = 3 * pairs_per_alignment, chunk_bytes = 3 * pairs_per_fread;

    struct Case {
        int16_t leads;
        int32_t initial;
        int32_t frames;
    };
    const Case cases[] = {
        {1, 0, 2 * 3 * pairs_per_fread},    // on a multiple from the start: whole chunks only
        {1, 1, 2 * 3 * pairs_per_fread},    // an odd start in pair 0
        {1, 2, 2 * 2 * pairs_per_fread},    // pair 1
        {2, 4095, 2 * pairs_per_fread},     // the last pair before a multiple: a first fread of 12289 pairs
        {2, 4096, 2 * pairs_per_fread},     // on a multiple
        {2, 4097, 2 * pairs_per_fread},     // just past one
        {3, 1, 2 * pairs_per_fread / 3},    // pair 1's second sample
        {3, 2731, 2 * pairs_per_fread / 3}, // pair 4096's second sample: an odd start on a multiple
        {1, 2 * 8191, 2 * 10},              // a block that ends before the multiple: one fread
    };
    for (const Case &c : cases) {
        std::vector<io_faults::Read> reads;
        io_faults::Plan plan;
        plan.reads = &reads;
        std::vector<double> out((size_t)c.leads * c.frames);
        FILE *stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        io_faults::set(plan);
        int status = read_212_block(stream, c.leads, c.initial, c.frames, out.data());
        io_faults::clear();
        std::fclose(stream);
        ASSERT_EQ(status, READ_212_COMPLETE);

        const std::string name = std::to_string(c.leads) + " leads from " + std::to_string(c.initial);
        int64_t first = (int64_t)c.leads * c.initial, last = first + (int64_t)c.leads * c.frames - 1;
        int64_t begin = 3 * (first / 2), end = 3 * (last / 2 + 1);
        ASSERT_FALSE(reads.empty()) << name;
        EXPECT_EQ(reads.front().position, begin) << name;
        int64_t expected_first = std::min(end - begin, 3 * first_fread_pairs(first));
        EXPECT_EQ((int64_t)reads.front().asked, expected_first) << name;
        int64_t at = begin + (int64_t)reads.front().asked;
        EXPECT_TRUE(at == end || at % aligned_bytes == 0) << name << ": the first fread ends at byte " << at;
        for (size_t k = 1; k < reads.size(); k++) {
            EXPECT_EQ(reads[k].position, at) << name << ", fread " << k;
            EXPECT_EQ(reads[k].position % aligned_bytes, 0) << name << ", fread " << k;
            EXPECT_EQ((int64_t)reads[k].asked, std::min(chunk_bytes, end - at)) << name << ", fread " << k;
            at += (int64_t)reads[k].asked;
        }
        EXPECT_EQ(at, end) << name;

        bool same = true;
        for (int32_t i = 0; same && i < c.frames; i++)
            for (int j = 0; j < c.leads; j++)
                same = same && out[(size_t)i + (size_t)j * c.frames] ==
                                   reference::sample(file, (c.initial + (int64_t)i) * c.leads + j);
        EXPECT_TRUE(same) << name;
    }
}

} // namespace
