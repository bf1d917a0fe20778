// The native build's parallel reading: the same cells and the same answer as
// one reader for every cut of a file, lead count, start and thread count, so
// that ranges begin on either sample of a pair, hold one frame or several,
// and the file ends inside any of them; the thread count that the
// environment, the size of a block and the CPU limit of cgroups give (the
// limit read from fake trees of cgroups, and in a real one where one can be
// made), and the height of a slab.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "leadgrab.h"
#include "parallel_read.h"
#include "scratch_dir.h"
#if defined(__linux__)
#include "cpu_cgroup.h"
#endif
#include "thread_faults.h"
#include "thread_settings.h"

namespace {

struct Result {
    int status;
    std::vector<double> cells;
};

Result read_with(const std::string &path, int threads, int16_t leads, int32_t initial, int32_t frames)
{
    Result r{-1, std::vector<double>((size_t)leads * frames, -9999)};
    FILE *stream = std::fopen(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr)
        return r;
    r.status = threads == 0 ? read_212_block(stream, leads, initial, frames, r.cells.data())
                            : read_212_parallel(stream, path.c_str(), leads, initial, frames, r.cells.data(), threads);
    std::fclose(stream);
    return r;
}

// The same status, and the same cells where the block was whole in the file.
bool same_answer(const Result &split, const Result &alone)
{
    return split.status == alone.status && (alone.status != READ_212_COMPLETE || split.cells == alone.cells);
}

// One test for each lead count, so that a slow system (threads under Wine) can run them side by side.
class EveryCutOfAFile : public ::testing::TestWithParam<int16_t> {};

TEST_P(EveryCutOfAFile, AsOneReaderReadsIt)
{
    const int16_t leads = GetParam();
    const ScratchDir dir("parallel-" + std::to_string(leads));
    std::vector<unsigned char> whole(40);
    for (size_t k = 0; k < whole.size(); k++)
        whole[k] = (unsigned char)(37 * k + 11);
    long calls = 0, differ = 0;
    std::string first_difference;
    for (size_t cut = 0; cut <= whole.size(); cut++) {
        std::vector<unsigned char> bytes(whole.begin(), whole.begin() + (long)cut);
        const std::string path = dir.write("cut-" + std::to_string(cut) + ".dat", bytes);
        for (int32_t initial : {0, 1, 2, 3})
            for (int32_t frames : {1, 2, 3, 4, 7, 9}) {
                const Result alone = read_with(path, 0, leads, initial, frames);
                for (int threads = 1; threads <= 7; threads++) {
                    calls++;
                    const Result split = read_with(path, threads, leads, initial, frames);
                    if (!same_answer(split, alone) && differ++ == 0)
                        first_difference = std::to_string(cut) + " bytes, " + std::to_string(frames) +
                                           " frames from " + std::to_string(initial) + ", " +
                                           std::to_string(threads) + " threads";
                }
            }
    }
    EXPECT_EQ(differ, 0) << "of " << calls << " calls; first: " << first_difference;
}

INSTANTIATE_TEST_SUITE_P(ParallelRead, EveryCutOfAFile, ::testing::Values(1, 2, 3, 5),
                         [](const auto &info) { return std::to_string(info.param) + "_leads"; });

// Blocks read in slabs of a few frames against one reader: a last slab of one frame, exactly k
// slabs and one frame short of them, the smallest block cut into slabs (two) and the largest cut
// into ranges (one frame less), from odd and even starts, for odd and even lead counts, with more
// threads than slabs, and on a file that ends inside the block.
TEST(ParallelRead, SlabsAboutTheEndOfTheBlock)
{
    const ScratchDir dir("parallel-slabs");
    std::vector<unsigned char> bytes(600);
    for (size_t k = 0; k < bytes.size(); k++)
        bytes[k] = (unsigned char)(53 * k + 7 + k / 11);
    const std::string whole = dir.write("whole.dat", bytes);
    const std::string cut = dir.write("cut.dat", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 67));
    long calls = 0, differ = 0;
    std::string first_difference;
    for (int32_t slab : {1, 2, 3, 5}) {
        SlabFrames setting(std::to_string(slab));
        for (const std::string &path : {whole, cut})
            for (int16_t leads : {1, 2, 3, 12})
                for (int32_t initial : {0, 1, 3})
                    for (int32_t frames : {2 * slab - 1, 2 * slab, 2 * slab + 1, 3 * slab - 1, 3 * slab,
                                           3 * slab + 1, 7 * slab + 1}) {
                        const Result alone = read_with(path, 0, leads, initial, frames);
                        for (int threads : {2, 7}) {
                            calls++;
                            const Result split = read_with(path, threads, leads, initial, frames);
                            if (!same_answer(split, alone) && differ++ == 0)
                                first_difference = std::to_string(frames) + " frames of " + std::to_string(leads) +
                                                   " leads from " + std::to_string(initial) + " in " + path +
                                                   ", slabs of " + std::to_string(slab) + ", " +
                                                   std::to_string(threads) + " threads";
                        }
                    }
    }
    EXPECT_EQ(differ, 0) << "of " << calls << " calls; first: " << first_difference;
}

