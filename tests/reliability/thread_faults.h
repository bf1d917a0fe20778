// Threads that cannot be started, put between the code and the C library by
// linking with -Wl,--wrap=pthread_create,--wrap=pthread_join, and the starts
// and joins counted. Without a limit every start passes straight through. On
// Linux, the processors this process may run on, as many as a test says
// (-Wl,--wrap=sched_getaffinity).
#ifndef LEADGRAB_THREAD_FAULTS_H
#define LEADGRAB_THREAD_FAULTS_H

namespace thread_faults {

// For the calling thread: `starts` more threads start, later ones fail as when
// the system has no room for another (-1: no limit).
void limit(long starts);

// Threads started through the wrapper so far, by any thread, and joined (-Wl,--wrap=pthread_join).
long started();
long joined();

#if defined(__linux__)
// For the calling thread: sched_getaffinity reports `count` processors (0: those of the system).
void report_processors(int count);
#endif

} // namespace thread_faults

#endif
