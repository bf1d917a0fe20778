// The Octave rows. For the MEX build the floor is the host floor (floor_mex.cpp, which only makes
// and returns a matrix of the same size), for the native build the native floor (floor_oct.cpp,
// which makes the matrix uninitialised as leadgrab.oct does and writes every cell once); the
// reference is a vectorised decoder written in Octave (octave/decode_212.m). Record 100 and a
// 12-lead record are read by both builds and checked whole against the decoder
// (octave/bench_same.m); a whole day of 12 leads at 500 Hz (518.4 million samples, a 4.1 GB
// result) by the native build only, checked against the decoder on three pieces.
#include "octave_rows.h"

#include <algorithm>

#include "octave_runs.h"
#include "records.h"

static const int64_t octave_frames = 1000000; // the 12-lead record for Octave: 12 million samples
static const int64_t day_frames = 43200000;   // a whole day at 500 Hz: 518.4 million samples over 12 leads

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
    r.samples = fixed(samples / 1e6, 2) + " M";
    r.reader = leadgrab.seconds * 1e9 / samples;
    r.floor = floor.seconds * 1e9 / samples;
    r.reference = decoder.seconds * 1e9 / samples;
    r.instructions = "–";
    r.peak = fixed(peak_per_result(leadgrab, b), 2) + " · " + fixed(peak_per_result(floor, b), 2);
    return r;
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
    for (const OctaveBlock &b : octave_blocks) {
        OctaveRun mex = octave_run("leadgrab", BENCH_MEX_DIR, b, b.reps);
        OctaveRun mex_floor = octave_run("mex_floor", "", b, b.reps);
        OctaveRun oct = octave_run("leadgrab", BENCH_OCT_DIR, b, b.reps);
        OctaveRun oct_floor = octave_run("oct_floor", "", b, b.reps);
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
        r = octave_row("native build", b, oct, oct_floor, dec);
        double limit = b.leads == 12 ? 0.75 : 1.0;
        bool below_mex = r.reader / mex_host_floor <= limit;
        octave.oct_mex_floor_ok = octave.oct_mex_floor_ok && below_mex;
        r.targets = "≤ " + fixed(limit, 2) + "× MEX host floor: " + mark(below_mex) + " (" +
                    fixed(r.reader / mex_host_floor, 2) + "×" +
                    (below_mex ? "" : "; the native floor is " + fixed(r.floor / mex_host_floor, 2) + "×") + ")";
        if (b.leads == 12) {
            bool near_floor = r.reader / r.floor <= 1.35;
            octave.oct_floor_ok = octave.oct_floor_ok && near_floor;
            r.targets += "; ≤ 1.35× native floor: " + mark(near_floor) + " (" + fixed(r.reader / r.floor, 3) + "×";
            if (!near_floor)
                r.targets += ": the target leaves " + fixed(0.35 * r.floor, 2) + " ns/sample above the floor's " +
                             fixed(r.floor, 2) + " for reading and decoding, the build spends " +
                             fixed(r.reader - r.floor, 2) + "; natively read_212_block takes " +
                             fixed(reader_12_leads, 2) + " into memory already touched, its floor " +
                             fixed(floor_12_leads, 2);
            r.targets += ")";
        }
        bool one_copy = peak_per_result(oct, b) <= 1.1;
        octave.oct_peak_ok = octave.oct_peak_ok && one_copy;
        r.targets += "; peak ≤ 1.1× result: " + mark(one_copy);
        if (!oct_same)
            r.targets += " RESULTS DIFFER";
        octave.rows.push_back(r);
    }

    // A whole day of the 12-lead record, native build only: the decoder would need several times
    // the result's 4.1 GB, so three pieces of it are checked instead.
    const OctaveBlock day = {"ECG-like, 12 leads, 500 Hz, whole day",
                             record("octave-ecg-12-leads-day.dat",
                                    [&](int64_t samples) { return repeated_bytes(twelve_lead, samples); },
                                    12 * day_frames),
                             12, day_frames, 3};
    OctaveRun day_oct = octave_run("leadgrab", BENCH_OCT_DIR, day, day.reps);
    Row r = octave_row("native build", day, day_oct, octave_run("oct_floor", "", day, day.reps), OctaveRun());
    bool one_copy = peak_per_result(day_oct, day) <= 1.1, day_same = octave_same(BENCH_OCT_DIR, day, day_piece);
    octave.oct_peak_ok = octave.oct_peak_ok && one_copy;
    octave.same = octave.same && day_same;
    r.targets = "one call: " + fixed(day_oct.seconds, 2) + " s; peak ≤ 1.1× result (" +
                fixed(8.0 * day.leads * (double)day.frames / 1e9, 2) + " GB): " + mark(one_copy);
    if (!day_same)
        r.targets += " RESULTS DIFFER";
    octave.rows.push_back(r);
    return octave;
}