#if defined(__linux__)
// One lead read by 64 threads in ranges (slabs as high as the block), of the fewest frames for
// which 63 x frames, from which the first frame of the last range is worked out (63 x frames / 64),
// passes 2^31 - 1: 34 M frames, 19 hours at 500 Hz. The ranges' bounds must be worked out in 64 bits. The file holds nothing but zeros,
// in a hole, up to its last pairs; the matrix is a mapping (273 MB) of which only the pages
// written are backed.
TEST(ParallelRead, RangesOfABlockWhoseFramesTimesTheThreadsPassTwoToTheThirtyOne)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer, whose shadow of the matrix would take over 1 GB";
#endif
    const int threads = LEADGRAB_MAX_THREADS;
    const int32_t frames = INT32_MAX / (threads - 1) + 1;
    const size_t bytes_of_matrix = (size_t)frames * sizeof(double);
    void *mapping = mmap(nullptr, bytes_of_matrix, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        GTEST_SKIP() << "no room for a sparse mapping of " << bytes_of_matrix << " bytes";
    double *matrix = static_cast<double *>(mapping);

    const int64_t pairs = frames / 2 + 1;
    const int32_t tail_pairs = 1000;
    std::vector<unsigned char> tail(3 * tail_pairs);
    for (size_t k = 0; k < tail.size(); k++)
        tail[k] = (unsigned char)(k * 37 + 1);
    const ScratchDir dir("parallel-long");
    const std::string path = dir.write("hole.dat", {});
    ASSERT_EQ(truncate(path.c_str(), 3 * (pairs - tail_pairs)), 0);
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char *>(tail.data()), (std::streamsize)tail.size());
    // The frames of the tail, which the last range reads, as one reader reads them alone.
    const int32_t last = 2 * tail_pairs;
    const Result alone = read_with(path, 0, 1, frames - last, last);
    ASSERT_EQ(alone.status, READ_212_COMPLETE);

    SlabFrames in_ranges(std::to_string(frames));
    FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_212_parallel(stream, path.c_str(), 1, 0, frames, matrix, threads), READ_212_COMPLETE);
    std::fclose(stream);
    EXPECT_EQ(std::vector<double>(matrix + frames - last, matrix + frames), alone.cells);
    munmap(mapping, bytes_of_matrix);
}
#endif

TEST(ParallelRead, BeforeTheFileAndBlocksOfNoCells)
{
    const ScratchDir dir("parallel-edges");
    const std::string path = dir.write("pairs.dat", std::vector<unsigned char>(30, 0x11));
    // The first range starts before the file, the later ones inside it.
    EXPECT_EQ(read_with(path, 4, 2, -2, 8).status, READ_212_OUTSIDE);
    // No cells: complete wherever they start, nothing stored.
    std::vector<double> out(4, -9999);
    FILE *stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(read_212_parallel(stream, path.c_str(), 2, 1000, 0, out.data(), 4), READ_212_COMPLETE);
    EXPECT_EQ(read_212_parallel(stream, path.c_str(), 0, 0, 4, out.data(), 4), READ_212_COMPLETE);
    EXPECT_EQ(read_212_parallel(stream, path.c_str(), -3, 0, 4, out.data(), 4), READ_212_COMPLETE);
    std::fclose(stream);
    EXPECT_EQ(out, std::vector<double>(4, -9999));
}

