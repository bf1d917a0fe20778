// Loops of back-to-back calls of the native build on 100 M samples under a CPU quota of 2 CPUs
// (a cgroup of cgroup v1's cpu controller made for the run, where it can be), at the default
// threads and at LEADGRAB_THREADS=2, and without the quota at the default and at every processor;
// and what one reading of the CPU limit costs.
#ifndef BENCH_QUOTA_LOOPS_H
#define BENCH_QUOTA_LOOPS_H

#include <cstdio>
#include <string>
#include <vector>

struct LoopSetting {
    std::string name, environment;
    bool under_quota;
    std::vector<double> per_call; // seconds a call took, one for each loop of every round
    double median() const;
};

struct QuotaLoops {
    std::string no_quota;      // why the quota's rows were not measured; empty when they were
    std::vector<LoopSetting> settings;
    double limit_read_seconds; // one reading of the CPU limit, in the quota's cgroup where it is made
    bool quota_ok, no_quota_ok; // the targets
};

QuotaLoops quota_loops(int rounds);

void print_quota_loops(const QuotaLoops &q, FILE *to);

#endif
