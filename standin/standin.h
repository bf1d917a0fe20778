// A host of our own for tests: holds arrays, records every host call in
// order, and can be told how its error call and matrix creation behave.
#ifndef LEADGRAB_STANDIN_H
#define LEADGRAB_STANDIN_H

#include <string>
#include <vector>

#include "mex.h"

namespace standin {

using Entry = void (*)(int, mxArray *[], int, const mxArray *[]);

struct Options {
    // A real host's error call does not return: it frees the call's buffers
    // and unwinds to the host. With this false the call returns instead.
    bool error_unwinds = true;
    // mxCreateDoubleMatrix gives null (as it also does for a negative size).
    bool fail_create = false;
    // mxCalloc cannot allocate. Like a real host (and like it does when the
    // allocation really fails) it then raises its own error and unwinds,
    // whatever error_unwinds says; the plug-in never sees a null block.
    bool fail_calloc = false;
    // An error call that unwinds throws, as Octave's and MATLAB's do on
    // Linux, in place of a longjmp; on 32-bit Windows it raises a structured
    // exception, as a host built by Microsoft's compiler does. Either is
    // caught in standin::call; neither needs anything of the plug-in but
    // its frames' unwind tables (none on 32-bit Windows).
    bool error_throws = false;
};

// Forgets every array, buffer and recorded call and takes new options.
void reset(const Options &options = Options());

mxArray *text(const std::string &value);                  // a 1-by-N text array
mxArray *number(double value);                            // a 1-by-1 real
mxArray *matrix(mwSize rows, mwSize cols, std::vector<double> values = {});

mwSize rows(const mxArray *array);
mwSize cols(const mxArray *array);
std::vector<double> values(const mxArray *array);         // column-major

// Calls the entry as the host does; true when an error call unwound out of it.
bool call(Entry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Every host call so far, one line each, such as "mxCalloc 5 1",
// "mxGetScalar 2" (the input's slot) or "mexErrMsgTxt <message>"; an error
// the host raises of its own is logged as "host error <message>".
const std::vector<std::string> &calls();
std::vector<std::string> errors();                        // the error messages alone
size_t live_buffers();                                    // mxCalloc blocks not yet freed
size_t bad_frees();                                       // mxFree of a block it never gave

} // namespace standin

#endif
