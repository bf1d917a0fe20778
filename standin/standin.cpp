#include "standin.h"

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <set>

#if defined(_WIN32) && defined(__i386__)
#include <windows.h>
#define LEADGRAB_STRUCTURED_ERROR 1
#endif

// is_text tells which half is in use: a text array leaves data empty, a numeric one leaves text
// empty and holds rows * cols doubles.
struct mxArray_tag {
    bool is_text = false;
    std::string text;
    mwSize rows = 0;
    mwSize cols = 0;
    std::vector<double> data;
};

namespace {

struct State {
    standin::Options options;
    std::vector<std::unique_ptr<mxArray>> arrays;
    std::vector<std::string> calls;
    std::set<void *> buffers;
    size_t bad_frees = 0;
    // Borrowed from the caller of standin::call and set only while the entry runs; outside it
    // slot_of finds nothing and gives -1.
    const mxArray *const *inputs = nullptr;
    int input_count = 0;
    std::jmp_buf *unwind_to = nullptr;
};

State &state()
{
    thread_local State s; // each thread is a host of its own
    return s;
}

void record(const std::string &line)
{
    state().calls.push_back(line);
}

// The input slot of a handle, as the call log names it; -1 when it is no input.
int slot_of(const mxArray *array)
{
    for (int i = 0; i < state().input_count; i++)
        if (state().inputs[i] == array)
            return i;
    return -1;
}

mxArray *keep(std::unique_ptr<mxArray> array)
{
    // The vector owns pointers, not arrays, so its growth moves no array and handles given out
    // earlier stay valid.
    state().arrays.push_back(std::move(array));
    return state().arrays.back().get();
}

void free_buffers()
{
    for (void *block : state().buffers)
        std::free(block);
    state().buffers.clear();
}

// What the throwing error call throws.
struct HostError {};

#ifdef LEADGRAB_STRUCTURED_ERROR
// The code of a C++ exception raised by a program of Microsoft's compiler.
const DWORD microsoft_cpp_exception = 0xE06D7363;

// Found by the system in the list of handlers that each frame on the stack
// links in: for the host's error it unwinds the frames below its own, then
// resumes in standin::call.
EXCEPTION_DISPOSITION __cdecl handle_host_error(EXCEPTION_RECORD *record, void *frame, CONTEXT *, void *)
{
    if (record->ExceptionCode != microsoft_cpp_exception || (record->ExceptionFlags & EXCEPTION_UNWINDING) != 0)
        return ExceptionContinueSearch;
    RtlUnwind(frame, nullptr, record, nullptr);
    std::longjmp(*state().unwind_to, 1);
}

// The thread's list of handlers starts at the first word of its block (fs:0).
EXCEPTION_REGISTRATION_RECORD *first_handler()
{
    EXCEPTION_REGISTRATION_RECORD *first;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(first));
    return first;
}

void set_first_handler(EXCEPTION_REGISTRATION_RECORD *first)
{
    __asm__ volatile("movl %0, %%fs:0" : : "r"(first) : "memory");
}
#endif

// Ends the plug-in's call as the host's error does: its buffers go, and
// control goes back to standin::call.
[[noreturn]] void unwind()
{
    State &s = state();
    if (s.unwind_to == nullptr)
        std::abort(); // an error outside standin::call
    free_buffers();
    if (s.options.error_throws) {
#ifdef LEADGRAB_STRUCTURED_ERROR
        RaiseException(microsoft_cpp_exception, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
        throw HostError();
#endif
    }
    std::longjmp(*s.unwind_to, 1);
}

// Calls the entry; true when an error call left it by longjmp (or, on
// 32-bit Windows, by a structured exception that resumed here).
bool enter(standin::Entry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    std::jmp_buf here;
    state().unwind_to = &here;
#ifdef LEADGRAB_STRUCTURED_ERROR
    EXCEPTION_REGISTRATION_RECORD handler = {};
    handler.Next = first_handler();
    handler.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(handle_host_error);
    set_first_handler(&handler);
#endif
    // Nothing with a destructor lives in this frame, so a longjmp back here is safe.
    bool unwound = setjmp(here) != 0;
    if (!unwound)
        entry(nlhs, plhs, nrhs, prhs);
#ifdef LEADGRAB_STRUCTURED_ERROR
    set_first_handler(handler.Next);
#endif
    return unwound;
}

} // namespace

