// Measurements in Octave, each in an octave-cli process of its own.
#include "octave_runs.h"

#include <cstdio>

// An octave-cli that evaluates `eval` with the floors and the scripts on its path, and one build of
// leadgrab when `leadgrab_dir` names its folder, so that a process never sees both.
static std::string octave_command(const std::string &eval, const std::string &leadgrab_dir,
                                  const std::string &environment = "")
{
    std::string path = " --path " BENCH_FLOOR_DIR " --path " BENCH_SCRIPTS;
    if (!leadgrab_dir.empty())
        path += " --path " + leadgrab_dir;
    return (environment.empty() ? "" : environment + " ") + BENCH_OCTAVE_CLI +
           " --no-gui --norc --quiet --no-history" + path + " --eval \"" + eval + "\" 2>&1";
}

static std::string run_capture(const std::string &command)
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

// The file, the lead count and the frames of `b`, as the Octave scripts take them.
static std::string octave_arguments(const OctaveBlock &b)
{
    return "'" + b.path + "', " + std::to_string(b.leads) + ", " + std::to_string(b.frames);
}

std::string octave_output(const std::string &eval, const std::string &leadgrab_dir, const std::string &environment)
{
    return run_capture(octave_command(eval, leadgrab_dir, environment));
}

OctaveRun octave_run(const std::string &what, const std::string &leadgrab_dir, const OctaveBlock &b, int reps,
                     const std::string &environment)
{
    std::string call = "bench_one('" + what + "', " + octave_arguments(b) + ", " + std::to_string(reps) + ")";
    std::string text = run_capture(octave_command(call, leadgrab_dir, environment));
    OctaveRun r;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &r.seconds, &r.base_bytes, &r.peak_bytes, &r.huge_bytes,
                    &r.threads) != 5)
        std::fprintf(stderr, "octave %s on %s said: %s\n", what.c_str(), b.path.c_str(), text.c_str());
    return r;
}

void keep_fastest(OctaveRun &kept, const OctaveRun &run)
{
    if (std::isnan(kept.seconds) || run.seconds < kept.seconds)
        kept = run;
}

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

double peak_per_result(const OctaveRun &run, const OctaveBlock &b)
{
    return (run.peak_bytes - run.base_bytes) / (8.0 * b.leads * (double)b.frames);
}
