// make bench: how fast leadgrab reads, against what the machine and the host
// allow, measured side by side in one run and printed as one table.
//
// Native rows (Google Benchmark): read_212_block on a file of 100 million
// samples in the page cache; the floor (one fread of the same bytes plus
// writing as many doubles); per-pair reading, one fread of three bytes per
// pair, kept here as the reference; and the whole call through the stand-in
// host. Instructions per sample come from callgrind on a slice of the file.
//
// Octave rows: each measurement runs in an octave-cli process of its own
// (bench/octave/bench_one.m) whose path holds one build of leadgrab at most,
// the MEX build or the native build, each beside its floor: for the MEX build
// the host floor (bench/floor_mex.cpp, which only makes and returns a matrix
// of the same size), for the native build the native floor
// (bench/floor_oct.cpp, which makes the matrix uninitialised as leadgrab.oct
// does and writes every cell once); and a vectorised decoder written in Octave
// (bench/octave/decode_212.m). Each gives the process's peak memory against
// the result's size. Record 100 and a 12-lead record are read by both builds
// and checked whole against the decoder (bench/octave/bench_same.m); a whole
// day of 12 leads at 500 Hz (518.4 million samples, a 4.1 GB result) by the
// native build only, checked against the decoder on three pieces.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "leadgrab.h"
#include "standin.h"

namespace {

const int64_t native_samples = 100000008;  // 1, 2, 3 and 12 leads all read whole frames
const int64_t counted_samples = 1200000;   // the slice that callgrind counts
const int64_t octave_frames = 1000000;     // the 12-lead record for Octave: 12 million samples
const int64_t day_frames = 43200000;       // a whole day at 500 Hz: 518.4 million samples over 12 leads
const int64_t day_piece = 100000;          // the frames of each piece of the whole day checked against the decoder

// ---------------------------------------------------------------- data

void put_pair(std::vector<unsigned char> &bytes, int first, int second)
{
    bytes.push_back((unsigned char)(first & 0xFF));
    bytes.push_back((unsigned char)(((first >> 8) & 0x0F) | ((second >> 4) & 0xF0)));
    bytes.push_back((unsigned char)(second & 0xFF));
}

// Twelve leads of an ECG-like waveform at 500 Hz: P, QRS and T waves with
// per-lead gain and sign, baseline wander and noise; the tallest leads clip at
// both ends of the 12-bit range.
std::vector<unsigned char> ecg_bytes(int64_t samples)
{
    const int period = 410;
    std::vector<double> beat(period);
    for (int t = 0; t < period; t++) {
        double phase = (double)t / period;
        auto wave = [phase](double centre, double width, double height) {
            double d = (phase - centre) / width;
            return height * std::exp(-0.5 * d * d);
        };
        beat[t] = wave(0.18, 0.025, 0.12) + wave(0.36, 0.008, -0.15) + wave(0.40, 0.010, 1.0) +
                  wave(0.44, 0.010, -0.35) + wave(0.68, 0.045, 0.25);
    }
    std::mt19937 rng(212);
    std::normal_distribution<double> noise(0.0, 80.0);
    std::vector<unsigned char> bytes;
    bytes.reserve((size_t)(samples / 2 * 3));
    int pending = 0;
    for (int64_t s = 0; s < samples; s++) {
        int64_t frame = s / 12;
        int lead = (int)(s % 12);
        double gain = (lead % 3 == 1 ? -1 : 1) * (0.6 + 0.06 * lead) * 2000;
        double wander = 250 * std::sin(2 * M_PI * (double)frame / 3500 + lead);
        long value = std::lround(gain * beat[frame % period] + wander + noise(rng));
        int sample = (int)std::min(2047L, std::max(-2048L, value));
        if (s % 2 == 0)
            pending = sample;
        else
            put_pair(bytes, pending, sample);
    }
    return bytes;
}

std::vector<unsigned char> random_bytes(int64_t samples)
{
    std::mt19937 rng(12);
    std::vector<unsigned char> bytes((size_t)(samples / 2 * 3));
    for (unsigned char &b : bytes)
        b = (unsigned char)(rng() >> 24);
    return bytes;
}

long long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The bytes of `source` over and over until they hold `samples` samples; a source of whole frames
// keeps every frame whole.
std::vector<unsigned char> repeated_bytes(const std::string &source, int64_t samples)
{
    std::ifstream in(source, std::ios::binary);
    std::vector<unsigned char> once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> bytes((size_t)(samples / 2 * 3));
    for (size_t at = 0; at < bytes.size() && !once.empty(); at += once.size())
        std::memcpy(bytes.data() + at, once.data(), std::min(once.size(), bytes.size() - at));
    return bytes;
}

// Writes the record unless it is already there (it is the same every run), then reads it once so
// that it is in the page cache.
std::string record(const std::string &name, const std::function<std::vector<unsigned char>(int64_t)> &make,
                   int64_t samples)
{
    std::string path = BENCH_DATA_DIR "/" + name;
    if (file_size(path) != samples / 2 * 3) {
        std::fprintf(stderr, "making %s\n", path.c_str());
        std::vector<unsigned char> bytes = make(samples);
        std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), (std::streamsize)block.size()))
        ;
    return path;
}

