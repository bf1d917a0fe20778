// The Octave rows. For the MEX build the floor is the host floor (floor_mex.cpp, which only makes
// and returns a matrix of the same size), for the native build the native floor (floor_oct.cpp,
// which makes the matrix as leadgrab.oct does, uninitialised and advised to use 2 MB pages, and
// writes every cell once with the threads leadgrab.oct reads it with); the reference is a
// vectorised decoder written in Octave (octave/decode_212.m). Record 100 and a 12-lead record are
// read by both builds and checked whole against the decoder (octave/bench_same.m); a whole day of
// 12 leads at 500 Hz (518.4 million samples, a 4.1 GB result) and a 10 s window of record 100 by
// the native build only, the day checked against the decoder on three pieces, and the day's bytes
// read as 1, 2 and 3 leads, in slabs and in ranges. The native build's large blocks and the window
// are read at its default threads and at one (LEADGRAB_THREADS=1), the whole day by threads too
// (day_threads.cpp).
#include "octave_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "day_threads.h"
#include "instruction_counts.h"
#include "octave_runs.h"
#include "records.h"

static const int64_t octave_frames = 1000000; // the 12-lead record for Octave: 12 million samples
static const int64_t day_frames = 43200000;   // a whole day at 500 Hz: 518.4 million samples over 12 leads
static const int64_t window_frames = 3600;    // 10 s of record 100 at 360 Hz
static const char *const one_thread = "LEADGRAB_THREADS=1";

// The row of one Octave build reading `b`: leadgrab, its floor and the decoder (NAN where not timed).
static Row octave_row(const std::string &build, const OctaveBlock &b, const OctaveRun &leadgrab,
                      const OctaveRun &floor, const OctaveRun &decoder)
{
    double samples = (double)b.leads * (double)b.frames;
    Row r;
    r.side = "Octave, " + build;
    r.data = b.name;
    r.leads = std::to_string(b.leads);
    r.start = "even";
    r.samples = samples < 1e6 ? fixed(samples, 0) : fixed(samples / 1e6, 2) + " M";
    r.reader = leadgrab.seconds * 1e9 / samples;
    r.floor = floor.seconds * 1e9 / samples;
    r.reference = decoder.seconds * 1e9 / samples;
    // Counted natively: the build's own reading of the same block, and the floor in chunks.
    r.instructions =
        instructions_per_sample({"", b.path, (int16_t)b.leads, 0, (int32_t)b.frames}, {reader, floor_in_chunks});
    r.peak = fixed(peak_per_result(leadgrab, b), 2) + " · " + fixed(peak_per_result(floor, b), 2);
    return r;
}

// The native build and its floor on `b`, both with `environment` added.
struct NativeRuns {
    std::string environment;
    OctaveRun build, floor;
};

static NativeRuns native_runs(const OctaveBlock &b, const std::string &environment)
{
    return {environment, octave_run("leadgrab", BENCH_OCT_DIR, b, b.reps, environment),
            octave_run("oct_floor", "", b, b.reps, environment)};
}

// Keeps in `kept` the faster of its runs and those of `runs`, of the same measurement.
static void keep_faster(NativeRuns &kept, const NativeRuns &runs)
{
    if (runs.build.seconds < kept.build.seconds)
        kept.build = runs.build;
    if (runs.floor.seconds < kept.floor.seconds)
        kept.floor = runs.floor;
}

// The native build's row, named by its setting and the threads its floor wrote with (those it
// reads with), ending in its peak memory target.
static Row native_row(OctaveRows &octave, const OctaveBlock &b, const NativeRuns &runs, const OctaveRun &decoder,
                      const std::string &targets)
{
    std::string setting = runs.environment.empty() ? "default" : runs.environment;
    Row r = octave_row("native build, " + setting + ": T = " + fixed(runs.floor.threads, 0), b, runs.build,
                       runs.floor, decoder);
    bool one_copy = peak_per_result(runs.build, b) <= 1.1;
    octave.oct_peak_ok = octave.oct_peak_ok && one_copy;
    r.targets = targets + (targets.empty() ? "" : "; ") + "peak ≤ 1.1× result: " + mark(one_copy);
    return r;
}

