// Measurements in Octave: each in an octave-cli process of its own (octave/bench_one.m), whose
// path holds one build of leadgrab at most.
#ifndef BENCH_OCTAVE_RUNS_H
#define BENCH_OCTAVE_RUNS_H

#include <cmath>
#include <cstdint>
#include <string>

struct OctaveBlock {
    std::string name, path;
    int leads;
    int64_t frames;
    int reps;
};

struct OctaveRun {
    double seconds = NAN;
    double base_bytes = NAN; // resident before the first call of the whole block
    double peak_bytes = NAN; // high-water mark after it
    double huge_bytes = NAN; // in 2 MB pages that call added
    double threads = NAN;    // that the native floor wrote with; 0 for the others
};

// The best time of `reps` calls of `what` (as octave/bench_one.m takes it: "leadgrab", "oct_floor", ...) on
// the whole of `b`, with the build in `leadgrab_dir` (none when empty) on the path and
// `environment` ("NAME=value ...", or empty) added to octave-cli's environment.
OctaveRun octave_run(const std::string &what, const std::string &leadgrab_dir, const OctaveBlock &b, int reps,
                     const std::string &environment = "");

// Keeps `run` in `kept` when it is the first or the faster of the two.
void keep_fastest(OctaveRun &kept, const OctaveRun &run);

// What an octave-cli that evaluates `eval`, with the build in `leadgrab_dir` (none when empty) on the
// path and `environment` added to its environment, printed, its errors too.
std::string octave_output(const std::string &eval, const std::string &leadgrab_dir, const std::string &environment);

// Whether the build in `leadgrab_dir` gives the decoder's cells for the first, middle and last
// `piece` frames of the block it reads whole.
bool octave_same(const std::string &leadgrab_dir, const OctaveBlock &b, int64_t piece);

// Peak memory of a run against the size of the result of reading `b`.
double peak_per_result(const OctaveRun &run, const OctaveBlock &b);

#endif
