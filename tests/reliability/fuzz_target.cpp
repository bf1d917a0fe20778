// libFuzzer target: arbitrary file bytes and arbitrary inputs through
// mexFunction in the stand-in host, in both error-call modes, every result
// held against the reference; and the same block read by the native build's
// parallel reading with 1 to 7 threads, held against one reader. The input is
// read by FuzzedDataProvider: the choices below come from its end, the rest of
// its bytes are the file.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "harness.h"
#include "leadgrab.h"
#include "parallel_read.h"

namespace {

std::string dir, file_path;

void remove_scratch()
{
    unlink(file_path.c_str());
    rmdir(dir.c_str());
}

void write_file(const std::vector<unsigned char> &bytes)
{
    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size() || close(fd) != 0)
        std::abort();
}

// Values near every edge the inputs have: fractions, signs, 16 and 32 bits.
const double awkward[] = {NAN,           INFINITY,      -INFINITY,     -0.0,          0.5,
                          -0.5,          0.999,         -0.999,        2.9,           -2.9,
                          32767,         32768,         32769,         65535,         65536,
                          65537,         65538,         40000,         -32768,        -32769,
                          2147483647.0,  2147483647.9,  2147483648.0,  -2147483648.0, -2147483648.9,
                          -2147483649.0, 4294967296.0,  4294967297.0,  1e300,         -1e300,
                          5e-324,        1431655765.0,  1431655766.0,  715827882.0,   715827883.0};

// Mostly a whole number from `low` to `high`; otherwise anything a caller could pass.
double number(FuzzedDataProvider &in, double low, double high)
{
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 11: return in.ConsumeIntegralInRange<int>(-8, 40);
    case 1: return in.ConsumeIntegralInRange<int>(-8, 40) + in.ConsumeIntegralInRange<int>(-99, 99) / 100.0;
    case 2: return awkward[in.ConsumeIntegralInRange<size_t>(0, sizeof awkward / sizeof awkward[0] - 1)];
    case 3: return in.ConsumeIntegral<int16_t>();
    case 4: return in.ConsumeIntegral<int32_t>();
    case 5: {
        uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 6: {
        const double edges[] = {2147483648.0, -2147483648.0, 65536.0, 4294967296.0, 32768.0};
        return edges[in.ConsumeIntegralInRange<int>(0, 4)] + in.ConsumeIntegralInRange<int>(-3, 3);
    }
    default: return low + in.ConsumeIntegralInRange<int>(0, (int)(high - low));
    }
}

// Reads the block at `path` into `cells`, by one reader (threads 0) or by the parallel reading; its answer.
int read_block(int threads, int16_t leads, int32_t initial, int32_t frames, std::vector<double> &cells)
{
    cells.assign((size_t)leads * (size_t)frames, -9999);
    FILE *stream = std::fopen(file_path.c_str(), "rb");
    if (stream == nullptr)
        std::abort();
    int status = threads == 0 ? read_212_block(stream, leads, initial, frames, cells.data())
                              : read_212_parallel(stream, file_path.c_str(), leads, initial, frames, cells.data(), threads);
    std::fclose(stream);
    return status;
}

int count(FuzzedDataProvider &in, int usual, std::initializer_list<int> others)
{
    if (in.ConsumeIntegralInRange<int>(0, 7) != 7)
        return usual;
    return others.begin()[in.ConsumeIntegralInRange<size_t>(0, others.size() - 1)];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/leadgrab-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    dir = pattern;
    file_path = dir + "/signal.dat";
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    harness::Subject s;
    reference::Call &call = s.call;
    call.nrhs = count(in, 4, {0, 1, 2, 3, 5, 6, -1, INT_MIN});
    call.nlhs = count(in, 1, {0, 2, 3, -1, INT_MAX});
    call.fail_calloc = in.ConsumeIntegralInRange<int>(0, 31) == 31;
    bool fail_create = in.ConsumeIntegralInRange<int>(0, 15) == 15;
    int name_kind = in.ConsumeIntegralInRange<int>(0, 9);
    size_t name_length = in.ConsumeIntegralInRange<size_t>(0, 64);
    int threads = in.ConsumeIntegralInRange<int>(1, 7);
    call.leads = number(in, 1, 12);
    call.initial = number(in, 0, 40);
    call.end = std::isfinite(call.initial) && std::fabs(call.initial) < 1e9
                   ? number(in, std::trunc(call.initial), std::trunc(call.initial) + 40)
                   : number(in, -1, 40);
    std::string junk = in.ConsumeBytesAsString(name_length);
    std::vector<unsigned char> file = in.ConsumeRemainingBytes<unsigned char>();

    // A name that cannot name an existing file starts in a folder that does not exist.
    const std::string nowhere = "/nonexistent-leadgrab/";
    switch (name_kind) {
    case 1: s.name.text = file_path + '\0' + junk; call.file = file; break; // the name ends at its NUL
    case 2: s.name.text = nowhere + junk; break;
    case 3: s.name.text = nowhere + junk; s.name.text.resize(40000, junk.empty() ? 'x' : junk[0]); break;
    case 4: s.name.is_text = false; s.name.count = (mwSize)(name_length * 625); break; // up to 40,000
    case 5: s.name.text = dir; call.file = std::vector<unsigned char>(); call.read_fails_past = true; break; // a folder's read fails
    case 6: s.name.text = ""; break;
    default: s.name.text = file_path; call.file = file; break;
    }
    write_file(file);

    // A host cannot make an arbitrarily large matrix; past 2^14 cells this one says so.
    reference::Call sizes_only = call;
    sizes_only.fail_create = true;
    reference::Outcome sized = reference::expect(sizes_only);
    call.fail_create = fail_create || (sized.rows > 0 && sized.cols > 0 && sized.rows * sized.cols > (1 << 14));

    for (bool unwinds : {true, false}) {
        std::string wrong = harness::check(s, unwinds);
        if (!wrong.empty()) {
            std::fprintf(stderr, "leadgrab differs from the reference: %s\n", wrong.c_str());
            std::abort();
        }
    }

    // The block that the numbers ask for, when it has cells: as many threads give what one reader gives.
    int16_t leads = 0;
    int32_t initial = 0, frames = 0;
    if (block_from_numbers(call.leads, call.initial, call.end, &leads, &initial, &frames) && leads > 0 &&
        frames > 0 && (int64_t)leads * frames <= (1 << 14)) {
        std::vector<double> alone, split;
        int alone_status = read_block(0, leads, initial, frames, alone);
        int split_status = read_block(threads, leads, initial, frames, split);
        if (split_status != alone_status || (alone_status == READ_212_COMPLETE && split != alone)) {
            std::fprintf(stderr, "%d threads differ from one reader on %d leads, %d frames from %d\n", threads,
                         leads, frames, initial);
            std::abort();
        }
    }
    return 0;
}