// Windows has neither named pipes in its file system nor fork.
#if !defined(_WIN32)
TEST(ParallelRead, ANonRegularFileIsReadByTheCallingThreadAlone)
{
    // A second open of a pipe that has no writer would wait for one for ever (the alarm ends the
    // test then); read alone, the pipe cannot be put on its first sample.
    const ScratchDir dir("parallel-pipe");
    const std::string path = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE *stream = fdopen(reader, "rb");
    ASSERT_NE(stream, nullptr);
    std::vector<double> out(4);
    alarm(20);
    EXPECT_EQ(read_212_parallel(stream, path.c_str(), 1, 0, 4, out.data(), 4), READ_212_OUTSIDE);
    alarm(0);
    std::fclose(stream);
}
#endif

TEST(ReadingThreads, FromTheSettingsAndTheSizeOfTheBlock)
{
    const int default_threads = [] {
        ThreadSettings unset(std::nullopt, std::nullopt);
        return reading_threads(int64_t(1) << 40);
    }();
    EXPECT_GE(default_threads, 1);
    EXPECT_LE(default_threads, LEADGRAB_DEFAULT_MAX_THREADS);

    const int64_t per = LEADGRAB_DEFAULT_MIN_CELLS_PER_THREAD;
    struct Row {
        std::optional<std::string> threads, min_cells;
        int64_t cells;
        int expected; // 0: the default
    } rows[] = {
        {"3", "1", 100, 3},
        {"1", "1", 100, 1},
        // Counts that the default gives only on a machine of that many processors, so that a
        // setting misread as unset shows.
        {"9", "1", 100, 9},    // the highest digit
        {"09", "1", 100, 9},   // a leading 0 is a digit like any other
        {"010", "1", 100, 10}, // in base 10, not 8
        {"0x10", std::nullopt, int64_t(1) << 40, 0}, // not a number in base 10 (16 in base 16)
        {"7", "1", 2, 2},     // no more threads than cells
        {"7", "1", 0, 1},
        {"64", "1", 1000, 64},
        {"65", "1", 1000, 64},
        {"100000000000000000000", "1", 1000, 64}, // beyond a long
        {"0", std::nullopt, int64_t(1) << 40, 0},
        {"-2", std::nullopt, int64_t(1) << 40, 0},
        {"3x", std::nullopt, int64_t(1) << 40, 0},
        {" 3", std::nullopt, int64_t(1) << 40, 0},
        {"+3", std::nullopt, int64_t(1) << 40, 0},
        {"", std::nullopt, int64_t(1) << 40, 0},
        {"2.5", std::nullopt, int64_t(1) << 40, 0},
        // The default threshold: each thread gets at least that many cells.
        {"4", std::nullopt, 4 * per, 4},
        {"4", std::nullopt, 4 * per - 1, 3},
        {"4", std::nullopt, 2 * per, 2},
        {"4", std::nullopt, 2 * per - 1, 1},
        {"4", "x", 2 * per - 1, 1},
        {"4", "0", 2 * per - 1, 1},
        {"4", "10", 39, 3},
        {"4", "10", 40, 4},
        {"4", "010", 39, 3}, // 10 cells each, not 8
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.threads.value_or("unset") + " threads, " + row.min_cells.value_or("unset") +
                     " cells each at least, " + std::to_string(row.cells) + " cells");
        ThreadSettings settings(row.threads, row.min_cells);
        int expected = row.expected;
        if (expected == 0) {
            expected = default_threads;
            if (row.min_cells == std::nullopt && row.cells / per < expected)
                expected = row.cells / per > 1 ? (int)(row.cells / per) : 1;
        }
        EXPECT_EQ(reading_threads(row.cells), expected);
    }
}

