// Faults in the file streams, put between the function and the C library by
// linking with -Wl,--wrap=fopen,--wrap=fseek,--wrap=fread,--wrap=ferror,--wrap=fclose.
// Without a plan every call passes straight through. A read error that a
// plan makes sets the stream's error, as ferror reports it, until it is closed.
#ifndef LEADGRAB_IO_FAULTS_H
#define LEADGRAB_IO_FAULTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace io_faults {

struct Read {
    long position;  // where the stream stood
    size_t asked;   // bytes
};

struct Plan {
    bool fail_open = false;      // fopen gives no stream (as when no descriptor is left)
    long opens_left = -1;        // when not -1: this many more fopens give a stream, later ones none
    bool fail_seek = false;      // fseek refuses and leaves the stream where it is
    long reads_end_at = -1;      // from this byte on, fread delivers nothing (a read error)
    bool first_read_short = false; // the first fread gives one item (byte) less than asked, later ones all
    bool truncate_at_seek = false; // the file is cut to nothing just before the seek
    bool unlink_at_open = false; // the file is removed right after it is opened
    long replace_at_open = -1;   // when not -1: this many more fopens open the name, then `replacement`
    std::string replacement;     // is renamed over it just before the next (the plan's one replacement)
    std::vector<Read> *reads = nullptr; // when set, every fread is added to it
};

void set(const Plan &plan); // for the calling thread
void clear();

// For every thread, until it is set to -1 again: an fread asked for byte `byte` of its stream
// delivers only the bytes before it (a read error in whichever thread reads there).
void short_read_at(long byte);

// Streams opened and closed through the wrappers so far.
long opened();
long closed();

} // namespace io_faults

#endif
