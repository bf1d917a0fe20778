// One call of mexFunction through the stand-in host, held against the
// reference: the error calls, whether the call unwound, the result slot, every
// cell, the name buffer and the open file descriptors.
#ifndef LEADGRAB_HARNESS_H
#define LEADGRAB_HARNESS_H

#include <string>

#include "mex.h"
#include "reference.h"

namespace harness {

// The first input: a text, or (not text) a 1-by-count matrix of numbers.
struct Name {
    bool is_text = true;
    std::string text;
    mwSize count = 1;
};

struct Subject {
    Name name;
    reference::Call call; // call.file: what the name opens, as the reader must see it
};

// Empty when the call gave what the reference expects; otherwise what differs.
// With check_fds, the lowest free file descriptor must be the same after the
// call as before (leave it off while other threads open files).
std::string check(const Subject &subject, bool error_unwinds, bool check_fds = true);

} // namespace harness

#endif
