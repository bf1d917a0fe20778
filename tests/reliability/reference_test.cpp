// The reference itself, held against the shared case table and the worked
// pairs, so that the fuzzer and the fault matrix compare with something right.
#include <gtest/gtest.h>

#include "case_table.h"
#include "reference.h"

namespace {

TEST(Reference, GivesEveryCaseOfTheSharedTable)
{
    const cases::Table table = cases::load(LEADGRAB_CASES);
    for (const cases::Case &c : table.cases) {
        SCOPED_TRACE(c.name);
        reference::Call call;
        if (c.file == "/") {
            call.file = reference::Bytes(); // a folder: its first read fails
            call.read_fails_past = true;
        } else if (c.file != "-") {
            call.file = table.files.at(c.file);
        }
        call.leads = c.leads;
        call.initial = c.initial;
        call.end = c.end;
        reference::Outcome o = reference::expect(call);
        if (c.error.empty()) {
            EXPECT_TRUE(o.errors.empty());
            EXPECT_EQ(o.rows, c.rows);
            EXPECT_EQ(o.cols, c.cols);
            EXPECT_EQ(o.values, c.values);
        } else {
            EXPECT_EQ(o.errors, std::vector<std::string>{cases::message(c.error)});
        }
    }
}

TEST(Reference, SamplesOfOnePair)
{
    const reference::Bytes pair = {0xFF, 0x87, 0x00};
    EXPECT_EQ(reference::sample(pair, 0), 2047);
    EXPECT_EQ(reference::sample(pair, 1), -2048);
    EXPECT_EQ(reference::sample(pair, 2), std::nullopt);
    EXPECT_EQ(reference::sample(pair, -1), std::nullopt);
    EXPECT_EQ(reference::sample({0xFF, 0x87}, 0), 2047);
    EXPECT_EQ(reference::sample({0xFF, 0x87}, 1), std::nullopt);
}

} // namespace
