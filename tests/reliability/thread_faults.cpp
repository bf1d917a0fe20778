/*
 * Wrapped thread calls pass to the real ones unless the calling thread has used up its allowance
 * of starts. That allowance and the reported processor count are thread-local, so a setting made
 * in one thread does not reach the threads it starts; the two totals are atomic and shared by all
 * threads, and nothing here resets them.
 */
#include "thread_faults.h"

#include <atomic>
#include <cerrno>
#include <pthread.h>
#if defined(__linux__)
#include <sched.h>
#endif

extern "C" int __real_pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*run)(void *),
                                     void *argument);
extern "C" int __real_pthread_join(pthread_t thread, void **result);
#if defined(__linux__)
extern "C" int __real_sched_getaffinity(pid_t process, size_t size, cpu_set_t *processors);
#endif

namespace thread_faults {

namespace {

thread_local long starts_left = -1;
std::atomic<long> starts{0}, joins{0};
#if defined(__linux__)
thread_local int processors_reported = 0;
#endif

} // namespace

void limit(long n) { starts_left = n; }
long started() { return starts; }
long joined() { return joins; }
#if defined(__linux__)
void report_processors(int count) { processors_reported = count; }
#endif

} // namespace thread_faults

extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*run)(void *),
                                     void *argument)
{
    using thread_faults::starts_left;
    // After limit(2), two calls take the count from 2 to 0 and the third returns EAGAIN without
    // creating a thread.
    if (starts_left == 0)
        return EAGAIN;
    // A negative count is left alone and so stays unlimited. An attempt is used up even if the
    // real call then fails.
    if (starts_left > 0)
        starts_left--;
    int result = __real_pthread_create(thread, attributes, run, argument);
    if (result == 0)
        thread_faults::starts++;
    return result;
}

extern "C" int __wrap_pthread_join(pthread_t thread, void **result)
{
    int failed = __real_pthread_join(thread, result);
    if (!failed)
        thread_faults::joins++;
    return failed;
}

#if defined(__linux__)
extern "C" int __wrap_sched_getaffinity(pid_t process, size_t size, cpu_set_t *processors)
{
    int count = thread_faults::processors_reported;
    if (count == 0)
        return __real_sched_getaffinity(process, size, processors);
    CPU_ZERO_S(size, processors);
    // A count of 3 sets processors 0, 1 and 2.
    for (int cpu = 0; cpu < count; cpu++)
        CPU_SET_S(cpu, size, processors);
    return 0;
}
#endif
