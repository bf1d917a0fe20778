// The calls of read_212_rows made from outside the reader's own file (the
// parallel reading's, one for each slab or range), recorded from every thread,
// put between the two by linking with -Wl,--wrap=read_212_rows.
#ifndef LEADGRAB_ROW_READS_H
#define LEADGRAB_ROW_READS_H

#include <cstdint>
#include <vector>

namespace row_reads {

struct Rows {
    int32_t initial_sample, num_samples; // the frames of the file one call read
};

// Every call from now on is recorded, by whichever thread makes it.
void start();

// The calls recorded since start(), in no particular order; recording stops.
std::vector<Rows> stop();

} // namespace row_reads

#endif
