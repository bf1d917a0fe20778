// A reference for what one call of leadgrab must give, written from the byte
// layout of the 212 packing and the call's rules, one sample at a time. It
// shares nothing with the function itself, so the two can be held side by side.
#ifndef LEADGRAB_REFERENCE_H
#define LEADGRAB_REFERENCE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reference {

using Bytes = std::vector<unsigned char>;

// Sample number `s` of the file (frames one after another, leads in order
// within a frame), or nothing when it is not wholly in the file.
std::optional<int> sample(const Bytes &file, int64_t s);

// What the caller and the host give one call.
struct Call {
    int nlhs = 1, nrhs = 4;
    std::optional<Bytes> file; // the file the name opens; nothing when it opens none
    bool read_fails_past = false; // a read past those bytes fails (an I/O error, a folder), not ends
    double leads = 1, initial = 0, end = 0;
    bool fail_calloc = false;  // the host cannot allocate the name buffer
    bool fail_create = false;  // the host cannot make the result matrix
};

// What the call must give.
struct Outcome {
    std::vector<std::string> errors; // the error calls, in order, should each return
    bool host_error = false;         // the host raised its own error (and unwound)
    bool matrix_stored = false;      // plhs[0] was written
    bool matrix_null = false;        // ... with null
    int64_t rows = 0, cols = 0;
    std::vector<double> values;      // column-major; only for a call without errors
};

Outcome expect(const Call &call);

extern const char *const write_four, *const usage, *const write_one, *const range, *const memory,
    *const open, *const read, *const outside;

} // namespace reference

#endif
