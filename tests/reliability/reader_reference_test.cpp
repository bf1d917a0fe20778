// The reader against the reference, cell by cell: every lead count from 1 to
// 16 and every start from 0 to 7 (so both parities of the first sample), every
// length from one frame through several turns of the reader's decoding loops,
// and lengths across the edge of its first fread; each on files cut at every
// byte around the block's last pair, so that the last wanted sample is in the
// file, half in it or out of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "leadgrab.h"
#include "reference.h"
#include "scratch_dir.h"

namespace {

const int64_t samples_per_fread = 2 * 16384; // the reader fetches 16384 pairs at a time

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
            int32_t edge = (int32_t)((samples_per_fread - first % 2) / leads);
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

} // namespace
