#include "harness.h"

#include <sstream>
#include <unistd.h>

#include "standin.h"

namespace harness {

namespace {

// dup gives the lowest unused descriptor, and closing it at once frees it again. If a call leaks
// descriptor 3, this gives 3 before and 4 after.
int lowest_free_fd()
{
    int fd = dup(0);
    if (fd >= 0)
        close(fd);
    return fd;
}

std::string describe(const Subject &s, bool error_unwinds)
{
    std::ostringstream d;
    // 17 significant digits are enough to tell any two doubles apart, so a reported input can be
    // reproduced exactly.
    d.precision(17);
    d << "nlhs " << s.call.nlhs << " nrhs " << s.call.nrhs << " name ";
    if (s.name.is_text)
        d << "text of " << s.name.text.size() << " characters \"" << s.name.text.substr(0, 80) << "\"";
    else
        d << "1-by-" << s.name.count << " numbers";
    d << " leads " << s.call.leads << " initial " << s.call.initial << " end " << s.call.end << " file ";
    if (s.call.file)
        d << s.call.file->size() << " bytes" << (s.call.read_fails_past ? ", a read past them failing" : "");
    else
        d << "none";
    d << (s.call.fail_calloc ? " mxCalloc fails" : "") << (s.call.fail_create ? " matrix fails" : "")
      << (error_unwinds ? " (error call unwinds)" : " (error call returns)");
    return d.str();
}

} // namespace

std::string check(const Subject &subject, bool error_unwinds, bool check_fds)
{
    const reference::Call &call = subject.call;
    standin::Options options;
    options.error_unwinds = error_unwinds;
    options.fail_create = call.fail_create;
    options.fail_calloc = call.fail_calloc;
    standin::reset(options);

    // Slots 4 to 7 hold plain zeros, so a call whose nrhs is as high as 8 still finds an array in
    // each slot.
    const mxArray *in[8];
    in[0] = subject.name.is_text ? standin::text(subject.name.text) : standin::matrix(1, subject.name.count);
    in[1] = standin::number(call.leads);
    in[2] = standin::number(call.initial);
    in[3] = standin::number(call.end);
    for (int k = 4; k < 8; k++)
        in[k] = standin::number(0);
    mxArray *marker = standin::number(-1);
    // Both slots start at the marker, so a slot left alone can be told from one set to null or to
    // a new matrix.
    mxArray *out[2] = {marker, marker};

    int fd_before = check_fds ? lowest_free_fd() : 0;
    bool unwound = standin::call(mexFunction, call.nlhs, out, call.nrhs, in);
    int fd_after = check_fds ? lowest_free_fd() : 0;

    reference::Outcome want = reference::expect(call);
    // An error call that unwinds ends the run at the first error, so later expected ones can't
    // appear.
    std::vector<std::string> want_errors = want.errors;
    if (error_unwinds && want_errors.size() > 1)
        want_errors.resize(1);
    size_t host_errors = 0;
    for (const std::string &line : standin::calls())
        host_errors += line.compare(0, 11, "host error ") == 0;

    std::ostringstream wrong;
    if (standin::errors() != want_errors) {
        wrong << "error calls:";
        for (const std::string &e : standin::errors())
            wrong << " [" << e << "]";
        wrong << " expected:";
        for (const std::string &e : want_errors)
            wrong << " [" << e << "]";
        wrong << "; ";
    }
    if (host_errors != (want.host_error ? 1u : 0u))
        wrong << host_errors << " host errors; ";
    if (unwound != (want.host_error || (error_unwinds && !want_errors.empty())))
        wrong << (unwound ? "unwound; " : "did not unwind; ");
    if (out[1] != marker)
        wrong << "wrote plhs[1]; ";
    bool stored = out[0] != marker;
    // Each step needs the one before it to agree: size is asked only of a stored, non-null result,
    // and cells are compared only when sizes match and no error is expected.
    if (stored != want.matrix_stored)
        wrong << (stored ? "stored a result; " : "stored no result; ");
    else if (stored && (out[0] == nullptr) != want.matrix_null)
        wrong << "result null: " << (out[0] == nullptr) << "; ";
    else if (stored && out[0] != nullptr) {
        if (standin::rows(out[0]) != want.rows || standin::cols(out[0]) != want.cols)
            wrong << "result " << standin::rows(out[0]) << "-by-" << standin::cols(out[0]) << ", expected "
                  << want.rows << "-by-" << want.cols << "; ";
        else if (want.errors.empty() && standin::values(out[0]) != want.values) {
            std::vector<double> got = standin::values(out[0]);
            for (size_t k = 0; k < got.size(); k++)
                if (got[k] != want.values[k]) {
                    wrong << "cell " << k << " is " << got[k] << ", expected " << want.values[k] << "; ";
                    break;
                }
        }
    }
    if (standin::live_buffers() != 0)
        wrong << standin::live_buffers() << " name buffers left; ";
    if (standin::bad_frees() != 0)
        wrong << standin::bad_frees() << " bad frees; ";
    // Without check_fds both numbers are 0, so this can't report.
    if (fd_after != fd_before)
        wrong << "lowest free descriptor " << fd_before << " before, " << fd_after << " after; ";
    std::string result = wrong.str();
    return result.empty() ? result : describe(subject, error_unwinds) + ": " + result;
}

} // namespace harness
