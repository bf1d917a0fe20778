#include "thread_faults.h"

#include <atomic>
#include <cerrno>
#include <pthread.h>

extern "C" int __real_pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*run)(void *),
                                     void *argument);
extern "C" int __real_pthread_join(pthread_t thread, void **result);

namespace thread_faults {

namespace {

thread_local long starts_left = -1;
std::atomic<long> starts{0}, joins{0};

} // namespace

void limit(long n) { starts_left = n; }
long started() { return starts; }
long joined() { return joins; }

} // namespace thread_faults

extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*run)(void *),
                                     void *argument)
{
    using thread_faults::starts_left;
    if (starts_left == 0)
        return EAGAIN;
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