// ---------------------------------------------------------------- the ways of reading

// Per-pair reading as the reader was first described: one fread of three bytes per pair, a
// two-phase machine, a branch for the sign. The reference; the file is known to be long enough.
extern "C" __attribute__((noinline)) void per_pair_read(FILE *stream, int16_t num_leads, int32_t initial_sample,
                                                        int32_t num_samples, double *out)
{
    int32_t first = num_leads * initial_sample;
    unsigned char pair[3] = {0, 0, 0};
    int phase = 0, pending_high = 0;
    if (first % 2 == 0) {
        std::fseek(stream, (long)(1.5 * first), SEEK_SET);
    } else {
        std::fseek(stream, (long)(1.5 * (first - 1)), SEEK_SET);
        std::fread(pair, 1, 3, stream);
        pending_high = pair[1] & 0xF0;
        phase = 1;
    }
    for (int32_t i = 0; i < num_samples; i++) {
        for (int16_t j = 0; j < num_leads; j++) {
            int32_t value;
            if (phase == 0) {
                std::fread(pair, 1, 3, stream);
                int low = pair[1] & 0x0F;
                pending_high = pair[1] & 0xF0;
                value = low <= 7 ? pair[0] + 256 * low : pair[0] + 256 * low - 4096;
                phase = 1;
            } else {
                value = pending_high <= 0x7F ? pair[2] + 16 * pending_high : pair[2] + 16 * pending_high - 4096;
                phase = 0;
            }
            out[i + j * num_samples] = value;
        }
    }
}

// The floor: one fread of the bytes the block occupies, then as many doubles written.
extern "C" __attribute__((noinline)) void floor_read(FILE *stream, int16_t num_leads, int32_t initial_sample,
                                                     int32_t num_samples, double *out, unsigned char *bytes)
{
    int64_t first = (int64_t)num_leads * initial_sample;
    int64_t cells = (int64_t)num_leads * num_samples;
    int64_t pairs = (first + cells + 1) / 2 - first / 2;
    std::fseek(stream, (long)(first / 2 * 3), SEEK_SET);
    if (std::fread(bytes, 1, (size_t)(3 * pairs), stream) != (size_t)(3 * pairs))
        std::abort();
    std::fill(out, out + cells, (double)bytes[0]);
}

enum Method { reader, floor_of_machine, per_pair, gateway };
const char *const method_names[] = {"reader", "floor", "per-pair", "gateway"};

struct Block {
    std::string data; // "ecg" or "random"
    std::string path;
    int16_t leads;
    int32_t initial;
    int32_t frames;
};

std::vector<double> out_cells;          // the matrix the native ways fill, touched before timing
std::vector<unsigned char> floor_bytes; // where the floor's fread puts the bytes

