// Every case of the shared table, through read_212_block, through the native
// build's parallel reading and through mexFunction in the stand-in host, with
// an error call that unwinds and one that returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "case_table.h"
#include "leadgrab.h"
#include "open_signal_file.h"
#include "parallel_read.h"
#include "scratch_dir.h"
#include "standin.h"
#include "thread_settings.h"

namespace {

const cases::Table &table()
{
    static const cases::Table t = cases::load(LEADGRAB_CASES);
    return t;
}

const std::string &fixture_dir()
{
    struct Fixtures {
        ScratchDir dir{"cases"};
        Fixtures() { cases::write_fixtures(table(), dir.path()); }
    };
    static const Fixtures fixtures;
    return fixtures.dir.path();
}

struct Mode {
    const char *name;
    bool error_unwinds;
};

class TableThroughGateway : public ::testing::TestWithParam<Mode> {};

TEST_P(TableThroughGateway, GivesTheExpectedMatrixOrError)
{
    for (const cases::Case &c : table().cases) {
        SCOPED_TRACE(c.name);
        standin::Options options;
        options.error_unwinds = GetParam().error_unwinds;
        standin::reset(options);
        const mxArray *in[4] = {standin::text(cases::path_of(c, fixture_dir())), standin::number(c.leads),
                                standin::number(c.initial), standin::number(c.end)};
        mxArray *out[1] = {nullptr};
        bool unwound = standin::call(mexFunction, 1, out, 4, in);

        EXPECT_EQ(standin::live_buffers(), 0u);
        EXPECT_EQ(standin::bad_frees(), 0u);
        if (c.error.empty()) {
            EXPECT_FALSE(unwound);
            EXPECT_TRUE(standin::errors().empty());
            ASSERT_NE(out[0], nullptr);
            EXPECT_EQ(standin::rows(out[0]), c.rows);
            EXPECT_EQ(standin::cols(out[0]), c.cols);
            EXPECT_EQ(standin::values(out[0]), c.values);
        } else {
            EXPECT_EQ(unwound, GetParam().error_unwinds);
            EXPECT_EQ(standin::errors(), std::vector<std::string>{cases::message(c.error)});
            EXPECT_EQ(standin::calls().back(), GetParam().error_unwinds ? "mexErrMsgTxt " + cases::message(c.error)
                                                                         : std::string("mxFree"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ErrorCall, TableThroughGateway,
                         ::testing::Values(Mode{"unwinds", true}, Mode{"returns", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Inputs that the gateway would pass on unchanged: whole, in range, and a file to open.
bool reaches_reader_unchanged(const cases::Case &c)
{
    auto whole = [](double v, double low, double high) { return v == std::trunc(v) && v >= low && v <= high; };
    return c.file != "-" && c.error != "open" && c.error != "range" && whole(c.leads, -32768, 32767) &&
           whole(c.initial, -2147483648.0, 2147483647.0) && whole(c.end, -2147483648.0, 2147483647.0);
}

// 0: the reader alone; 1 to 7: the native build's parallel reading with that many threads, a range
// being as small as one frame.
class TableThroughReader : public ::testing::TestWithParam<int> {};

TEST_P(TableThroughReader, GivesTheExpectedCellsOrOutside)
{
    const int threads = GetParam();
    for (const cases::Case &c : table().cases) {
        if (!reaches_reader_unchanged(c))
            continue;
        SCOPED_TRACE(c.name);
        const std::string path = cases::path_of(c, fixture_dir());
        FILE *stream = open_signal_file(path.c_str()); // as the native build opens it
        ASSERT_NE(stream, nullptr);
        int32_t initial = (int32_t)c.initial;
        int32_t count = (int32_t)(c.end - c.initial + 1);
        int16_t leads = (int16_t)c.leads;
        // A failing block stores only what ranges wholly in the (small) file hold: room for a small
        // block's every cell.
        int64_t cells = leads > 0 && count > 0 ? (int64_t)leads * count : 0;
        size_t room = cells <= 65536 ? std::max<size_t>(cells, 64) : 64;
        std::vector<double> out(c.error.empty() ? c.values.size() : room, -9999);
        int status;
        if (threads == 0) {
            status = read_212_block(stream, leads, initial, count, out.data());
        } else {
            ThreadSettings settings(std::to_string(threads), "1");
            status = read_212_parallel(stream, path.c_str(), leads, initial, count, out.data(), reading_threads(cells));
        }
        std::fclose(stream);
        if (c.error.empty()) {
            EXPECT_EQ(status, READ_212_COMPLETE);
            EXPECT_EQ(out, c.values);
        } else {
            EXPECT_EQ(status, c.error == "read" ? READ_212_UNREADABLE : READ_212_OUTSIDE);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, TableThroughReader, ::testing::Range(0, 8),
                         [](const auto &info) { return info.param == 0 ? std::string("alone") : std::to_string(info.param); });

} // namespace
