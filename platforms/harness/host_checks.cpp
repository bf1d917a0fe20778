#include "host_checks.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cfenv>
#include <cstdio>
#include <exception>
#include <vector>

namespace harness {

namespace {

int passed = 0, failed = 0;
// Set before each case and cleared at the end of each group, or a later failure would be reported
// under a stale name.
std::string context; // the case in hand, for failure lines

using Calls = std::vector<std::string>;

// The ways a host's error call leaves the plug-in: it returns; it unwinds
// by longjmp; it throws, as real hosts' error calls do.
struct ErrorWay {
    const char *name;
    // A throwing host also counts as unwinding, so `unwinds` alone tells whether the entry is
    // expected to return normally.
    bool unwinds, throws;
};
const ErrorWay error_ways[] = {{"returning", false, false}, {"longjmp", true, false}, {"throwing", true, true}};
// For checks that make sense only when the error call does not come back to the plug-in.
const ErrorWay *const unwinding_ways[] = {&error_ways[1], &error_ways[2]};

standin::Options leaving(const ErrorWay &way)
{
    standin::Options options;
    options.error_unwinds = way.unwinds;
    options.error_throws = way.throws;
    return options;
}

// The lowest free descriptor: a file that a call leaves open holds it.
int lowest_free_descriptor()
{
#ifdef _WIN32
    int fd = _open("NUL", _O_RDONLY);
    if (fd >= 0)
        _close(fd);
#else
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0)
        close(fd);
#endif
    return fd;
}

// `out` is the first output slot as the entry left it: still the marker, or null without one, when
// nothing was stored.
struct Result {
    bool unwound;
    mxArray *out;
};

// Calls the entry and checks that it left no descriptor open.
Result call(standin::Entry entry, int nlhs, int nrhs, const std::vector<const mxArray *> &in, mxArray *marker = nullptr)
{
    std::vector<const mxArray *> slots = in;
    // The array is longer than the largest nrhs used here, 5, and the slots past the given inputs
    // are null.
    slots.resize(8, nullptr);
    // Two slots, because some checks pass nlhs 2; both start as the marker, so that a store into
    // the first shows as a changed pointer.
    mxArray *out[2] = {marker, marker};
    int free_before = lowest_free_descriptor();
    bool unwound = standin::call(entry, nlhs, out, nrhs, slots.data());
    check(lowest_free_descriptor() == free_before, "no descriptor left open");
    return {unwound, out[0]};
}

std::vector<const mxArray *> inputs(const std::string &name, double leads, double initial, double end)
{
    return {standin::text(name), standin::number(leads), standin::number(initial), standin::number(end)};
}

// An exception that cannot pass the plug-in's frames ends the process: the
// case in hand is named first.
[[noreturn]] void report_end()
{
    std::printf("FAILED: the host's process ended by its C++ runtime: %s\n", context.c_str());
    std::fflush(stdout);
    std::abort();
}

const int rounding_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// Each case runs 12 times, in 4 rounding modes by 3 error ways, so a result that depends on the
// host's rounding mode shows up.
void check_table(standin::Entry entry, const cases::Table &table, const std::string &dir)
{
    for (int mode : rounding_modes) {
        for (const ErrorWay &way : error_ways) {
            for (const cases::Case &c : table.cases) {
                context = c.name + " (rounding mode " + std::to_string(mode) + ", " + way.name + ")";
                std::fesetround(mode);
                check_case(entry, c, dir, leaving(way));
                // Read before the mode is put back to nearest, which must happen before the next
                // case whatever the entry left behind.
                int after = std::fegetround();
                std::fesetround(FE_TONEAREST);
                check(after == mode, "the rounding mode left as found");
            }
        }
    }
    context.clear();
}

// A host whose error call returns lets the plug-in run on to its second message; one that unwinds
// must see the first message alone. Hence the two expectations for the same wrong count.
void check_argument_counts(standin::Entry entry, const std::string &file)
{
    const std::string four = "mexErrMsgTxt Write four input arguments";
    const std::string usage = "mexErrMsgTxt Filename, number of leads, initial sample, end sample";
    for (int nrhs : {0, 3, 5}) {
        for (int nlhs : {0, 1, 2}) {
            context = "nrhs " + std::to_string(nrhs) + ", nlhs " + std::to_string(nlhs);
            // Five values are at hand whatever nrhs says, so the entry has to go by the count and
            // not by the slots.
            auto in = inputs(file, 1, 0, 1);
            in.push_back(standin::number(0));
            standin::reset({false, false});
            mxArray *marker = standin::number(-1);
            Result r = call(entry, nlhs, nrhs, in, marker);
            check(standin::calls() == Calls{four, usage} && r.out == marker, "both messages, nothing touched");
            for (const ErrorWay *way : unwinding_ways) {
                standin::reset(leaving(*way));
                r = call(entry, nlhs, nrhs, in);
                check(r.unwound && standin::calls() == Calls{four}, std::string("the first message unwinds, ") + way->name);
            }
        }
    }
    for (const ErrorWay &way : error_ways) {
        context = std::string("two outputs, ") + way.name;
        standin::reset(leaving(way));
        mxArray *marker = standin::number(-1);
        Result r = call(entry, 2, 4, inputs(file, 1, 0, 1), marker);
        check(standin::calls() == Calls{"mexErrMsgTxt Write one output argument"} && r.out == marker &&
                  r.unwound == way.unwinds,
              "one message, nothing touched");
    }
    for (const ErrorWay &way : error_ways) {
        context = std::string("no matrix, ") + way.name;
        standin::Options no_matrix = leaving(way);
        no_matrix.fail_create = true;
        standin::reset(no_matrix);
        Result r = call(entry, 1, 4, inputs(file, 1, 0, 1));
        check(r.out == nullptr && r.unwound == way.unwinds &&
                  standin::errors() == Calls{"Insufficient memory in leadgrab\n"} && standin::live_buffers() == 0,
              "the memory message, the name freed");
        // When the error call returns, nothing but the plug-in can release the name, and it must
        // do so as its last call to the host.
        if (!way.unwinds)
            check(standin::calls().back() == "mxFree", "the name freed by the plug-in");
    }
    for (const ErrorWay *way : unwinding_ways) {
        context = std::string("no name buffer, ") + way->name;
        standin::Options no_buffer = leaving(*way);
        no_buffer.fail_calloc = true;
        standin::reset(no_buffer);
        mxArray *marker = standin::number(-1);
        Result r = call(entry, 1, 4, inputs(file, 1, 0, 1), marker);
        check(r.unwound && r.out == marker && standin::calls().back() == "host error Out of memory." &&
                  standin::live_buffers() == 0,
              "the host's own error ends the call before anything else");
    }
    context.clear();
}

// Writes `bytes` at `offset`, leaving the file sparse before it.
void write_at(FILE *file, long long offset, const std::vector<unsigned char> &bytes)
{
#ifdef _WIN32
    bool placed = _fseeki64(file, offset, SEEK_SET) == 0;
#else
    bool placed = fseeko(file, (off_t)offset, SEEK_SET) == 0;
#endif
    check(placed && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "writing the large file");
}

// A 2 GiB file: it opens, a pair that straddles byte 2^31 reads in whole,
// and a pair beyond a 32-bit long offset counts as outside the file.
void check_large_file(standin::Entry entry, const std::string &dir)
{
    const std::string path = dir + "/large.dat";
    FILE *file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "creating the large file");
    if (file == nullptr)
        return;
    // Two samples share three bytes, so with one lead sample 1431655764 starts at byte 1431655764
    // x 3 / 2 = 2147483646.
    const long long straddling_pair = 2147483646; // bytes 2^31 - 2 to 2^31: samples 1431655764 and 1431655765
    // The middle byte holds the high four bits of both samples, its low half for the first: 0x412
    // = 1042 and 0x356 = 854.
    write_at(file, 0, {0x12, 0x34, 0x56});
    // 0x064 = 100 and 0xF9C = 3996, which as a signed 12-bit number is 3996 - 4096 = -100. The six
    // zero bytes after them make the next pair exist in the file, at byte 2^31 + 1, so the third
    // read is refused for its offset and not for the file's end.
    write_at(file, straddling_pair, {0x64, 0xF0, 0x9C, 0, 0, 0, 0, 0, 0});
    // Closing flushes the bytes, which the plug-in reads through a stream of its own.
    std::fclose(file);