namespace standin {

void reset(const Options &options)
{
    free_buffers();
    State &s = state();
    s.options = options;
    s.arrays.clear();
    s.calls.clear();
    s.bad_frees = 0;
    s.inputs = nullptr;
    s.input_count = 0;
    s.unwind_to = nullptr;
}

mxArray *text(const std::string &value)
{
    auto array = std::make_unique<mxArray>();
    array->is_text = true;
    array->text = value;
    array->rows = 1;
    array->cols = (mwSize)value.size();
    return keep(std::move(array));
}

mxArray *number(double value)
{
    return matrix(1, 1, {value});
}

mxArray *matrix(mwSize rows, mwSize cols, std::vector<double> values)
{
    auto array = std::make_unique<mxArray>();
    array->rows = rows;
    array->cols = cols;
    array->data = std::move(values);
    // Pads with zeros or cuts to size: 2 by 3 with no values gives six zeros. Sizes must not be
    // negative, as -2 * 1 would become a huge size_t; mxCreateDoubleMatrix refuses them
    // beforehand.
    array->data.resize((size_t)(rows * cols));
    return keep(std::move(array));
}

mwSize rows(const mxArray *array) { return array->rows; }
mwSize cols(const mxArray *array) { return array->cols; }
std::vector<double> values(const mxArray *array) { return array->data; }

bool call(Entry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    State &s = state();
    s.inputs = prhs;
    s.input_count = nrhs;
    bool unwound;
    try {
        unwound = enter(entry, nlhs, plhs, nrhs, prhs);
    } catch (const HostError &) {
        unwound = true;
    }
    s.unwind_to = nullptr;
    s.inputs = nullptr;
    s.input_count = 0;
    return unwound;
}

const std::vector<std::string> &calls() { return state().calls; }

std::vector<std::string> errors()
{
    std::vector<std::string> messages;
    const std::string prefix = "mexErrMsgTxt ";
    for (const std::string &line : state().calls)
        if (line.compare(0, prefix.size(), prefix) == 0)
            messages.push_back(line.substr(prefix.size()));
    return messages;
}

size_t live_buffers() { return state().buffers.size(); }
size_t bad_frees() { return state().bad_frees; }

} // namespace standin

extern "C" {

mwSize mxGetN(const mxArray *array)
{
    record("mxGetN " + std::to_string(slot_of(array)));
    return array->cols;
}

void *mxCalloc(size_t count, size_t size)
{
    record("mxCalloc " + std::to_string(count) + " " + std::to_string(size));
    // Zero counts and sizes are raised to 1, because calloc may answer a zero request with null,
    // which here would count as out of memory.
    void *block = state().options.fail_calloc ? nullptr : std::calloc(count ? count : 1, size ? size : 1);
    if (block == nullptr) {
        record("host error Out of memory.");
        unwind();
    }
    state().buffers.insert(block);
    return block;
}

void mxFree(void *block)
{
    record("mxFree");
    // erase finds nothing for a null, foreign or already freed block, which is then counted and
    // kept away from std::free.
    if (state().buffers.erase(block) == 0) {
        state().bad_frees++;
        return;
    }
    std::free(block);
}

int mxGetString(const mxArray *array, char *buffer, mwSize length)
{
    record("mxGetString " + std::to_string(slot_of(array)) + " " + std::to_string(length));
    if (!array->is_text || length <= 0)
        return 1;
    // One byte is kept for the terminator: length 5 holds "abcd" whole and returns 0, but cuts
    // "abcde" to "abcd" and returns 1.
    size_t room = (size_t)length - 1;
    size_t n = array->text.size() < room ? array->text.size() : room;
    array->text.copy(buffer, n);
    buffer[n] = '\0';
    return n == array->text.size() ? 0 : 1;
}

double mxGetScalar(const mxArray *array)
{
    record("mxGetScalar " + std::to_string(slot_of(array)));
    if (array->is_text)
        return array->text.empty() ? 0.0 : (unsigned char)array->text[0];
    return array->data.empty() ? 0.0 : array->data[0];
}

mxArray *mxCreateDoubleMatrix(mwSize rows, mwSize cols, mxComplexity flag)
{
    record("mxCreateDoubleMatrix " + std::to_string(rows) + " " + std::to_string(cols) + " " +
           std::to_string((int)flag));
    if (state().options.fail_create || rows < 0 || cols < 0)
        return nullptr;
    return standin::matrix(rows, cols);
}

double *mxGetPr(const mxArray *array)
{
    record("mxGetPr");
    return const_cast<double *>(array->data.data());
}

void mexErrMsgTxt(const char *message)
{
    record(std::string("mexErrMsgTxt ") + message);
    if (state().options.error_unwinds)
        unwind();
}

} // extern "C"
