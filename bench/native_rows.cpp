// The native rows: read_212_block on a file of 100 million samples in the page cache; the floor
// (one fread of the same bytes plus writing as many doubles); per-pair reading, one fread of three
// bytes per pair, kept here as the reference; and the whole call through the stand-in host.
#include "native_rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "instruction_counts.h"
#include "leadgrab.h"
#include "records.h"
#include "standin.h"

static const int64_t native_samples = 100000008; // 1, 2, 3 and 12 leads all read whole frames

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

const double *read_once(Method method, const Block &b, double *out, unsigned char *bytes)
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
    if (method == reader && read_212_block(stream, b.leads, b.initial, b.frames, out) != READ_212_COMPLETE)
        std::abort();
    if (method == per_pair)
        per_pair_read(stream, b.leads, b.initial, b.frames, out);
    if (method == floor_of_machine)
        floor_read(stream, b.leads, b.initial, b.frames, out, bytes);
    std::fclose(stream);
    return out;
}

static const char *const method_names[] = {"reader", "floor", "per-pair", "gateway"};

static std::vector<double> out_cells;          // the matrix the native ways fill, touched before timing
static std::vector<unsigned char> floor_bytes; // where the floor's fread puts the bytes

static uint64_t digest(const double *cells, int64_t count)
{
    uint64_t h = 1469598103934665603ull;
    for (int64_t k = 0; k < count; k++)
        h = (h ^ (uint64_t)(int64_t)cells[k]) * 1099511628211ull;
    return h;
}

static std::string key(Method method, const Block &b)
{
    return std::string(method_names[method]) + "/" + b.data + "/" + std::to_string(b.leads) + "/" +
           std::to_string(b.initial);
}

static std::map<std::string, double> seconds;   // best time per read, by key
static std::map<std::string, uint64_t> digests; // of the cells each way gave, by key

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

static void time_block(benchmark::State &state, Method method, Block b)
{
    const double *cells = read_once(method, b, out_cells.data(), floor_bytes.data()); // warms the cache and the matrix
    for (auto _ : state) {
        cells = read_once(method, b, out_cells.data(), floor_bytes.data());
        benchmark::ClobberMemory();
    }
    digests[key(method, b)] = digest(cells, (int64_t)b.leads * b.frames);
}

NativeRows native_rows()
{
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

    NativeRows native;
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
        native.same = native.same && same;
        r.instructions = instructions_per_sample(b);
        r.peak = "–";
        if (b.data == "ecg" && b.leads == 12)
            native.reader_12_leads = r.reader, native.floor_12_leads = r.floor;
        if (b.leads == 2 || b.leads == 12) {
            bool near_floor = r.reader / r.floor <= 3, past_per_pair = r.reference / r.reader >= 8;
            native.targets_met = native.targets_met && near_floor && past_per_pair;
            r.targets = "≤ 3× floor: " + mark(near_floor) + "; ≥ 8× per-pair: " + mark(past_per_pair);
            if (!past_per_pair)
                r.targets += " (a reader at the floor would be " + fixed(r.reference / r.floor, 1) + "×)";
        }
        if (!same)
            r.targets += " RESULTS DIFFER";
        native.rows.push_back(r);
    }
    return native;
}
