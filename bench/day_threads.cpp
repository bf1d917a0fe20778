// The whole day by threads, each count set by LEADGRAB_THREADS for the build and its floor alike.
#include "day_threads.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "table.h"

// Each count's build and floor are single calls, whatever day.reps says; the repetition comes from
// the rounds alone. The counts stay in ascending order in the result, since the rounds only change
// the order of measuring.
std::vector<ThreadCount> day_threads(const OctaveBlock &day, int rounds)
{
    std::vector<ThreadCount> counts;
    double samples = (double)day.leads * (double)day.frames;
    int processors = (int)sysconf(_SC_NPROCESSORS_ONLN);
    // The test is strict because the processor count is added after the loop: 8 processors give 1,
    // 2, 4, 8 without a second 8, and 6 give 1, 2, 4, 6.
    for (int threads : {1, 2, 4, 8})
        if (threads < processors)
            counts.push_back({threads, OctaveRun(), OctaveRun(), samples});
    counts.push_back({processors, OctaveRun(), OctaveRun(), samples});
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < counts.size(); k++) {
            // Each round starts at another count, and takes the build first in one round, the floor in the next.
            ThreadCount &c = counts[(k + (size_t)round) % counts.size()];
            std::string setting = "LEADGRAB_THREADS=" + std::to_string(c.threads);
            for (int side = 0; side < 2; side++) {
                // The build goes first in even rounds and the floor in odd ones, so of 3 rounds
                // the build leads two.
                bool build = (side + round) % 2 == 0;
                OctaveRun run = octave_run(build ? "leadgrab" : "oct_floor", build ? BENCH_OCT_DIR : "", day, 1, setting);
                keep_fastest(build ? c.build : c.floor, run);
            }
        }
    return counts;
}

// The ratio is taken from the seconds, as both sides read the same samples. Over 518.4 M samples,
// 1.0368 s a call is 2.00 ns a sample.
void print_day_threads(const std::vector<ThreadCount> &counts, FILE *to)
{
    std::fprintf(to, "| threads | build ns/sample | floor ns/sample | build ÷ floor | build s a call | floor s a call |\n");
    std::fprintf(to, "|---|---|---|---|---|---|\n");
    for (const ThreadCount &c : counts)
        std::fprintf(to, "| %d | %s | %s | %s | %s | %s |\n", c.threads, fixed(c.build_ns(), 2).c_str(),
                     fixed(c.floor_ns(), 2).c_str(), fixed(c.build.seconds / c.floor.seconds, 2).c_str(),
                     fixed(c.build.seconds, 3).c_str(), fixed(c.floor.seconds, 3).c_str());
}

std::string plot_day_threads(const std::vector<ThreadCount> &counts)
{
    const std::string png = BENCH_DATA_DIR "/whole-day-threads.png";
    std::string threads, build, floor;
    // One pass fills the three lists, so each thread count keeps its own two times at the same
    // position.
    for (const ThreadCount &c : counts) {
        threads += " " + std::to_string(c.threads);
        build += " " + fixed(c.build_ns(), 4);
        floor += " " + fixed(c.floor_ns(), 4);
    }
    std::string eval = "plot_day_threads([" + threads + "], [" + build + "], [" + floor + "], '" + png + "')";
    std::string command = "LC_ALL=C.UTF-8 " + std::string(BENCH_OCTAVE_CLI) + " --no-gui --norc --quiet --no-history --path " BENCH_SCRIPTS
                          " --eval \"" + eval + "\"";
    // Without this, a plot left by an earlier run would still be there after a failed one.
    std::remove(png.c_str());
    // Only a zero exit status yields the path; main prints that the plot was not written when the
    // result is empty.
    return std::system(command.c_str()) == 0 ? png : "";
}