#if defined(__linux__)
// No more than the CPU limit of the cgroups this process runs in, where they set one.
int within_cgroup_limit(int threads)
{
    const int limit = cgroup_cpu_limit("");
    return limit > 0 && limit < threads ? limit : threads;
}

TEST(ReadingThreads, ByDefaultTheProcessorsItMayRunOnUpToTheCap)
{
    ThreadSettings unset(std::nullopt, std::nullopt);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    const size_t cap = LEADGRAB_DEFAULT_MAX_THREADS;
    for (size_t count : {(size_t)1, (size_t)2, (size_t)3, (size_t)9, cap, cap + 1}) {
        if (count > cpus.size())
            continue;
        int threads = 0;
        // On a thread of its own, so that only that thread is held to `count` processors.
        std::thread held([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t k = 0; k < count; k++)
                CPU_SET(cpus[k], &some);
            if (sched_setaffinity(0, sizeof some, &some) == 0)
                threads = reading_threads(int64_t(1) << 40);
        });
        held.join();
        EXPECT_EQ(threads, within_cgroup_limit((int)std::min(count, cap))) << count << " processors";
    }
}

// The cap of the default on any machine: sched_getaffinity made to report one processor fewer than
// the cap, as many, one more and as many as LEADGRAB_MAX_THREADS.
TEST(ReadingThreads, ByDefaultNoMoreThanSixteen)
{
    ThreadSettings unset(std::nullopt, std::nullopt);
    struct Row {
        int processors, threads;
    } rows[] = {{15, 15}, {16, 16}, {17, 16}, {64, 16}};
    for (const Row &row : rows) {
        thread_faults::report_processors(row.processors);
        EXPECT_EQ(reading_threads(int64_t(1) << 40), within_cgroup_limit(row.threads)) << row.processors << " processors";
    }
    thread_faults::report_processors(0);
}

// The CPU limits of fake trees of cgroups: /proc/self/cgroup, /proc/self/mountinfo and the folders
// of the mounts it names, written beneath a scratch folder.
struct CgroupTree {
    const char *name;
    std::string cgroups, mounts;
    std::vector<std::pair<std::string, std::string>> files; // path beneath the tree, text; text "/": a folder
    int limit;
};

const std::string hybrid = "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                           "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
                           "38 36 0:34 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
                           "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const std::string unified = "30 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
                            "rw,nsdelegate,memory_recursiveprot\n";
const std::string job = "0::/batch.slice/job.scope\n";
const std::string job_folder = "/sys/fs/cgroup/batch.slice/job.scope";
const std::string v1_job = "4:cpu,cpuacct:/batch/job\n3:cpuset:/\n0::/\n";
const std::string v1_folder = "/sys/fs/cgroup/cpu,cpuacct/batch/job";