    struct Read {
        const char *name;
        double initial, end;
        std::vector<double> values; // empty: outside
    };
    const Read reads[] = {
        {"large file, first pair", 0, 1, {1042, 854}},
        {"large file, pair across 2 GiB", 1431655764, 1431655765, {100, -100}},
        {"large file, pair past a 32-bit offset", 1431655766, 1431655766, {}},
    };
    for (const Read &read : reads) {
        for (const ErrorWay &way : error_ways) {
            context = std::string(read.name) + ", " + way.name;
            standin::reset(leaving(way));
            Result r = call(entry, 1, 4, inputs(path, 1, read.initial, read.end));
            if (read.values.empty())
                check(standin::errors() == Calls{cases::message("outside")} && r.unwound == way.unwinds,
                      "outside the file");
            else
                check(standin::errors().empty() && r.out && standin::values(r.out) == read.values, "the samples");
        }
    }
    context.clear();
    std::remove(path.c_str());
}

} // namespace

// Counts and reports but does not stop the caller, which has to return by itself where going on
// would use a null pointer.
void check(bool ok, const std::string &what)
{
    if (ok) {
        passed++;
        return;
    }
    failed++;
    std::printf("FAILED: %s%s%s\n", what.c_str(), context.empty() ? "" : ": ", context.c_str());
}

// The caller sets the context first. An expected error is judged by its message and way out, a
// success by the matrix's size and values; the name buffer must be freed in both.
void check_case(standin::Entry entry, const cases::Case &c, const std::string &work_dir, const standin::Options &options)
{
    standin::reset(options);
    Result r = call(entry, 1, 4, inputs(cases::path_of(c, work_dir), c.leads, c.initial, c.end));
    check(standin::live_buffers() == 0 && standin::bad_frees() == 0, "every name buffer freed, once");
    if (c.error.empty()) {
        check(!r.unwound && standin::errors().empty(), "no error call");
        check(r.out != nullptr, "a matrix stored");
        if (r.out == nullptr)
            return;
        check(standin::rows(r.out) == c.rows && standin::cols(r.out) == c.cols, "its size");
        check(standin::values(r.out) == c.values, "every value");
    } else {
        check(r.unwound == options.error_unwinds, "the error call's way out");
        check(standin::errors() == Calls{cases::message(c.error)}, "the one error message");
    }
}

void check_gateway(standin::Entry entry, const std::string &cases_path, const std::string &work_dir)
{
    // Set before the first call into the plug-in, so that an exception stopped at its frames still
    // gets the case in hand printed.
    std::set_terminate(report_end);
    try {
        cases::Table table = cases::load(cases_path);
        cases::write_fixtures(table, work_dir);
        check_table(entry, table, work_dir);
        // Borrows the first case's file, so the table must hold at least one case.
        check_argument_counts(entry, cases::path_of(table.cases.front(), work_dir));
    } catch (const std::exception &e) {
        check(false, e.what());
    }
    // Outside the try block, so it runs even when loading the table or writing its files threw.
    check_large_file(entry, work_dir);
}

int finish()
{
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace harness
