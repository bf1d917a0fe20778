// The fault matrix: a file cut at every length, every error path in both
// error-call modes, faults of the host and of the file streams, and 10,000
// mixed calls that must leave no name buffer and no file descriptor behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "harness.h"
#include "io_faults.h"
#include "reference.h"
#include "scratch_dir.h"

namespace {

using reference::Bytes;

// The folder is made on the first call and then shared by the tests below, so a path handed out by
// one call of scenarios() still points into the same folder in the next.
const ScratchDir &scratch_dir()
{
    static const ScratchDir dir("faults");
    return dir;
}

// Collects what went wrong over many calls and reports the first few.
struct Failures {
    // Goes on counting past the five messages kept, so the final check shows how many calls
    // failed.
    long count = 0;
    std::string first;
    void add(const std::string &what)
    {
        if (what.empty())
            return;
        // The test uses the count before the increment: failures 1 to 5 see 0 to 4 and are stored,
        // and the sixth sees 5 and is just counted.
        if (count++ < 5)
            first += what + "\n";
    }
    // The verdict falls when the object leaves scope, so a test that declares one needs no closing
    // assertion, and this check comes after the expectations written in the test body.
    ~Failures() { EXPECT_EQ(count, 0) << first; }
};

// `initial` and `end` are frame numbers, both inclusive. `file` is the content the result is
// judged against, apart from what lies on disk: nullopt stands for a file that cannot be opened,
// an empty Bytes for one that opens and gives nothing.
harness::Subject block(const std::string &path, const std::optional<Bytes> &file, double leads, double initial, double end)
{
    harness::Subject s;
    s.name.text = path;
    s.call.file = file;
    s.call.leads = leads;
    s.call.initial = initial;
    s.call.end = end;
    return s;
}

// 24 bytes, 16 samples of both signs, the extremes among them.
const Bytes short_file = {0x0A, 0xF0, 0xEC, 0xFF, 0x77, 0xFF, 0x00, 0x88, 0x00, 0x01, 0x80, 0x02,
                          0x12, 0x34, 0x56, 0x64, 0xF0, 0x9C, 0xE8, 0xC3, 0x18, 0xFF, 0x0F, 0x01};

TEST(FaultMatrix, FileCutAtEveryLengthGivesExactSamplesOrOutside)
{
    Failures failures;
    for (size_t cut = 0; cut <= short_file.size(); cut++) {
        Bytes bytes(short_file.begin(), short_file.begin() + (long)cut);
        std::string path = scratch_dir().write("cut-" + std::to_string(cut) + ".dat", bytes);
        for (int leads = 1; leads <= 3; leads++) {
            // Two frames more than the full file holds: 18, 10 and 7 for one, two and three leads,
            // so blocks run past the end even when nothing is cut off.
            int frames = 16 / leads + 2;
            // Starts at -2 to cover blocks before the file; `end` starts one below `initial`,
            // which gives a block of no rows.
            for (int initial = -2; initial <= frames; initial++)
                for (int end = initial - 1; end <= frames; end++)
                    for (bool unwinds : {true, false})
                        failures.add(harness::check(block(path, bytes, leads, initial, end), unwinds));
        }
    }
}

// `size` bytes of noise, the same each time.
Bytes noise(size_t size)
{
    Bytes bytes(size);
    unsigned state = 12345;
    for (unsigned char &b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the low bits of such a generator repeat after
        // very few steps. The unsigned arithmetic wraps by definition, so the bytes are the same
        // on each run.
        b = (unsigned char)(state >> 16);
    }
    return bytes;
}

// One call with its expected file content and the stream fault in force during it. The two must
// agree: `subject.call.file` has to describe what the reader gets to see under `plan`.
struct Scenario {
    const char *name;
    harness::Subject subject;
    io_faults::Plan plan;
    bool fresh_copy = false; // the file is written anew before the call (the fault removes it)
};

// Writes the files anew on each call and returns the cases. Where a fault hides the content, the
// subject carries the visible remainder: nullopt when the open fails, no bytes when the seek is
// refused or the file is truncated.
std::vector<Scenario> scenarios()
{
    const Bytes big = noise(16000);
    const std::string big_path = scratch_dir().write("long.dat", big);
    // One pair more than that first request, so sample 32768, the first of pair 16384, can come
    // only from a second read.
    const Bytes two_chunks = noise(3 * 16385); // the reader's first fread asks for 16384 pairs
    const std::string two_chunks_path = scratch_dir().write("two-chunks.dat", two_chunks);
    const std::string path = scratch_dir().write("short.dat", short_file);
    const std::string copy_path = scratch_dir().path() + "/copy.dat";
    const std::string missing = scratch_dir().path() + "/no-such-file.dat";
    auto cut = [&](size_t n) { return Bytes(big.begin(), big.begin() + (long)n); };
    auto with = [](harness::Subject s, auto change) {
        change(s);
        return s;
    };
    // Marks that reading beyond the given bytes ends in an error and not in a plain end of file.
    auto read_fails_past = [](harness::Subject s) {
        s.call.read_fails_past = true;
        return s;
    };
    io_faults::Plan none, fail_open, fail_seek, reads_end, short_read, truncated, unlinked;
    fail_open.fail_open = true;
    fail_seek.fail_seek = true;
    reads_end.reads_end_at = 13001; // sample 8666 is the last whose two bytes come
    short_read.first_read_short = true;
    truncated.truncate_at_seek = true;
    unlinked.unlink_at_open = true;

    // Order matters at the end of the list: the last case expects copy.dat to be absent, which
    // holds because the case before it removes the file.
    std::vector<Scenario> list = {
        {"good block, even start", block(path, short_file, 2, 1, 5), none},
        {"good block, odd start, three leads", block(path, short_file, 3, 1, 4), none},
        {"whole long file, three leads", block(big_path, big, 3, 0, 3554), none},
        {"past the end", block(path, short_file, 1, 10, 16), none},
        {"before the start", block(path, short_file, 1, -1, 3), none},
        {"no cells past the end", block(path, short_file, 1, 50, 49), none},
        {"missing file", block(missing, std::nullopt, 1, 0, 3), none},
        {"a directory", read_fails_past(block(scratch_dir().path(), Bytes(), 1, 0, 3)), none},
        {"a directory, before the start", read_fails_past(block(scratch_dir().path(), Bytes(), 1, -1, 3)), none},
        {"a directory, odd start, no cells", read_fails_past(block(scratch_dir().path(), Bytes(), 1, 3, 2)), none},
        {"mxCalloc fails", with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.fail_calloc = true; }), none},
        {"matrix cannot be made", with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.fail_create = true; }),
         none},
        {"matrix cannot be made, missing file",
         with(block(missing, std::nullopt, 1, 0, 3), [](auto &s) { s.call.fail_create = true; }), none},
        {"negative row count", block(path, short_file, 1, 5, 2), none},
        {"lead count wraps negative", block(path, short_file, 40000, 0, 1), none},
        {"NaN lead count", block(path, short_file, NAN, 0, 1), none},
        {"end past 32 bits", block(path, short_file, 1, 0, 4294967296.0), none},
        {"three inputs", with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.nrhs = 3; }), none},
        {"five inputs, two outputs",
         with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.nrhs = 5, s.call.nlhs = 2; }), none},
        {"two outputs", with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.nlhs = 2; }), none},
        {"no output", with(block(path, short_file, 1, 0, 3), [](auto &s) { s.call.nlhs = 0; }), none},
        {"name not text", with(block("", std::nullopt, 1, 0, 3),
                               [](auto &s) { s.name.is_text = false, s.name.count = 7; }), none},
        {"name of 40,000 characters", block("/" + std::string(39999, 'n'), std::nullopt, 1, 0, 3), none},
        {"fopen gives no stream", block(path, std::nullopt, 1, 0, 3), fail_open},
        {"seek refused", block(path, Bytes(), 1, 2, 5), fail_seek},
        {"seek refused, no cells", block(path, Bytes(), 1, 3, 2), fail_seek},
        {"read error inside the block", read_fails_past(block(big_path, cut(13001), 2, 100, 4999)), reads_end},
        {"read error past the block", read_fails_past(block(big_path, cut(13001), 2, 100, 4332)), reads_end},
        {"read error at the last wanted byte", read_fails_past(block(big_path, cut(13001), 1, 0, 8667)), reads_end},
        {"read error just past the last wanted byte", read_fails_past(block(big_path, cut(13001), 1, 0, 8666)),
         reads_end},
        {"read error, the block wholly past it", read_fails_past(block(big_path, cut(13001), 1, 9000, 9001)),
         reads_end},
        // The stream ends, as the reader sees it, where its first fread came back short.
        {"first of two reads one byte short",
         block(two_chunks_path, Bytes(two_chunks.begin(), two_chunks.begin() + 3 * 16384 - 1), 1, 0, 32768),
         short_read},
        {"file cut to nothing while open", block(copy_path, Bytes(), 2, 1, 3), truncated, true},
        {"file removed while open", block(copy_path, short_file, 2, 1, 3), unlinked, true},
        {"file gone after its removal", block(copy_path, std::nullopt, 2, 1, 3), none},
    };
    return list;
}