const CgroupTree cgroup_trees[] = {
    {"v2, 2 CPUs", job, unified, {{job_folder + "/cpu.max", "200000 100000\n"}}, 2},
    {"v2, max", job, unified, {{job_folder + "/cpu.max", "max 100000\n"}}, 0},
    {"v2, half a CPU", job, unified, {{job_folder + "/cpu.max", "50000 100000\n"}}, 1},
    {"v2, one CPU", job, unified, {{job_folder + "/cpu.max", "100000 100000\n"}}, 1},
    {"v2, 1.5 CPUs", job, unified, {{job_folder + "/cpu.max", "150000 100000\n"}}, 2},
    {"v2, a period of 50 ms", job, unified, {{job_folder + "/cpu.max", "100001 50000\n"}}, 3},
    {"v2, the parent's limit below the leaf's",
     job,
     unified,
     {{job_folder + "/cpu.max", "400000 100000\n"}, {"/sys/fs/cgroup/batch.slice/cpu.max", "300000 100000\n"}},
     3},
    {"v2, the leaf's limit below its parent's",
     job,
     unified,
     {{job_folder + "/cpu.max", "200000 100000\n"}, {"/sys/fs/cgroup/batch.slice/cpu.max", "300000 100000\n"}},
     2},
    {"v2, a limit two levels up and none between",
     job,
     unified,
     {{job_folder + "/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/cpu.max", "500000 100000\n"}},
     5},
    {"v2, a container's own cgroup as the root of its namespace",
     "0::/\n",
     unified,
     {{"/sys/fs/cgroup/cpu.max", "300000 100000\n"}},
     3},
    {"v2, the cgroup above the namespace's root",
     "0::/../..\n",
     unified,
     {{"/sys/fs/cgroup/cpu.max", "300000 100000\n"}},
     0},
    {"v2, a folder whose name begins with two dots",
     "0::/..job\n",
     unified,
     {{"/sys/fs/cgroup/..job/cpu.max", "300000 100000\n"}},
     3},
    {"v2, no cpu.max (the controller not enabled)", job, unified, {{job_folder + "/cgroup.procs", ""}}, 0},
    {"v2, cpu.max a folder (cannot be read)", job, unified, {{job_folder + "/cpu.max", "/"}}, 0},
    {"v2, cpu.max empty", job, unified, {{job_folder + "/cpu.max", ""}}, 0},
    {"v2, no period", job, unified, {{job_folder + "/cpu.max", "200000\n"}}, 0},
    {"v2, no period nor line's end", job, unified, {{job_folder + "/cpu.max", "200000"}}, 0},
    {"v2, a period of 0", job, unified, {{job_folder + "/cpu.max", "200000 0\n"}}, 0},
    {"v2, no cgroup2 mount", job, hybrid.substr(0, hybrid.find("46 ")), {{job_folder + "/cpu.max", "200000 100000\n"}}, 0},
    {"v2, no mountinfo", job, "", {{job_folder + "/cpu.max", "200000 100000\n"}}, 0},
    {"v2, no /proc/self/cgroup", "", unified, {{job_folder + "/cpu.max", "200000 100000\n"}}, 0},
    {"v2, after a mount with options longer than a page",
     job,
     "20 1 0:20 / / rw - overlay overlay rw,lowerdir=" + std::string(6000, 'l') + "\n" + unified,
     {{job_folder + "/cpu.max", "200000 100000\n"}},
     2},
    {"v1, 3 CPUs", v1_job, hybrid, {{v1_folder + "/cpu.cfs_quota_us", "300000\n"}, {v1_folder + "/cpu.cfs_period_us", "100000\n"}}, 3},
    {"v1, -1", v1_job, hybrid, {{v1_folder + "/cpu.cfs_quota_us", "-1\n"}, {v1_folder + "/cpu.cfs_period_us", "100000\n"}}, 0},
    {"v1, half a CPU", v1_job, hybrid, {{v1_folder + "/cpu.cfs_quota_us", "50000\n"}, {v1_folder + "/cpu.cfs_period_us", "100000\n"}}, 1},
    {"v1, 1.5 CPUs", v1_job, hybrid, {{v1_folder + "/cpu.cfs_quota_us", "150000\n"}, {v1_folder + "/cpu.cfs_period_us", "100000\n"}}, 2},
    {"v1, no period", v1_job, hybrid, {{v1_folder + "/cpu.cfs_quota_us", "150000\n"}}, 0},
    {"v1, the parent's limit below the leaf's",
     v1_job,
     hybrid,
     {{v1_folder + "/cpu.cfs_quota_us", "-1\n"},
      {v1_folder + "/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_quota_us", "400000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_period_us", "100000\n"}},
     4},
    // cpuset is another controller: its quota files, were there any, set no limit.
    {"v1, cpuset alone",
     "3:cpuset:/batch/job\n",
     "38 36 0:34 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n",
     {{"/sys/fs/cgroup/cpuset/batch/job/cpu.cfs_quota_us", "100000\n"},
      {"/sys/fs/cgroup/cpuset/batch/job/cpu.cfs_period_us", "100000\n"}},
     0},
    // A container's cgroups mounted from its own folder of the hierarchy, without a cgroup namespace.
    {"v1, mounted from the container's folder",
     "4:cpu,cpuacct:/docker/c1\n",
     "37 36 0:33 /docker/c1 /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n",
     {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"}, {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
     2},
    // Not within it: no limit, not that of the folder that the name's last letter would add to the mount's.
    {"v1, a cgroup beside the mounted folder",
     "4:cpu,cpuacct:/docker/c10\n",
     "37 36 0:33 /docker/c1 /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n",
     {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"},
      {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu0/cpu.cfs_quota_us", "200000\n"},
      {"/sys/fs/cgroup/cpu0/cpu.cfs_period_us", "100000\n"}},
     0},
    {"v1, mounted twice, the cgroup within the second mount alone",
     v1_job,
     "30 20 0:33 /other /other rw - cgroup cgroup rw,cpu,cpuacct\n" + hybrid,
     {{v1_folder + "/cpu.cfs_quota_us", "300000\n"}, {v1_folder + "/cpu.cfs_period_us", "100000\n"}},
     3},
    {"v1 and v2 both, the smaller",
     "4:cpu,cpuacct:/batch/job\n0::/batch.slice/job.scope\n",
     hybrid,
     {{v1_folder + "/cpu.cfs_quota_us", "300000\n"},
      {v1_folder + "/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/unified/batch.slice/job.scope/cpu.max", "200000 100000\n"}},
     2},
};

TEST(CgroupCpuLimit, OfFakeTrees)
{
    for (const CgroupTree &tree : cgroup_trees) {
        SCOPED_TRACE(tree.name);
        const ScratchDir dir("cgroups");
        auto write = [&](const std::string &path, const std::string &text) {
            std::filesystem::create_directories(std::filesystem::path(dir.path() + path).parent_path());
            if (text == "/")
                std::filesystem::create_directory(dir.path() + path);
            else
                dir.write(path.substr(1), std::vector<unsigned char>(text.begin(), text.end()));
        };
        if (!tree.cgroups.empty())
            write("/proc/self/cgroup", tree.cgroups);
        if (!tree.mounts.empty())
            write("/proc/self/mountinfo", tree.mounts);
        for (const auto &file : tree.files)
            write(file.first, file.second);
        EXPECT_EQ(cgroup_cpu_limit(dir.path().c_str()), tree.limit);
    }
}

// In a cgroup of 1.5 CPUs that this test makes for this process: 2 threads by default, where the
// processors allow more, and as many as LEADGRAB_THREADS says; back to the threads of before once
// it has left.
TEST(ReadingThreads, ByDefaultNoMoreThanTheCgroupsCpuLimit)
{
    CpuCgroup cgroup("leadgrab-test", 150000, 100000);
    if (!cgroup.why_not().empty())
        GTEST_SKIP() << cgroup.why_not();
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    ThreadSettings unset(std::nullopt, std::nullopt);
    const int before = reading_threads(int64_t(1) << 40);
    ASSERT_TRUE(cgroup.join()) << "cannot join " << cgroup.procs();
    // The limit read before is read again once that long has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(LEADGRAB_CPU_LIMIT_MILLISECONDS + 10));
    const int by_default = reading_threads(int64_t(1) << 40);
    put_setting("LEADGRAB_THREADS", "5");
    const int told = reading_threads(int64_t(1) << 40);
    put_setting("LEADGRAB_THREADS", std::nullopt);
    ASSERT_TRUE(cgroup.leave());
    std::this_thread::sleep_for(std::chrono::milliseconds(LEADGRAB_CPU_LIMIT_MILLISECONDS + 10));
    EXPECT_EQ(by_default, std::min(processors, 2));
    EXPECT_EQ(told, 5);
    EXPECT_EQ(reading_threads(int64_t(1) << 40), before);
}
#else
// Here no process is forked from the one that loaded leadgrab, so the default is never 1 for that.
TEST(ReadingThreads, ByDefaultTheProcessorsUpToTheCap)
{
    ThreadSettings unset(std::nullopt, std::nullopt);
    const int processors = (int)std::thread::hardware_concurrency();
    if (processors < 2)
        GTEST_SKIP() << "one processor: the default is 1 for that alone";
    EXPECT_EQ(reading_threads(int64_t(1) << 40), std::min(processors, LEADGRAB_DEFAULT_MAX_THREADS));
}
#endif

// Up to 2^31 - 1 exactly, the benchmark's height for reading in ranges; past it the default (2^32
// cut to 32 bits would be a slab of no frames, and a division by zero).
TEST(ReadingSlabFrames, FromTheSettingUpToTwoToTheThirtyOneLessOne)
{
    const int32_t unset = LEADGRAB_DEFAULT_SLAB_FRAMES;
    struct Row {
        std::optional<std::string> setting;
        int32_t frames;
    } rows[] = {
        {std::nullopt, unset},
        {"1", 1},
        {"300", 300},
        {"2147483647", 2147483647},
        {"2147483648", unset},
        {"4294967296", unset},
        {"4294967297", unset},
        {"100000000000000000000", unset}, // beyond 64 bits
        {"0", unset},
        {"-300", unset},
        {"300x", unset},
    };
    for (const Row &row : rows) {
        SlabFrames setting(row.setting);
        EXPECT_EQ(reading_slab_frames(), row.frames) << row.setting.value_or("unset");
    }
}

#if !defined(_WIN32)
// The thread count in a child forked from this process (a worker of a parallel pool), as its exit status.
int threads_in_forked_child(std::optional<std::string> threads)
{
    ThreadSettings settings(threads, std::nullopt);
    pid_t child = fork();
    if (child == 0)
        _exit(reading_threads(int64_t(1) << 40));
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReadingThreads, AForkedChildReadsAloneUnlessTold)
{
    EXPECT_EQ(threads_in_forked_child(std::nullopt), 1);
    EXPECT_EQ(threads_in_forked_child("3"), 3);
}
#endif

#if defined(__linux__)
// Whether the mapping that holds `address` is advised to take 2 MB pages ("hg" among its VmFlags).
bool advised_huge_pages(const void *address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2 && line.find(':') > line.find(' '))
            inside = (uintptr_t)address >= begin && (uintptr_t)address < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

TEST(HugePages, AdvisedForABlockOfTwoHugePagesOrMore)
{
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    const int64_t two_huge_pages = 2 * 2 * 1024 * 1024 / sizeof(double);
    // Whether `advise` on the `cells` doubles of a new mapping advises them, at either end.
    auto expect_advised = [](int64_t cells, bool expected, auto advise) {
        const size_t bytes = (size_t)cells * sizeof(double);
        void *mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapping, MAP_FAILED);
        double *out = static_cast<double *>(mapping);
        advise(out);
        EXPECT_EQ(advised_huge_pages(out), expected);
        EXPECT_EQ(advised_huge_pages(out + cells - 1), expected);
        munmap(mapping, bytes);
    };
    for (int64_t cells : {two_huge_pages - 1, two_huge_pages, 3 * two_huge_pages}) {
        SCOPED_TRACE(std::to_string(cells) + " cells");
        expect_advised(cells, cells >= two_huge_pages, [&](double *out) { advise_huge_pages(out, cells); });
    }

    // The native build's read of a new matrix advises it for the cells of all its leads, before it
    // reads: here blocks past the end of a file of one pair.
    const ScratchDir dir("huge-pages");
    const std::string path = dir.write("pair.dat", {0x11, 0x22, 0x33});
    struct Block {
        int16_t leads;
        int32_t frames;
    };
    const int32_t frames = (int32_t)two_huge_pages;
    for (const Block &b : {Block{1, frames}, Block{2, frames / 2}, Block{2, frames / 2 - 1}}) {
        const int64_t cells = (int64_t)b.leads * b.frames;
        SCOPED_TRACE(std::to_string(b.frames) + " frames of " + std::to_string(b.leads) + " leads");
        expect_advised(cells, cells >= two_huge_pages, [&](double *out) {
            FILE *stream = std::fopen(path.c_str(), "rb");
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(read_212_new_matrix(stream, path.c_str(), b.leads, 0, b.frames, out), READ_212_OUTSIDE);
            std::fclose(stream);
        });
    }
}
#endif

} // namespace
