#include "reference.h"

#include <cmath>

namespace reference {

const char *const write_four = "Write four input arguments";
const char *const usage = "Filename, number of leads, initial sample, end sample";
const char *const write_one = "Write one output argument";
const char *const range = "Error: Numeric arguments must be finite and within the 32-bit integer range.\n";
const char *const memory = "Insufficient memory in leadgrab\n";
const char *const open = "Error: Unable to open input file.\n";
const char *const read = "Error: Unable to read input file.\n";
const char *const outside = "Error: Requested samples lie outside the input file.\n";

// Pair p is bytes 3p, 3p + 1, 3p + 2. Its first sample is byte 0 with the low
// four bits of byte 1 above it; its second is byte 2 with the high four bits
// of byte 1 above it. Both are 12-bit two's complement.
std::optional<int> sample(const Bytes &file, int64_t s)
{
    if (s < 0)
        return std::nullopt;
    int64_t pair = s / 2;
    bool second = s % 2 == 1;
    int64_t low_byte = 3 * pair + (second ? 2 : 0);
    int64_t middle_byte = 3 * pair + 1;
    if (low_byte >= (int64_t)file.size() || middle_byte >= (int64_t)file.size())
        return std::nullopt;
    int middle = file[(size_t)middle_byte];
    int high_bits = second ? middle / 16 : middle % 16;
    int value = file[(size_t)low_byte] + 256 * high_bits;
    return value >= 2048 ? value - 4096 : value;
}

namespace {

// Whole part of `v`, or nothing when that is not a signed 32-bit number.
std::optional<int64_t> whole_32(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    double t = std::trunc(v);
    if (t < -2147483648.0 || t > 2147483647.0)
        return std::nullopt;
    return (int64_t)t;
}

} // namespace

Outcome expect(const Call &call)
{
    Outcome o;
    if (call.nrhs != 4) {
        o.errors = {write_four, usage};
        return o;
    }
    if (call.nlhs > 1) {
        o.errors = {write_one};
        return o;
    }
    if (call.fail_calloc) {
        o.host_error = true;
        return o;
    }
    std::optional<int64_t> leads = whole_32(call.leads), initial = whole_32(call.initial),
                           end = whole_32(call.end);
    if (!leads || !initial || !end || *end - *initial + 1 < -2147483648LL || *end - *initial + 1 > 2147483647LL) {
        o.errors = {range};
        return o;
    }
    // The lead count keeps its low 16 bits, read as signed.
    int64_t low = ((*leads % 65536) + 65536) % 65536;
    o.cols = low >= 32768 ? low - 65536 : low;
    o.rows = *end - *initial + 1;
    o.matrix_stored = true;
    if (call.fail_create || o.rows < 0 || o.cols < 0) {
        o.matrix_null = true;
        o.errors = {memory};
        return o;
    }
    if (!call.file) {
        o.errors = {open};
        return o;
    }
    o.values.assign((size_t)(o.rows * o.cols), 0);
    for (int64_t j = 0; j < o.cols; j++) {
        for (int64_t i = 0; i < o.rows; i++) {
            std::optional<int> v = sample(*call.file, (*initial + i) * o.cols + j);
            // A block from before the file's start is outside it before anything is read.
            if (!v) {
                o.errors = {call.read_fails_past && *initial >= 0 ? read : outside};
                o.values.clear();
                return o;
            }
            o.values[(size_t)(i + j * o.rows)] = *v;
        }
    }
    return o;
}

} // namespace reference