// Reads the block once by `method`; the cells end up in `cells`.
const double *read_once(Method method, const Block &b)
{
    if (method == gateway) {
        standin::reset();
        const mxArray *in[4] = {standin::text(b.path), standin::number(b.leads), standin::number(b.initial),
                                standin::number(b.initial + b.frames - 1)};
        mxArray *result[1] = {nullptr};
        if (standin::call(mexFunction, 1, result, 4, in))
            std::abort();
        return mxGetPr(result[0]);
    }
    FILE *stream = std::fopen(b.path.c_str(), "rb");
    if (stream == nullptr)
        std::abort();
    if (method == reader && read_212_block(stream, b.leads, b.initial, b.frames, out_cells.data()) != READ_212_COMPLETE)
        std::abort();
    if (method == per_pair)
        per_pair_read(stream, b.leads, b.initial, b.frames, out_cells.data());
    if (method == floor_of_machine)
        floor_read(stream, b.leads, b.initial, b.frames, out_cells.data(), floor_bytes.data());
    std::fclose(stream);
    return out_cells.data();
}

uint64_t digest(const double *cells, int64_t count)
{
    uint64_t h = 1469598103934665603ull;
    for (int64_t k = 0; k < count; k++)
        h = (h ^ (uint64_t)(int64_t)cells[k]) * 1099511628211ull;
    return h;
}

std::string key(Method method, const Block &b)
{
    return std::string(method_names[method]) + "/" + b.data + "/" + std::to_string(b.leads) + "/" +
           std::to_string(b.initial);
}

std::map<std::string, double> seconds;   // best time per read, by key
std::map<std::string, uint64_t> digests; // of the cells each way gave, by key

class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            double s = run.GetAdjustedRealTime() / 1e3; // the unit is milliseconds
            const std::string &name = run.run_name.function_name;
            seconds[name] = seconds.count(name) ? std::min(seconds[name], s) : s;
        }
    }
};

void time_block(benchmark::State &state, Method method, Block b)
{
    const double *cells = read_once(method, b); // warms the page cache and the matrix
    for (auto _ : state) {
        cells = read_once(method, b);
        benchmark::ClobberMemory();
    }
    digests[key(method, b)] = digest(cells, (int64_t)b.leads * b.frames);
}

// ---------------------------------------------------------------- instructions per sample

std::string self_path; // this program, for callgrind to run

std::string valgrind_path()
{
    return BENCH_VALGRIND[0] != '\0' && file_size(BENCH_VALGRIND) > 0 ? BENCH_VALGRIND : "";
}

// Instructions per sample of one way of reading the first `counted_samples` samples, counted by
// callgrind in the function that does the reading (the kernel's share of fread is not counted).
double instructions_per_sample(Method method, const Block &b)
{
    const char *function = method == reader ? "read_212_block" : method == per_pair ? "per_pair_read" : "floor_read";
    std::string out_file = BENCH_DATA_DIR "/callgrind.out";
    int32_t frames = (int32_t)(counted_samples / b.leads);
    std::string command = valgrind_path() + " --tool=callgrind --callgrind-out-file=" + out_file +
                          " --toggle-collect=" + function + " " + self_path + " --count " +
                          std::to_string((int)method) + " " + b.path + " " + std::to_string(b.leads) + " " +
                          std::to_string(b.initial) + " " + std::to_string(frames) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return NAN;
    std::ifstream in(out_file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 8, "summary:") == 0)
            return std::atof(line.c_str() + 8) / ((double)frames * b.leads);
    return NAN;
}