static std::string mebibytes(double bytes) { return fixed(bytes / (1 << 20), 0); }

// What 2 MB pages one call of the build and of its floor added, against the result's size.
static std::string huge_pages(const std::string &name, const OctaveBlock &b, const NativeRuns &runs)
{
    return name + " " + mebibytes(runs.build.huge_bytes) + " · " + mebibytes(runs.floor.huge_bytes) + " of " +
           mebibytes(8.0 * b.leads * (double)b.frames) + " MiB";
}

// The setting of transparent huge pages: the word in brackets of the system's file.
static std::string huge_page_setting()
{
    std::string text;
    if (FILE *file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, file))
            text = line;
        std::fclose(file);
    }
    size_t open = text.find('['), close = text.find(']');
    return open != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : "none";
}

OctaveRows octave_rows(double reader_12_leads, double floor_12_leads)
{
    OctaveRows octave;
    std::string two_lead = LEADGRAB_SHARED_DATA "/mitdb-100.dat";
    std::string two_lead_name = "mitdb-100 whole";
    if (file_size(two_lead) <= 0) {
        two_lead = LEADGRAB_EXAMPLE_RECORD;
        two_lead_name = "mitdb-100 first minute";
    }
    std::string twelve_lead = record("octave-ecg-12-leads.dat", ecg_bytes, 12 * octave_frames);
    const OctaveBlock octave_blocks[] = {
        {two_lead_name, two_lead, 2, file_size(two_lead) / 3, 30},
        {"ECG-like, 12 leads, 500 Hz", twelve_lead, 12, octave_frames, 10},
    };
    octave.two_leads = octave_blocks[0];
    NativeRuns twelve_default; // for the row on threads and pages
    for (const OctaveBlock &b : octave_blocks) {
        OctaveRun mex = octave_run("leadgrab", BENCH_MEX_DIR, b, b.reps);
        OctaveRun mex_floor = octave_run("mex_floor", "", b, b.reps);
        NativeRuns oct = native_runs(b, "");
        OctaveRun dec = octave_run("decoder", "", b, std::max(3, b.reps / 5));
        bool mex_same = octave_same(BENCH_MEX_DIR, b, b.frames), oct_same = octave_same(BENCH_OCT_DIR, b, b.frames);
        octave.same = octave.same && mex_same && oct_same;
        Row r = octave_row("MEX build", b, mex, mex_floor, dec);
        double mex_peak = peak_per_result(mex, b);
        bool peak_met = mex_peak <= 1.10 * std::max(2.0, peak_per_result(mex_floor, b));
        octave.mex_peak_ok = octave.mex_peak_ok && peak_met;
        r.targets = "peak ≤ host's own + 10%: " + mark(peak_met);
        if (b.leads == 12) {
            bool met = r.reader / r.floor <= 1.25;
            octave.mex_floor_ok = met;
            r.targets = "≤ 1.25× host floor: " + mark(met) + "; " + r.targets;
        } else {
            bool met = r.reference / r.reader >= 10;
            octave.mex_decoder_ok = met;
            r.targets = "≥ 10× Octave decoder: " + mark(met) +
                        (met ? "" : " (a reader at the host floor would be " + fixed(r.reference / r.floor, 1) + "×)") +
                        "; " + r.targets;
        }
        if (!mex_same)
            r.targets += " RESULTS DIFFER";
        octave.rows.push_back(r);

        double mex_host_floor = r.floor;
        double build = oct.build.seconds * 1e9 / ((double)b.leads * (double)b.frames);
        double limit = b.leads == 12 ? 0.75 : 1.0;
        bool below_mex = build / mex_host_floor <= limit;
        octave.oct_mex_floor_ok = octave.oct_mex_floor_ok && below_mex;
        std::string targets = "≤ " + fixed(limit, 2) + "× MEX host floor: " + mark(below_mex) + " (" +
                              fixed(build / mex_host_floor, 2) + "×" +
                              (below_mex ? "" : "; the native floor is " +
                                                    fixed(oct.floor.seconds / mex_floor.seconds, 2) + "×") +
                              ")";
        if (b.leads == 12) {
            twelve_default = oct;
            double ratio = oct.build.seconds / oct.floor.seconds, floor = build / ratio;
            bool near_floor = ratio <= 1.2;
            octave.oct_floor_ok = near_floor;
            targets += "; ≤ 1.2× native floor: " + mark(near_floor) + " (" + fixed(ratio, 2) + "×";
            if (!near_floor)
                targets += ": the target leaves " + fixed(0.2 * floor, 2) + " ns/sample above the floor's " +
                           fixed(floor, 2) + " for reading and decoding, the build spends " +
                           fixed(build - floor, 2) + "; natively read_212_block takes " + fixed(reader_12_leads, 2) +
                           " on one thread into memory already touched, its floor " + fixed(floor_12_leads, 2);
            targets += ")";
        }
        r = native_row(octave, b, oct, dec, targets);
        if (!oct_same)
            r.targets += " RESULTS DIFFER";
        octave.rows.push_back(r);
        if (b.leads == 12) {
            NativeRuns single = native_runs(b, one_thread);
            octave.rows.push_back(native_row(octave, b, single, dec,
                                             "the default is " + fixed(single.build.seconds / oct.build.seconds, 1) +
                                                 "× faster"));
        }
    }

    // A whole day of the 12-lead record, native build only: the decoder would need several times
    // the result's 4.1 GB, so three pieces of it are checked instead.
    const OctaveBlock day = {"ECG-like, 12 leads, 500 Hz, whole day",
                             record("octave-ecg-12-leads-day.dat",
                                    [&](int64_t samples) { return repeated_bytes(twelve_lead, samples); },
                                    12 * day_frames),
                             12, day_frames, 3};
    octave.day = day;
    NativeRuns day_default = native_runs(day, ""), day_single = native_runs(day, one_thread);
    bool day_same = octave_same(BENCH_OCT_DIR, day, day_piece);
    octave.same = octave.same && day_same;
    octave.day_threads = day_threads(day, 3);
    double near_floor = day_default.build.seconds / day_default.floor.seconds;
    double faster = day_single.build.seconds / day_default.build.seconds;
    octave.day_floor_ok = near_floor <= 1.15;
    octave.day_threads_ok = faster >= 5;
    std::string targets = "one call: " + fixed(day_default.build.seconds, 2) + " s; ≤ 1.15× native floor: " +
                          mark(octave.day_floor_ok) + " (" + fixed(near_floor, 2) + "×)";
    // At 8 threads and at every processor, from the table by threads.
    for (const ThreadCount &c : octave.day_threads)
        if (c.threads == 8 || &c == &octave.day_threads.back()) {
            double ratio = c.build.seconds / c.floor.seconds;
            octave.day_floor_ok = octave.day_floor_ok && ratio <= 1.10;
            targets += "; at T = " + std::to_string(c.threads) + " ≤ 1.10× native floor: " + mark(ratio <= 1.10) +
                       " (" + fixed(ratio, 2) + "×)";
        }
    targets += "; ≥ 5× faster than T = 1: " + mark(octave.day_threads_ok) + " (" + fixed(faster, 1) + "×";
    if (!octave.day_threads_ok)
        targets += "; the floor at T = " + fixed(day_default.floor.threads, 0) + " is " +
                   fixed(day_single.floor.seconds / day_default.floor.seconds, 1) + "× faster than at T = 1";
    targets += "); peak above the result: " +
               mebibytes(day_default.build.peak_bytes - day_default.build.base_bytes - 8.0 * 12 * (double)day_frames) +
               " MiB";
    Row r = native_row(octave, day, day_default, OctaveRun(), targets);
    if (!day_same)
        r.targets += " RESULTS DIFFER";
    octave.rows.push_back(r);
    octave.rows.push_back(
        native_row(octave, day, day_single, OctaveRun(), "one call: " + fixed(day_single.build.seconds, 2) + " s"));

    // The same day's bytes read as 1, 2 and 3 leads, against the baseline that the reading in slabs at
    // the default threads must not be slower than: ranges (a slab higher than any block) at the
    // processors, at most 8.
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const std::string in_ranges = "LEADGRAB_THREADS=" + std::to_string(std::min(processors, 8L)) +
                                  " LEADGRAB_SLAB_FRAMES=2147483647";
    for (int leads : {1, 2, 3}) {
        const OctaveBlock few = {"the whole day's bytes as " + std::to_string(leads) + " leads", day.path, leads,
                                 day_frames, 3};
        NativeRuns slabs = native_runs(few, ""), ranges = native_runs(few, in_ranges);
        keep_faster(ranges, native_runs(few, in_ranges));
        keep_faster(slabs, native_runs(few, ""));
        double against_ranges = slabs.build.seconds / ranges.build.seconds;
        octave.few_leads_ok = octave.few_leads_ok && against_ranges <= 1.0;
        octave.rows.push_back(native_row(octave, few, slabs, OctaveRun(),
                                         "no slower than in ranges at T = " + std::to_string(std::min(processors, 8L)) +
                                             " (" + in_ranges + "): " + mark(against_ranges <= 1.0) + " (" +
                                             fixed(against_ranges, 2) + "×: " + fixed(slabs.build.seconds, 3) +
                                             " s against " + fixed(ranges.build.seconds, 3) + " s a call)"));
    }

    // A small block, which the calling thread reads alone whatever the setting.
    const OctaveBlock window = {two_lead_name.substr(0, two_lead_name.find(' ')) + ", a 10 s window", two_lead, 2,
                                window_frames, 30};
    // Its call lasts some 30 µs, and processes differ by a few per cent: each setting is measured in
    // three processes, taken in turn, and the fastest of each kept.
    NativeRuns window_default = native_runs(window, ""), window_single = native_runs(window, one_thread);
    for (int k = 1; k < 3; k++) {
        keep_faster(window_default, native_runs(window, ""));
        keep_faster(window_single, native_runs(window, one_thread));
    }
    double against_one = window_default.build.seconds / window_single.build.seconds;
    octave.window_ok = against_one <= 1.05;
    auto microseconds = [](const OctaveRun &run) { return fixed(run.seconds * 1e6, 1) + " µs"; };
    octave.rows.push_back(native_row(octave, window, window_default, OctaveRun(),
                                     "≤ 1.05× T = 1: " + mark(octave.window_ok) + " (" + fixed(against_one, 3) +
                                         "×: " + microseconds(window_default.build) + " against " +
                                         microseconds(window_single.build) +
                                         " a call; the floor, which differs between the two settings only in "
                                         "reading_threads: " + microseconds(window_default.floor) + " against " +
                                         microseconds(window_single.floor) + ")"));
    octave.rows.push_back(native_row(octave, window, window_single, OctaveRun(), ""));

    const char *setting = std::getenv("LEADGRAB_THREADS");
    Row pages;
    pages.side = "Octave, native build";
    pages.data = "threads and pages";
    pages.leads = pages.start = pages.samples = pages.instructions = pages.peak = "–";
    pages.targets = "T = " + fixed(day_default.floor.threads, 0) + " at the default (LEADGRAB_THREADS " +
                    (setting ? std::string("= ") + setting : std::string("unset")) + ", " +
                    std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors), " +
                    fixed(day_single.floor.threads, 0) + " with " + one_thread +
                    "; transparent huge pages: " + huge_page_setting() +
                    "; 2 MB pages one call added, build · floor: " + huge_pages("whole day", day, day_default) +
                    ", at T = 1 " + mebibytes(day_single.build.huge_bytes) + " · " +
                    mebibytes(day_single.floor.huge_bytes) + "; " +
                    huge_pages("12 M samples", octave_blocks[1], twelve_default);
    octave.rows.push_back(pages);
    return octave;
}
