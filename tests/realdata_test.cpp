// A real record read whole: MIT-BIH Arrhythmia Database record 100, two leads,
// 650,000 frames, checked against its published first values and checksums;
// skipped where ../shared/data beside the project does not hold it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "standin.h"

namespace {

TEST(RealData, Record100ReadWholeMatchesItsHeader)
{
    const std::string path = LEADGRAB_SHARED_DATA "/mitdb-100.dat";
    if (!std::ifstream(path))
        GTEST_SKIP() << path << " is not here; the real-data check needs ../shared/data beside the project";
    standin::reset();
    const mxArray *in[4] = {standin::text(path), standin::number(2), standin::number(0), standin::number(649999)};
    mxArray *out[1] = {nullptr};
    ASSERT_FALSE(standin::call(mexFunction, 1, out, 4, in));
    ASSERT_EQ(standin::rows(out[0]), 650000);
    ASSERT_EQ(standin::cols(out[0]), 2);
    std::vector<double> x = standin::values(out[0]);
    const double first_frames[10][2] = {{995, 1011}, {995, 1011}, {995, 1011}, {995, 1011}, {995, 1011},
                                        {995, 1011}, {995, 1011}, {995, 1011}, {1000, 1008}, {997, 1008}};
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(x[i], first_frames[i][0]);
        EXPECT_EQ(x[650000 + i], first_frames[i][1]);
    }
    // The checksum is the lead's sum modulo 65536, read as signed 16 bits.
    const int16_t checksums[2] = {-22131, 20052};
    for (int lead = 0; lead < 2; lead++) {
        int64_t sum = 0;
        for (int i = 0; i < 650000; i++)
            sum += (int64_t)x[lead * 650000 + i];
        EXPECT_EQ((int16_t)(uint16_t)(sum & 0xFFFF), checksums[lead]) << "lead " << lead;
    }
    // The last frame again, read alone and from an odd sample number.
    standin::reset();
    const mxArray *last[4] = {standin::text(path), standin::number(1), standin::number(1299999),
                              standin::number(1299999)};
    ASSERT_FALSE(standin::call(mexFunction, 1, out, 4, last));
    EXPECT_EQ(standin::values(out[0]), std::vector<double>{x[2 * 650000 - 1]});
}

} // namespace
