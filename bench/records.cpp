// The records make bench reads.
#include "records.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

// Packs two 12-bit samples into three bytes: low byte of the first, both high nibbles with the
// second's on top, low byte of the second. Masking keeps the two's complement bits, so -2 and 291
// (0xFFE, 0x123) become FE 1F 23.
static void put_pair(std::vector<unsigned char> &bytes, int first, int second)
{
    bytes.push_back((unsigned char)(first & 0xFF));
    bytes.push_back((unsigned char)(((first >> 8) & 0x0F) | ((second >> 4) & 0xF0)));
    bytes.push_back((unsigned char)(second & 0xFF));
}

// P, QRS and T waves with per-lead gain and sign, baseline wander and noise; the tallest leads
// clip at both ends of the 12-bit range.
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
    // The fixed seed makes the noise repeat from run to run.
    std::mt19937 rng(212);
    std::normal_distribution<double> noise(0.0, 80.0);
    std::vector<unsigned char> bytes;
    // An odd count loses its last sample: it stays in pending and is never packed, which agrees
    // with samples / 2 * 3 here and in record.
    bytes.reserve((size_t)(samples / 2 * 3));
    int pending = 0;
    for (int64_t s = 0; s < samples; s++) {
        int64_t frame = s / 12;
        int lead = (int)(s % 12);
        // Leads 1, 4, 7 and 10 are inverted. Lead 11 peaks near 2520 and lead 10 near -2400, so
        // both pass the 12-bit limits and are clamped below.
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

std::vector<unsigned char> repeated_bytes(const std::string &source, int64_t samples)
{
    std::ifstream in(source, std::ios::binary);
    std::vector<unsigned char> once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> bytes((size_t)(samples / 2 * 3));
    // The last copy is cut to the space left. An empty source must skip the loop, since at would
    // never advance; the bytes then stay zero.
    for (size_t at = 0; at < bytes.size() && !once.empty(); at += once.size())
        std::memcpy(bytes.data() + at, once.data(), std::min(once.size(), bytes.size() - at));
    return bytes;
}

long long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

std::string record(const std::string &name, const std::function<std::vector<unsigned char>(int64_t)> &make,
                   int64_t samples)
{
    std::string path = BENCH_DATA_DIR "/" + name;
    // Only the size decides whether a record is reused, so after changing a maker without changing
    // its length, delete the old file to have it rewritten.
    if (file_size(path) != samples / 2 * 3) {
        std::fprintf(stderr, "making %s\n", path.c_str());
        std::vector<unsigned char> bytes = make(samples);
        // The stream is a temporary, closed at the end of this statement, so the data is flushed
        // before the file is read back.
        std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }
    // The contents are discarded; the final short read fails the stream and ends the loop.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), (std::streamsize)block.size()))
        ;
    return path;
}
