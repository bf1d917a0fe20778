/*
 * Stands between the stream calls and the C library: each __wrap_ function applies the calling
 * thread's plan, then usually hands on to its __real_ counterpart. Plans and the last opened path
 * are per thread, while the counters, the short-read byte and the set of failed streams are
 * shared, hence atomics and a lock.
 */
#include "io_faults.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

extern "C" {
FILE *__real_fopen(const char *path, const char *mode);
int __real_fseek(FILE *stream, long offset, int origin);
size_t __real_fread(void *buffer, size_t size, size_t count, FILE *stream);
int __real_ferror(FILE *stream);
int __real_fclose(FILE *stream);
}

namespace io_faults {

namespace {

// A plan holds for the thread that sets it, so threads calling at once see none.
thread_local Plan plan;
thread_local std::string last_path; // the name this thread's last stream was opened with
std::atomic<long> opens{0}, closes{0};
std::atomic<long> short_at{-1}; // for every thread
std::mutex failed_lock;
std::set<FILE *> failed_streams; // those whose read a plan failed, until they are closed

void fail_stream(FILE *stream)
{
    std::lock_guard<std::mutex> hold(failed_lock);
    failed_streams.insert(stream);
}

} // namespace

void set(const Plan &p) { plan = p; }
void short_read_at(long byte) { short_at = byte; }
void clear() { plan = Plan(); }
long opened() { return opens; }
long closed() { return closes; }

} // namespace io_faults

using io_faults::plan;

extern "C" FILE *__wrap_fopen(const char *path, const char *mode)
{
    // An opens_left of -1 matches neither this test nor the countdown, so it sets no limit.
    if (plan.fail_open || plan.opens_left == 0) {
        errno = EMFILE;
        return nullptr;
    }
    if (plan.opens_left > 0)
        plan.opens_left--;
    // With replace_at_open at 1, the first open passes and leaves 0, the second renames and leaves
    // -1, which ends the replacing.
    if (plan.replace_at_open == 0 && std::rename(plan.replacement.c_str(), path) != 0)
        return nullptr;
    if (plan.replace_at_open >= 0)
        plan.replace_at_open--;
    FILE *stream = __real_fopen(path, mode);
    if (stream != nullptr) {
        io_faults::opens++;
        io_faults::last_path = path;
        if (plan.unlink_at_open)
            unlink(path);
    }
    return stream;
}

extern "C" int __wrap_fseek(FILE *stream, long offset, int origin)
{
    // The cut goes by path, so it hits the file this thread opened last, whichever stream is
    // passed.
    if (plan.truncate_at_seek && truncate(io_faults::last_path.c_str(), 0) != 0)
        return -1;
    if (plan.fail_seek) {
        errno = EIO;
        return -1;
    }
    return __real_fseek(stream, offset, origin);
}

extern "C" size_t __wrap_fread(void *buffer, size_t size, size_t count, FILE *stream)
{
    if (plan.reads != nullptr)
        plan.reads->push_back({ftell(stream), size * count});
    if (plan.first_read_short && count > 0) {
        plan.first_read_short = false;
        return __real_fread(buffer, size, count - 1, stream);
    }
    long position = ftell(stream);
    long end = plan.reads_end_at;
    // The byte counts only if this read covers it: 900 bytes asked from 900 with byte 1351 give an
    // end of 1351. The earlier of the two ends wins.
    if (long at = io_faults::short_at; at >= position && (size_t)(at - position) < size * count)
        end = end < 0 || at < end ? at : end;
    if (end < 0 || size == 0)
        return __real_fread(buffer, size, count, stream);
    long room = end > position ? end - position : 0;
    // Only whole items are delivered: 100 bytes of room with items of 3 bytes gives 33 items.
    size_t fit = (size_t)room / size;
    size_t got = __real_fread(buffer, size, fit < count ? fit : count, stream);
    if (fit < count) {
        io_faults::fail_stream(stream);
        errno = EIO;
    }
    return got;
}

extern "C" int __wrap_ferror(FILE *stream)
{
    {
        std::lock_guard<std::mutex> hold(io_faults::failed_lock);
        if (io_faults::failed_streams.count(stream))
            return 1;
    }
    return __real_ferror(stream);
}

extern "C" int __wrap_fclose(FILE *stream)
{
    {
        // The mark goes before the real close, since the library may then reuse the address for
        // another thread's stream.
        std::lock_guard<std::mutex> hold(io_faults::failed_lock);
        io_faults::failed_streams.erase(stream);
    }
    io_faults::closes++;
    return __real_fclose(stream);
}