// Gives an empty string on success, otherwise the difference with the scenario's name in front.
std::string run(const Scenario &s, bool unwinds)
{
    // Needed on each run, because the removal in one error-call mode would leave the other mode
    // without a file.
    if (s.fresh_copy)
        scratch_dir().write("copy.dat", short_file);
    // The plan is in force for the check alone; left set, it would spill into the next scenario.
    io_faults::set(s.plan);
    std::string result = harness::check(s.subject, unwinds);
    io_faults::clear();
    return result.empty() ? result : std::string(s.name) + ": " + result;
}

TEST(FaultPaths, EachPathInBothErrorCallModes)
{
    for (const Scenario &s : scenarios())
        for (bool unwinds : {true, false})
            EXPECT_EQ(run(s, unwinds), "");
}

// Counts the entries of /proc/self/fd, leaving out "." and "..". The descriptor that opendir
// itself holds is counted too, but equally in each call, so it cancels when two counts are
// compared.
size_t open_descriptors()
{
    size_t n = 0;
    DIR *dir = opendir("/proc/self/fd");
    // Returning 0 here would make a before-and-after comparison pass without having counted
    // anything.
    if (dir == nullptr)
        std::abort();
    while (struct dirent *entry = readdir(dir))
        n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

TEST(FaultPaths, TenThousandMixedCallsLeaveNothingBehind)
{
    std::vector<Scenario> list = scenarios();
    size_t descriptors = open_descriptors();
    long opened = io_faults::opened(), closed = io_faults::closed();
    Failures failures;
    // The mode changes after each full pass, not each call, so every scenario meets both: with 35
    // entries, k = 0 runs the first with unwinding and k = 35 runs it without. Going through the
    // list in order also keeps the copy.dat cases in sequence.
    for (int k = 0; k < 10000; k++)
        failures.add(run(list[(size_t)k % list.size()], (k / list.size()) % 2 == 0));
    EXPECT_EQ(open_descriptors(), descriptors);
    // The counters run on from earlier tests, so just their growth since the start of this one is
    // compared.
    EXPECT_EQ(io_faults::opened() - opened, io_faults::closed() - closed);
    // Without this the balance above would also hold if no open had been counted at all.
    EXPECT_GT(io_faults::opened() - opened, 5000);
}

} // namespace
