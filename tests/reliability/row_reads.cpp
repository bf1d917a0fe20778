/*
 * Linker-wrapped calls append their frame range to one mutex-guarded list while recording is on,
 * then go on to the real reader with arguments and result untouched.
 */
#include "row_reads.h"

#include <mutex>
#include <utility>

#include "leadgrab.h"

extern "C" int __real_read_212_rows(FILE *stream, int16_t num_leads, int32_t initial_sample, int32_t num_samples,
                                    int64_t matrix_rows, double *out);

namespace row_reads {

namespace {

std::mutex guard;
bool recording = false;
std::vector<Rows> calls;

} // namespace

void start()
{
    std::lock_guard<std::mutex> lock(guard);
    // stop() moves the list out, which leaves it valid but with unspecified contents, so it is
    // emptied here.
    calls.clear();
    recording = true;
}

std::vector<Rows> stop()
{
    std::lock_guard<std::mutex> lock(guard);
    recording = false;
    return std::move(calls);
}

} // namespace row_reads

extern "C" int __wrap_read_212_rows(FILE *stream, int16_t num_leads, int32_t initial_sample, int32_t num_samples,
                                    int64_t matrix_rows, double *out)
{
    {
        // The lock ends with this block, before the real read, so parallel reads still overlap.
        std::lock_guard<std::mutex> lock(row_reads::guard);
        if (row_reads::recording)
            row_reads::calls.push_back({initial_sample, num_samples});
    }
    return __real_read_212_rows(stream, num_leads, initial_sample, num_samples, matrix_rows, out);
}
