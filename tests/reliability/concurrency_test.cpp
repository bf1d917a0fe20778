// Eight threads call the function at once, each on a file of its own and all
// on one shared file; every result must be what a lone call gives. Built also
// with ThreadSanitizer. The stand-in keeps its state per thread, so each
// thread is a host of its own, as each of several host sessions would be.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "reference.h"
#include "scratch_dir.h"

namespace {

reference::Bytes random_bytes(size_t n, unsigned seed)
{
    reference::Bytes bytes(n);
    for (unsigned char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = (unsigned char)(seed >> 16);
    }
    return bytes;
}

// Blocks over a file of `size` bytes: several leads, both parities of start,
// some reaching past the end, and a missing file.
std::vector<harness::Subject> calls_on(const std::string &path, const reference::Bytes &file)
{
    std::vector<harness::Subject> list;
    for (int leads : {1, 2, 3, 12})
        for (int initial : {0, 1, 7, 333})
            for (int frames : {1, 2, 500, 4000}) {
                harness::Subject s;
                s.name.text = path;
                s.call.file = file;
                s.call.leads = leads;
                s.call.initial = initial;
                s.call.end = initial + frames - 1;
                list.push_back(s);
            }
    harness::Subject missing;
    missing.name.text = path + ".missing";
    list.push_back(missing);
    return list;
}

TEST(Concurrency, EightThreadsOnOwnAndSharedFiles)
{
    const ScratchDir dir("threads");
    const int threads = 8;
    const reference::Bytes shared = random_bytes(30000, 99);
    const std::string shared_path = dir.write("shared.dat", shared);
    std::vector<reference::Bytes> own;
    std::vector<std::string> own_path;
    for (int t = 0; t < threads; t++) {
        own.push_back(random_bytes(30000 + 7 * t, t + 1));
        own_path.push_back(dir.write("own-" + std::to_string(t) + ".dat", own[t]));
    }

    std::atomic<int> waiting{threads};
    std::vector<std::string> wrong(threads);
    std::vector<long> done(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            std::vector<harness::Subject> list = calls_on(own_path[t], own[t]);
            std::vector<harness::Subject> on_shared = calls_on(shared_path, shared);
            list.insert(list.end(), on_shared.begin(), on_shared.end());
            waiting--;
            while (waiting > 0)
                std::this_thread::yield();
            for (int round = 0; round < 3; round++)
                for (size_t k = 0; k < list.size(); k++) {
                    // Each thread walks the list from its own place, so different calls overlap.
                    const harness::Subject &s = list[(k + (size_t)t * 13) % list.size()];
                    std::string result = harness::check(s, (k + t) % 2 == 0, false);
                    if (!result.empty() && wrong[t].empty())
                        wrong[t] = result;
                    done[t]++;
                }
        });
    for (std::thread &th : pool)
        th.join();
    for (int t = 0; t < threads; t++) {
        EXPECT_EQ(wrong[t], "") << "thread " << t;
        EXPECT_GT(done[t], 0);
    }
}

} // namespace