// What `--count` runs under callgrind: one read of the slice.
int count_once(char **argv)
{
    Block b{"", argv[3], (int16_t)std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    out_cells.assign((size_t)b.leads * b.frames, 0.0);
    floor_bytes.assign((size_t)b.leads * b.frames * 3 / 2 + 3, 0);
    read_once((Method)std::atoi(argv[2]), b);
    return 0;
}

// ---------------------------------------------------------------- Octave

struct OctaveRun {
    double seconds = NAN;
    double base_bytes = NAN; // resident before the first call
    double peak_bytes = NAN; // high-water mark after it
};

// An octave-cli that evaluates `eval` with the floors and the scripts on its path, and one build of
// leadgrab when `leadgrab_dir` names its folder, so that a process never sees both.
std::string octave_command(const std::string &eval, const std::string &leadgrab_dir)
{
    std::string path = " --path " BENCH_FLOOR_DIR " --path " BENCH_SCRIPTS;
    if (!leadgrab_dir.empty())
        path += " --path " + leadgrab_dir;
    return std::string(BENCH_OCTAVE_CLI) + " --no-gui --norc --quiet --no-history" + path + " --eval \"" + eval +
           "\" 2>&1";
}

std::string run_capture(const std::string &command)
{
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    return text;
}

struct OctaveBlock {
    std::string name, path;
    int leads;
    int64_t frames;
    int reps;
};

// The file, the lead count and the frames of `b`, as the Octave scripts take them.
std::string octave_arguments(const OctaveBlock &b)
{
    return "'" + b.path + "', " + std::to_string(b.leads) + ", " + std::to_string(b.frames);
}

OctaveRun octave_run(const std::string &what, const std::string &leadgrab_dir, const OctaveBlock &b, int reps)
{
    std::string call = "bench_one('" + what + "', " + octave_arguments(b) + ", " + std::to_string(reps) + ")";
    std::string text = run_capture(octave_command(call, leadgrab_dir));
    OctaveRun r;
    if (std::sscanf(text.c_str(), "%lf %lf %lf", &r.seconds, &r.base_bytes, &r.peak_bytes) != 3)
        std::fprintf(stderr, "octave %s on %s said: %s\n", what.c_str(), b.path.c_str(), text.c_str());
    return r;
}

// Whether the build in `leadgrab_dir` gives the decoder's cells for the first, middle and last
// `piece` frames of the block it reads whole.
bool octave_same(const std::string &leadgrab_dir, const OctaveBlock &b, int64_t piece)
{
    std::string call = "bench_same(" + octave_arguments(b) + ", " + std::to_string(piece) + ")";
    std::string text = run_capture(octave_command(call, leadgrab_dir));
    if (text == "same\n")
        return true;
    std::fprintf(stderr, "octave bench_same in %s on %s said: %s\n", leadgrab_dir.c_str(), b.path.c_str(),
                 text.c_str());
    return false;
}

// ---------------------------------------------------------------- the table

std::string fixed(double value, int decimals)
{
    if (std::isnan(value))
        return "–";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string mark(bool met) { return met ? "yes" : "**no**"; }

struct Row {
    std::string side, data, leads, start, samples;
    double reader = NAN, floor = NAN, reference = NAN, gateway = NAN; // ns per sample
    std::string instructions, peak, targets;
};

void print_table(const std::vector<Row> &rows, FILE *to)
{
    std::fprintf(to, "| side | data | leads | start | samples | reader ns/sample | floor ns/sample | reference ns/sample "
                     "| gateway ns/sample | reader ÷ floor | reference ÷ reader | instructions/sample reader · floor · "
                     "reference | peak memory ÷ result reader · floor | targets |\n");
    std::fprintf(to, "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row &r : rows)
        std::fprintf(to, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.side.c_str(),
                     r.data.c_str(), r.leads.c_str(), r.start.c_str(), r.samples.c_str(), fixed(r.reader, 2).c_str(),
                     fixed(r.floor, 2).c_str(), fixed(r.reference, 2).c_str(), fixed(r.gateway, 2).c_str(),
                     fixed(r.reader / r.floor, 2).c_str(), fixed(r.reference / r.reader, 1).c_str(),
                     r.instructions.c_str(), r.peak.c_str(), r.targets.c_str());
}

// Peak memory of a run against the size of the result of reading `b`.
double peak_per_result(const OctaveRun &run, const OctaveBlock &b)
{
    return (run.peak_bytes - run.base_bytes) / (8.0 * b.leads * (double)b.frames);
}

// The row of one Octave build reading `b`: leadgrab, its floor and the decoder (NAN where not timed).
Row octave_row(const std::string &build, const OctaveBlock &b, const OctaveRun &leadgrab, const OctaveRun &floor,
               const OctaveRun &decoder)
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

} // namespace

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--count") == 0)
        return count_once(argv);
    benchmark::Initialize(&argc, argv);
    char self[4096];
    ssize_t self_length = readlink("/proc/self/exe", self, sizeof self - 1);
    self_path.assign(self, self_length > 0 ? (size_t)self_length : 0);

    // ---- native
    std::vector<Block> blocks;
    for (const char *data : {"ecg", "random"}) {
        std::string path = record(std::string("native-") + data + ".dat",
                                  std::string(data) == "ecg" ? ecg_bytes : random_bytes, native_samples);
        for (int leads : {1, 2, 3, 12})
            for (int initial : {0, 1}) {
                // With an even lead count every frame starts on a pair, so an odd start is the same work.
                if (initial == 1 && leads % 2 == 0)
                    continue;
                blocks.push_back({data, path, (int16_t)leads, initial, (int32_t)(native_samples / leads - initial)});
            }
    }
    out_cells.assign((size_t)native_samples, 1.0);
    floor_bytes.assign((size_t)(native_samples / 2 * 3), 1);
    for (const Block &b : blocks)
        for (Method m : {reader, floor_of_machine, per_pair, gateway})
            benchmark::RegisterBenchmark(key(m, b).c_str(), time_block, m, b)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(m == per_pair ? 0.1 : 0.5)
                ->Repetitions(m == per_pair ? 1 : 3);
    Collector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    out_cells.clear();
    out_cells.shrink_to_fit();
    floor_bytes.clear();
    floor_bytes.shrink_to_fit();

    std::vector<Row> rows;
    bool native_ok = true, native_same = true;
    double reader_12_leads = NAN, floor_12_leads = NAN; // on the ECG-like 12-lead block, ns per sample
    for (const Block &b : blocks) {
        Row r;
        int64_t samples = (int64_t)b.leads * b.frames;
        r.side = "native";
        r.data = b.data == "ecg" ? "ECG-like" : "random bytes";
        r.leads = std::to_string(b.leads);
        r.start = b.initial % 2 == 0 ? "even" : "odd";
        r.samples = fixed((double)samples / 1e6, 1) + " M";
        r.reader = seconds[key(reader, b)] * 1e9 / (double)samples;
        r.floor = seconds[key(floor_of_machine, b)] * 1e9 / (double)samples;
        r.reference = seconds[key(per_pair, b)] * 1e9 / (double)samples;
        r.gateway = seconds[key(gateway, b)] * 1e9 / (double)samples;
        bool same = digests[key(reader, b)] == digests[key(per_pair, b)] &&
                    digests[key(gateway, b)] == digests[key(per_pair, b)];
        native_same = native_same && same;
        if (!valgrind_path().empty())
            r.instructions = fixed(instructions_per_sample(reader, b), 1) + " · " +
                             fixed(instructions_per_sample(floor_of_machine, b), 1) + " · " +
                             fixed(instructions_per_sample(per_pair, b), 1);
        else
            r.instructions = "–";
        r.peak = "–";
        if (b.data == "ecg" && b.leads == 12)
            reader_12_leads = r.reader, floor_12_leads = r.floor;
        if (b.leads == 2 || b.leads == 12) {
            bool near_floor = r.reader / r.floor <= 3, past_per_pair = r.reference / r.reader >= 8;
            native_ok = native_ok && near_floor && past_per_pair;
            r.targets = "≤ 3× floor: " + mark(near_floor) + "; ≥ 8× per-pair: " + mark(past_per_pair);
            if (!past_per_pair)
                r.targets += " (a reader at the floor would be " + fixed(r.reference / r.floor, 1) + "×)";
        }
        if (!same)
            r.targets += " RESULTS DIFFER";
        rows.push_back(r);
    }

    // ---- Octave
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
    bool mex_floor_ok = true, mex_decoder_ok = true, mex_peak_ok = true;
    bool oct_mex_floor_ok = true, oct_floor_ok = true, oct_peak_ok = true, octave_all_same = true;
    for (const OctaveBlock &b : octave_blocks) {
        OctaveRun mex = octave_run("leadgrab", BENCH_MEX_DIR, b, b.reps);
        OctaveRun mex_floor = octave_run("mex_floor", "", b, b.reps);
        OctaveRun oct = octave_run("leadgrab", BENCH_OCT_DIR, b, b.reps);
        OctaveRun oct_floor = octave_run("oct_floor", "", b, b.reps);
        OctaveRun dec = octave_run("decoder", "", b, std::max(3, b.reps / 5));
        bool mex_same = octave_same(BENCH_MEX_DIR, b, b.frames), oct_same = octave_same(BENCH_OCT_DIR, b, b.frames);
        octave_all_same = octave_all_same && mex_same && oct_same;
        Row r = octave_row("MEX build", b, mex, mex_floor, dec);
        double mex_peak = peak_per_result(mex, b);
        bool peak_met = mex_peak <= 1.10 * std::max(2.0, peak_per_result(mex_floor, b));
        mex_peak_ok = mex_peak_ok && peak_met;
        r.targets = "peak ≤ host's own + 10%: " + mark(peak_met);
        if (b.leads == 12) {
            bool met = r.reader / r.floor <= 1.25;
            mex_floor_ok = met;
            r.targets = "≤ 1.25× host floor: " + mark(met) + "; " + r.targets;
        } else {
            bool met = r.reference / r.reader >= 10;
            mex_decoder_ok = met;
            r.targets = "≥ 10× Octave decoder: " + mark(met) +
                        (met ? "" : " (a reader at the host floor would be " + fixed(r.reference / r.floor, 1) + "×)") +
                        "; " + r.targets;
        }
        if (!mex_same)
            r.targets += " RESULTS DIFFER";
        rows.push_back(r);

        double mex_host_floor = r.floor;
        r = octave_row("native build", b, oct, oct_floor, dec);
        double limit = b.leads == 12 ? 0.75 : 1.0;
        bool below_mex = r.reader / mex_host_floor <= limit;
        oct_mex_floor_ok = oct_mex_floor_ok && below_mex;
        r.targets = "≤ " + fixed(limit, 2) + "× MEX host floor: " + mark(below_mex) + " (" +
                    fixed(r.reader / mex_host_floor, 2) + "×" +
                    (below_mex ? "" : "; the native floor is " + fixed(r.floor / mex_host_floor, 2) + "×") + ")";
        if (b.leads == 12) {
            bool near_floor = r.reader / r.floor <= 1.35;
            oct_floor_ok = oct_floor_ok && near_floor;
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
        oct_peak_ok = oct_peak_ok && one_copy;
        r.targets += "; peak ≤ 1.1× result: " + mark(one_copy);
        if (!oct_same)
            r.targets += " RESULTS DIFFER";
        rows.push_back(r);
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
    oct_peak_ok = oct_peak_ok && one_copy;
    octave_all_same = octave_all_same && day_same;
    r.targets = "one call: " + fixed(day_oct.seconds, 2) + " s; peak ≤ 1.1× result (" +
                fixed(8.0 * day.leads * (double)day.frames / 1e9, 2) + " GB): " + mark(one_copy);
    if (!day_same)
        r.targets += " RESULTS DIFFER";
    rows.push_back(r);

    std::printf("\n");
    print_table(rows, stdout);
    std::printf("\nreader = read_212_block (native) or leadgrab (Octave, the build the side names); floor = one fread "
                "of the same bytes plus writing as many doubles (native), a MEX that only makes and returns a matrix "
                "of the same size (Octave, MEX build: the MEX host floor) or an .oct that makes the matrix as the "
                "native build does, uninitialised, and writes every cell once (Octave, native build: the native floor); "
                "reference = per-pair reading, one fread of three bytes per pair (native) or a vectorised decoder "
                "written in Octave (Octave); gateway = the whole call through the stand-in host, which makes and "
                "zeroes the matrix. Times are the best of the repetitions; ratios are taken in this run.\n");
    std::printf("results: native reader %s per-pair reading on every block; both Octave builds %s the Octave decoder "
                "on both records, and the native build on the first, middle and last %lld frames of the whole day\n",
                native_same ? "equal to" : "DIFFERENT FROM", octave_all_same ? "equal to" : "NOT ALL EQUAL TO",
                (long long)day_piece);
    auto met = [](bool ok) { return ok ? "met" : "NOT MET"; };
    std::printf("targets: native %s; Octave MEX build: host floor %s, decoder %s, peak memory %s; Octave native build: "
                "MEX host floor %s, native floor %s, peak memory %s\n",
                met(native_ok), met(mex_floor_ok), met(mex_decoder_ok), met(mex_peak_ok), met(oct_mex_floor_ok),
                met(oct_floor_ok), met(oct_peak_ok));
    return native_same && octave_all_same ? 0 : 1;
}
