// Loops of calls under a CPU quota: each setting in rounds, one octave-cli for each setting in
// every round, the settings taken in turn and each round starting at another, so that a slow spell
// of the machine falls on all of them.
#include "quota_loops.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "cpu_cgroup.h"
#include "octave_runs.h"
#include "parallel_read.h"
#include "records.h"
#include "table.h"

static const int64_t loop_frames = 8333334; // 12 leads: 100 M samples
static const int loops_per_run = 3, calls_per_loop = 8;

double LoopSetting::median() const
{
    if (per_call.empty())
        return NAN;
    std::vector<double> sorted = per_call;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The best of five timings of 1000 readings of the CPU limit, in seconds a reading.
static double limit_read_seconds()
{
    double best = INFINITY;
    for (int round = 0; round < 5; round++) {
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 1000; k++)
            cgroup_cpu_limit("");
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 1000);
    }
    return best;
}

QuotaLoops quota_loops(int rounds)
{
    QuotaLoops q;
    const OctaveBlock block = {"ECG-like, 12 leads", record("quota-ecg-12-leads.dat", ecg_bytes, 12 * loop_frames), 12,
                               loop_frames, 0};
    CpuCgroup cgroup("leadgrab-bench", 200000, 100000);
    q.no_quota = cgroup.why_not();
    const std::string every = "LEADGRAB_THREADS=" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
    if (q.no_quota.empty())
        q.settings = {{"default, 2-CPU quota", "", true, {}}, {"LEADGRAB_THREADS=2, 2-CPU quota", "LEADGRAB_THREADS=2", true, {}}};
    q.settings.push_back({"default, no quota", "", false, {}});
    q.settings.push_back({every + ", no quota", every, false, {}});
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < q.settings.size(); k++) {
            LoopSetting &s = q.settings[(k + (size_t)round) % q.settings.size()];
            std::string eval = "bench_loops('" + block.path + "', 12, " + std::to_string(loop_frames) + ", " +
                               std::to_string(loops_per_run) + ", " + std::to_string(calls_per_loop) + ", '" +
                               (s.under_quota ? cgroup.procs() : "") + "')";
            std::string text = octave_output(eval, BENCH_OCT_DIR, s.environment);
            std::istringstream lines(text);
            double seconds = 0;
            int read = 0;
            while (lines >> seconds) {
                s.per_call.push_back(seconds);
                read++;
            }
            if (read != loops_per_run)
                std::fprintf(stderr, "octave bench_loops (%s) said: %s\n", s.name.c_str(), text.c_str());
        }
    // In the quota's cgroup, one level below this process's own, where that is made.
    bool joined = q.no_quota.empty() && cgroup.join();
    q.limit_read_seconds = limit_read_seconds();
    if (joined)
        cgroup.leave();
    // The default and the setting it is held against come in pairs: under the quota, then without.
    const LoopSetting *unlimited = &q.settings[q.settings.size() - 2];
    q.quota_ok = q.no_quota.empty() && q.settings[0].median() <= 1.10 * q.settings[1].median();
    q.no_quota_ok = unlimited[0].median() <= 1.10 * unlimited[1].median();
    return q;
}

void print_quota_loops(const QuotaLoops &q, FILE *to)
{
    std::fprintf(to, "| setting | ms a call, median | range | loops |\n|---|---|---|---|\n");
    for (const LoopSetting &s : q.settings) {
        auto [low, high] = std::minmax_element(s.per_call.begin(), s.per_call.end());
        std::fprintf(to, "| %s | %s | %s–%s | %zu |\n", s.name.c_str(), fixed(s.median() * 1e3, 1).c_str(),
                     s.per_call.empty() ? "–" : fixed(*low * 1e3, 1).c_str(),
                     s.per_call.empty() ? "–" : fixed(*high * 1e3, 1).c_str(), s.per_call.size());
    }
    if (!q.no_quota.empty())
        std::fprintf(to, "\nthe 2-CPU quota not measured: %s\n", q.no_quota.c_str());
    std::fprintf(to, "\ntargets: default under the quota ≤ 1.10× LEADGRAB_THREADS=2: %s; default without it ≤ 1.10× "
                     "every processor: %s\nreading the CPU limit: %s µs, at the first call that uses the default "
                     "threads and at the first such call once %d ms have passed\n",
                 q.no_quota.empty() ? (q.quota_ok ? "met" : "NOT MET") : "not measured", q.no_quota_ok ? "met" : "NOT MET",
                 fixed(q.limit_read_seconds * 1e6, 1).c_str(), LEADGRAB_CPU_LIMIT_MILLISECONDS);
}
