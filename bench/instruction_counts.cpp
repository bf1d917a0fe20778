// Instructions per sample, counted by callgrind in the function that does the reading (the
// kernel's share of fread is not counted) on a slice of the file: this program runs itself under
// callgrind with --count. The slice is stored as the whole block would be: streamed past the cache
// when the whole block's matrix is larger than READ_212_STREAMING_BYTES.
#include "instruction_counts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include "leadgrab.h"
#include "records.h"
#include "table.h"

static const int64_t counted_samples = 1200000; // the slice that callgrind counts

static std::string valgrind_path()
{
    return BENCH_VALGRIND[0] != '\0' && file_size(BENCH_VALGRIND) > 0 ? BENCH_VALGRIND : "";
}

static std::string self_path()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, length > 0 ? (size_t)length : 0);
}

static double count(Method method, const Block &b)
{
    std::string out_file = BENCH_DATA_DIR "/callgrind.out";
    int32_t frames = (int32_t)std::min<int64_t>(b.frames, counted_samples / b.leads);
    bool streamed = (double)b.frames * b.leads * sizeof(double) > READ_212_STREAMING_BYTES;
    std::string command = std::string(streamed ? "LEADGRAB_STREAMING_BYTES=0 " : "") + valgrind_path() +
                          " --tool=callgrind --callgrind-out-file=" + out_file +
                          " --toggle-collect=" + method_function(method) + " " + self_path() + " --count " +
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

std::string instructions_per_sample(const Block &b, std::initializer_list<Method> methods)
{
    if (valgrind_path().empty())
        return "–";
    static std::map<std::string, double> counted; // rows that read the same slice the same way count it once
    std::string counts;
    for (Method method : methods) {
        std::string slice = std::to_string((int)method) + " " + b.path + " " + std::to_string(b.leads) + " " +
                            std::to_string(b.initial) + " " + std::to_string(b.frames);
        if (!counted.count(slice))
            counted[slice] = count(method, b);
        counts += (counts.empty() ? "" : " · ") + fixed(counted[slice], 1);
    }
    return counts;
}

int count_once(char **argv)
{
    Block b{"", argv[3], (int16_t)std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    std::vector<double> out((size_t)b.leads * b.frames, 0.0);
    std::vector<unsigned char> bytes((size_t)b.leads * b.frames * 3 / 2 + 3, 0);
    read_once((Method)std::atoi(argv[2]), b, out.data(), bytes.data());
    return 0;
}
