// The gateway's host calls, in order, on each of its paths: the argument and
// output counts, error paths that release the name and report once, numbers
// out of range reported before any matrix is made, a name that is not text,
// long names, and truncation toward zero under every rounding mode, which is
// left as found.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "standin.h"

namespace {

using Calls = std::vector<std::string>;

// A 12-byte file of one lead: 10, -20, 30, -40, 50, -60, 70, -80.
const std::string &signal_file()
{
    // Static, so the file is written once, on first use, and later calls get the same path.
    static const ScratchDir dir("gateway");
    static const std::string path =
        dir.write("a.dat", {0x0A, 0xF0, 0xEC, 0x1E, 0xF0, 0xD8, 0x32, 0xF0, 0xC4, 0x46, 0xF0, 0xB0});
    return path;
}

// result is null both when the slot still holds the marker and when the gateway stored a null;
// result_written tells the two apart.
struct Outcome {
    bool unwound;
    mxArray *result;
    bool result_written;
};

// One call with inputs made by `make_inputs`; the result slot starts out
// holding a marker so that a test can tell whether the gateway wrote it.
template <typename MakeInputs>
Outcome run(int nlhs, int nrhs, MakeInputs make_inputs, standin::Options options = {})
{
    // Has to come before make_inputs, since reset drops every array, new inputs included.
    standin::reset(options);
    std::vector<const mxArray *> in = make_inputs();
    // Fills the list with nulls up to eight entries, so nrhs may differ from the number of inputs
    // made without reading past the end.
    in.resize(8, nullptr);
    mxArray *marker = standin::number(-1);
    mxArray *out[2] = {marker, marker};
    bool unwound = standin::call(mexFunction, nlhs, out, nrhs, in.data());
    return {unwound, out[0] == marker ? nullptr : out[0], out[0] != marker};
}

std::vector<const mxArray *> inputs(const std::string &name, double leads, double initial, double end)
{
    return {standin::text(name), standin::number(leads), standin::number(initial), standin::number(end)};
}

// The log of a call up to and including its request for a matrix, with `matrix` as "rows cols";
// the closing 0 is mxREAL.
Calls reading(const std::string &name, const std::string &matrix)
{
    // One more than the name, for the terminator: "/nonexistent/a.dat" has 18 characters, so the
    // log shows 19.
    std::string length = std::to_string(name.size() + 1);
    return {"mxGetN 0",      "mxCalloc " + length + " 1", "mxGetString 0 " + length, "mxGetScalar 1",
            "mxGetScalar 2", "mxGetScalar 3",             "mxCreateDoubleMatrix " + matrix + " 0"};
}

Calls plus(Calls calls, const Calls &more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

const std::string four = "mexErrMsgTxt Write four input arguments";
const std::string usage = "mexErrMsgTxt Filename, number of leads, initial sample, end sample";

TEST(ArgumentCounts, WrongInputCountGivesBothMessagesAndTouchesNothing)
{
    for (int nrhs : {0, 3, 5}) {
        for (int nlhs : {0, 1, 2}) {
            SCOPED_TRACE("nrhs " + std::to_string(nrhs) + " nlhs " + std::to_string(nlhs));
            auto make = [] {
                auto in = inputs(signal_file(), 1, 0, 1);
                // A fifth input, so that the nrhs 5 round has a real array in each slot.
                in.push_back(standin::number(0));
                return in;
            };
            // When the error call returns, the gateway goes on to its second message; when it
            // unwinds, the first is the only one. Neither log holds an mxGetN or mxCalloc, so no
            // input was looked at.
            Outcome returned = run(nlhs, nrhs, make, {false, false});
            EXPECT_EQ(standin::calls(), (Calls{four, usage}));
            EXPECT_FALSE(returned.result_written);
            Outcome unwound = run(nlhs, nrhs, make, {true, false});
            EXPECT_TRUE(unwound.unwound);
            EXPECT_EQ(standin::calls(), (Calls{four}));
        }
    }
}

TEST(ArgumentCounts, TwoOutputsGiveOneMessage)
{
    for (bool unwinds : {true, false}) {
        Outcome r = run(2, 4, [] { return inputs(signal_file(), 1, 0, 1); }, {unwinds, false});
        EXPECT_EQ(standin::calls(), (Calls{"mexErrMsgTxt Write one output argument"}));
        EXPECT_FALSE(r.result_written);
        EXPECT_EQ(r.unwound, unwinds);
    }
}

TEST(ArgumentCounts, NoOutputStillStoresTheMatrix)
{
    // Even with nlhs 0 the first output slot exists and is filled. Samples 2 to 3, end included,
    // are 30 and -40.
    Outcome r = run(0, 4, [] { return inputs(signal_file(), 1, 2, 3); });
    ASSERT_NE(r.result, nullptr);
    EXPECT_EQ(standin::values(r.result), (std::vector<double>{30, -40}));
}

TEST(Gateway, NormalCallMakesTheHostCallsInOrder)
{
    Outcome r = run(1, 4, [] { return inputs(signal_file(), 1, 3, 6); });
    // Samples 3 to 6 make 6 - 3 + 1 = 4 rows of one lead.
    EXPECT_EQ(standin::calls(), plus(reading(signal_file(), "4 1"), {"mxGetPr", "mxFree"}));
    EXPECT_EQ(standin::values(r.result), (std::vector<double>{-40, 50, -60, 70}));
    EXPECT_EQ(standin::live_buffers(), 0u);
}

// One way to fail and the log it must leave. `after` ends with the mxFree that follows the error
// call, which the unwinding round relies on when it drops the last entry.
struct ErrorPath {
    const char *name;
    std::string file;
    double leads, initial, end;
    bool fail_create;
    std::string matrix; // what mxCreateDoubleMatrix is asked for
    Calls after;        // the calls after it, when the error call returns
    bool result_null;
};

TEST(Gateway, ErrorPathsReleaseTheNameAndReportOnce)
{
    const std::string open = "mexErrMsgTxt Error: Unable to open input file.\n";
    const std::string memory = "mexErrMsgTxt Insufficient memory in leadgrab\n";
    const std::string outside = "mexErrMsgTxt Error: Requested samples lie outside the input file.\n";
    const std::vector<ErrorPath> paths = {
        {"missing file", "/nonexistent/a.dat", 1, 0, 1, false, "2 1", {"mxGetPr", open, "mxFree"}, false},
        {"no matrix", signal_file(), 1, 0, 1, true, "2 1", {memory, "mxFree"}, true},
        {"no matrix and a missing file", "/nonexistent/a.dat", 1, 0, 1, true, "2 1", {memory, "mxFree"}, true},
        {"negative row count", signal_file(), 1, 5, 2, false, "-2 1", {memory, "mxFree"}, true},
        {"row count -2^31, the lowest in range", signal_file(), 1, 2147483647, -2, false, "-2147483648 1",
         {memory, "mxFree"}, true},
        {"leads wrap to negative", signal_file(), 40000, 0, 1, false, "2 -25536", {memory, "mxFree"}, true},
        {"leads 32768", signal_file(), 32768, 0, 1, false, "2 -32768", {memory, "mxFree"}, true},
        {"past the end", signal_file(), 1, 6, 9, false, "4 1", {"mxGetPr", outside, "mxFree"}, false},
    };
    for (const ErrorPath &p : paths) {
        for (bool unwinds : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (unwinds ? ", unwinding" : ", returning"));
            Outcome r = run(1, 4, [&] { return inputs(p.file, p.leads, p.initial, p.end); }, {unwinds, p.fail_create});
            Calls expected = plus(reading(p.file, p.matrix), p.after);
            if (unwinds)
                expected.pop_back(); // nothing follows an error call that does not return
            EXPECT_EQ(standin::calls(), expected);
            // The slot is written even when no matrix could be made: the marker gives way to a
            // null.
            EXPECT_TRUE(r.result_written);
            EXPECT_EQ(r.result == nullptr, p.result_null);
            EXPECT_EQ(r.unwound, unwinds);
            EXPECT_EQ(standin::live_buffers(), 0u);
        }
    }
}

TEST(Gateway, OutOfRangeNumbersAreReportedBeforeAnyMatrix)
{
    const std::string range = "mexErrMsgTxt Error: Numeric arguments must be finite and within the 32-bit integer range.\n";
    Outcome r = run(1, 4, [] { return inputs(signal_file(), 1, 0, 1e10); }, {false, false});
    Calls expected = reading(signal_file(), "");
    // Drops the mxCreateDoubleMatrix line, as 1e10 is past 2^31 - 1 and must be refused before
    // that request.
    expected.pop_back();
    EXPECT_EQ(standin::calls(), plus(expected, {range, "mxFree"}));
    EXPECT_FALSE(r.result_written);
    EXPECT_EQ(standin::live_buffers(), 0u);
}

TEST(Gateway, NonTextNameGivesAnEmptyNameAndTheOpenError)
{
    // The number 7 is a 1-by-1 array, so the name buffer gets 1 + 1 bytes. mxGetString returns 1
    // without writing, and the zeros from mxCalloc read as an empty name, which then fails to
    // open.
    Outcome r = run(1, 4, [] {
        return std::vector<const mxArray *>{standin::number(7), standin::number(1), standin::number(0),
                                            standin::number(1)};
    }, {false, false});
    EXPECT_EQ(standin::calls(),
              (Calls{"mxGetN 0", "mxCalloc 2 1", "mxGetString 0 2", "mxGetScalar 1", "mxGetScalar 2", "mxGetScalar 3",
                     "mxCreateDoubleMatrix 2 1 0", "mxGetPr", "mexErrMsgTxt Error: Unable to open input file.\n",
                     "mxFree"}));
    EXPECT_NE(r.result, nullptr);
}

TEST(Gateway, LongNamesFitTheNameBuffer)
{
    // 70,000 characters: past what a 16-bit length could hold.
    std::string name = "/" + std::string(69999, 'x');
    Outcome r = run(1, 4, [&] { return inputs(name, 1, 0, 1); }, {false, false});
    // The block and the length given to mxGetString must agree: 70,000 characters and the
    // terminator.
    EXPECT_EQ(standin::calls()[1], "mxCalloc 70001 1");
    EXPECT_EQ(standin::calls()[2], "mxGetString 0 70001");
    EXPECT_EQ(standin::errors(), (Calls{"Error: Unable to open input file.\n"}));
    EXPECT_EQ(standin::live_buffers(), 0u);
}

TEST(Conversion, TruncatesTowardZeroUnderEveryRoundingModeAndLeavesItAsFound)
{
    struct Conversion {
        double leads, initial, end;
        std::string matrix;
    };
    // Each row shows its truncated numbers through the matrix size. Samples 1.999 to 2.001 become
    // 1 to 2, two rows, where rounding to nearest would give one; -0.5 to 0.7 becomes 0 to 0, one
    // row, where rounding up or down would give two. Leads of 65538 wrap to 65538 - 65536 = 2.
    const std::vector<Conversion> conversions = {
        {2.9, 0, 0, "1 2"},        {1, 2.5, 3.5, "2 1"},    {1, -0.5, 0.7, "1 1"},   {1, 1.999, 2.001, "2 1"},
        {1, -2.9, -1.1, "2 1"},    {65538, 0, 0, "1 2"},    {3.99, 1, 2.99, "2 3"},
    };
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const Conversion &c : conversions) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " " + c.matrix);
            standin::reset({false, false});
            // The matrix is requested before the file is opened, so a missing file is enough to
            // get the size into the log.
            auto in = inputs("/nonexistent", c.leads, c.initial, c.end);
            mxArray *out[1] = {nullptr};
            std::fesetround(mode);
            standin::call(mexFunction, 1, out, 4, in.data());
            // Read straight after the call, then set back to nearest before any check runs, so the
            // mode under test doesn't reach the test framework or later tests.
            int after = std::fegetround();
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(after, mode);
            // Entry 6 follows mxGetN, mxCalloc, mxGetString and three mxGetScalar calls, so a
            // change in that order breaks this index too.
            EXPECT_EQ(standin::calls()[6], "mxCreateDoubleMatrix " + c.matrix + " 0");
        }
    }
}

} // namespace
