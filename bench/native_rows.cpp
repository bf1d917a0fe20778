// The native rows, all in the page cache and into a matrix already touched. On files of 100
// million samples: read_212_block against the floor of the machine (one fread of the same bytes
// plus writing as many doubles), per-pair reading and the whole call through the stand-in host.
// On record 100 whole, whose matrix fits in the processor's cache, and on 12 million samples of
// 12 leads, whose matrix does not: read_212_block against the floor in chunks (the reader's own
// freads, every cell written once in its order).
#include "native_rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "instruction_counts.h"
#include "records.h"
#include "ways.h"

static const int64_t native_samples = 100000008; // 1, 2, 3 and 12 leads all read whole frames

static const char *const method_names[] = {"reader", "floor", "floor-in-chunks", "per-pair", "gateway"};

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
           std::to_string(b.initial) + "/" + std::to_string(b.frames);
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

// The reader on an odd start against an even one, the two read in turn so that both meet the
// machine in the same state (separate runs of the same work here differ by up to a tenth): the
// best of each over the rounds, per sample.
static double odd_against_even(const Block &even, const Block &odd)
{
    const Block *const blocks[2] = {&even, &odd};
    double best[2] = {INFINITY, INFINITY};
    for (int round = 0; round < 20; round++)
        for (int k = 0; k < 2; k++) {
            auto start = std::chrono::steady_clock::now();
            read_once(reader, *blocks[k], out_cells.data(), floor_bytes.data());
            std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best[k] = std::min(best[k], took.count() / ((double)blocks[k]->leads * blocks[k]->frames));
        }
    return best[1] / best[0];
}

// A row's block and the floor it is set against.
struct NativeBlock {
    Block block;
    Method floor;
};

static const int64_t record_100_frames = 650000; // the whole of MIT-BIH record 100, two leads
static const int32_t twelve_lead_frames = 1000000; // 12 million samples: a matrix of 96 MB

static std::vector<NativeBlock> native_blocks()
{
    std::vector<NativeBlock> blocks;
    for (const char *data : {"ecg", "random"}) {
        std::string path = record(std::string("native-") + data + ".dat",
                                  std::string(data) == "ecg" ? ecg_bytes : random_bytes, native_samples);
        for (int leads : {1, 2, 3, 12})
            for (int initial : {0, 1}) {
                // With an even lead count every frame starts on a pair, so an odd start is the same work.
                if (initial == 1 && leads % 2 == 0)
                    continue;
                blocks.push_back({{data, path, (int16_t)leads, initial, (int32_t)(native_samples / leads - initial)},
                                  floor_of_machine});
            }
    }
    std::string record_100 = LEADGRAB_SHARED_DATA "/mitdb-100.dat";
    if (file_size(record_100) == 3 * record_100_frames)
        blocks.push_back({{"mitdb-100", record_100, 2, 0, (int32_t)record_100_frames}, floor_in_chunks});
    blocks.push_back({{"ecg", blocks[0].block.path, 12, 0, twelve_lead_frames}, floor_in_chunks});
    return blocks;
}

// The cells of a row, as the table names them.
static std::string data_name(const Block &b)
{
    if (b.data == "mitdb-100")
        return "mitdb-100 whole";
    return b.data == "ecg" ? "ECG-like" : "random bytes";
}

NativeRows native_rows()
{
    std::vector<NativeBlock> blocks = native_blocks();
    out_cells.assign((size_t)native_samples, 1.0);
    floor_bytes.assign((size_t)(native_samples / 2 * 3), 1);
    for (const NativeBlock &n : blocks)
        for (Method m : {reader, n.floor, per_pair, gateway})
            benchmark::RegisterBenchmark(key(m, n.block).c_str(), time_block, m, n.block)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(m == per_pair ? 0.1 : 0.5)
                ->Repetitions(m == per_pair ? 1 : n.floor == floor_in_chunks ? 5 : 3);
    Collector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::map<std::string, double> odd_in_turn; // on 3 leads, by data
    for (const NativeBlock &even : blocks)
        for (const NativeBlock &odd : blocks)
            if (even.block.leads == 3 && odd.block.leads == 3 && even.block.data == odd.block.data &&
                even.block.initial == 0 && odd.block.initial == 1)
                odd_in_turn[odd.block.data] = odd_against_even(even.block, odd.block);
    out_cells.clear();
    out_cells.shrink_to_fit();
    floor_bytes.clear();
    floor_bytes.shrink_to_fit();

    NativeRows native;
    std::map<std::string, double> even_3_leads; // the reader's time on 3 leads from an even start, by data
    for (const NativeBlock &n : blocks) {
        const Block &b = n.block;
        Row r;
        int64_t samples = (int64_t)b.leads * b.frames;
        r.side = n.floor == floor_in_chunks ? "native, floor in chunks" : "native";
        r.data = data_name(b);
        r.leads = std::to_string(b.leads);
        r.start = b.initial % 2 == 0 ? "even" : "odd";
        r.samples = fixed((double)samples / 1e6, 1) + " M";
        r.reader = seconds[key(reader, b)] * 1e9 / (double)samples;
        r.floor = seconds[key(n.floor, b)] * 1e9 / (double)samples;
        r.reference = seconds[key(per_pair, b)] * 1e9 / (double)samples;
        r.gateway = seconds[key(gateway, b)] * 1e9 / (double)samples;
        bool same = digests[key(reader, b)] == digests[key(per_pair, b)] &&
                    digests[key(gateway, b)] == digests[key(per_pair, b)];
        native.same = native.same && same;
        r.instructions = instructions_per_sample(b, {reader, n.floor, per_pair});
        r.peak = "–";
        std::vector<std::string> targets;
        auto target = [&](const std::string &name, bool met, const std::string &why) {
            native.targets_met = native.targets_met && met;
            targets.push_back(name + ": " + mark(met) + (why.empty() ? "" : " (" + why + ")"));
        };
        if (r.instructions != "–")
            target("≤ 6 instructions/sample", std::atof(r.instructions.c_str()) <= 6, "");
        if (n.floor == floor_of_machine) {
            if (b.data == "ecg" && b.leads == 12)
                native.reader_12_leads = r.reader, native.floor_12_leads = r.floor;
            if (b.leads == 2 || b.leads == 12) {
                target("≤ 3× floor", r.reader / r.floor <= 3, "");
                bool past_per_pair = r.reference / r.reader >= 8;
                target("≥ 8× per-pair", past_per_pair,
                       past_per_pair ? "" : "a reader at the floor would be " + fixed(r.reference / r.floor, 1) + "×");
            }
            if (b.leads == 3 && b.initial == 0)
                even_3_leads[b.data] = r.reader;
            // Read in turn, the two still differ by a few per cent: "no slower" allows 5%.
            if (b.leads == 3 && b.initial == 1)
                target("odd start no slower than even, read in turn (≤ 1.05×)", odd_in_turn[b.data] <= 1.05,
                       fixed(odd_in_turn[b.data], 2) + "×; in the separate runs of these rows " +
                           fixed(r.reader / even_3_leads[b.data], 2) + "×");
        } else {
            double limit = b.leads == 12 ? 1.25 : 1.5;
            target("≤ " + fixed(limit, 2) + "× floor in chunks", r.reader / r.floor <= limit,
                   b.leads == 12 ? "matrix of 96 MB, past the cache" : "matrix of 10 MB, in the cache");
        }
        for (const std::string &t : targets)
            r.targets += (r.targets.empty() ? "" : "; ") + t;
        if (!same)
            r.targets += " RESULTS DIFFER";
        native.rows.push_back(r);
    }
    return native;
}
