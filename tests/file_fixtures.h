// Files that write_file_fixtures writes on this system, for the suites here
// and for the same suites built for another system (64-bit Windows, under
// Wine) to open and read as this system named and stored them: File A under
// names outside ASCII and under names that are not UTF-8, and a sparse file
// past 4 GiB holding known pairs around bytes 2^31 and 2^32 and at its end.
// The tests find the folder in the environment, LEADGRAB_FILE_FIXTURES.
#ifndef LEADGRAB_FILE_FIXTURES_H
#define LEADGRAB_FILE_FIXTURES_H

#include <cstdint>
#include <vector>

namespace file_fixtures {

// One lead: 10, -20, 30, -40, 50, -60, 70, -80.
inline const std::vector<unsigned char> file_a = {0x0A, 0xF0, 0xEC, 0x1E, 0xF0, 0xD8,
                                                  0x32, 0xF0, 0xC4, 0x46, 0xF0, 0xB0};
inline const std::vector<double> file_a_samples = {10, -20, 30, -40, 50, -60, 70, -80};

// Names in UTF-8, each holding File A: Latin, Cyrillic (a folder and a file),
// Chinese, a character beyond the first 65,536 (two units in UTF-16), and
// the replacement character, which a name that is not UTF-8 must not become.
inline const char *const utf8_names[] = {u8"Müller.dat", u8"Пациент/запись.dat", u8"心电图.dat",
                                         u8"\U0001D11E record.dat", u8"\uFFFD.dat"};
// Names that are not UTF-8, each holding File A: a byte that begins no
// character, and a character cut short.
inline const char *const other_names[] = {"\xFF.dat", "M\xC3.dat"};

// The sparse file: zeros but for these pairs, pair p at byte 3p.
struct Pair {
    int64_t index;
    unsigned char bytes[3];
};
inline const char large_name[] = "large.dat";
inline const Pair large_pairs[] = {
    {715827882, {0x64, 0xF0, 0x9C}},  // bytes 2^31 - 2 to 2^31: 100, -100
    {715827883, {0xFF, 0x87, 0x00}},  // from byte 2^31 + 1: 2047, -2048
    {1431655765, {0x12, 0x34, 0x56}}, // bytes 2^32 - 1 to 2^32 + 1: 1042, 854
    {1431655766, {0x01, 0x80, 0x02}}, // from byte 2^32 + 2: 1, -2046
    // File A as the last four pairs: the file is 4,500,000,012 bytes.
    {1500000000, {0x0A, 0xF0, 0xEC}},
    {1500000001, {0x1E, 0xF0, 0xD8}},
    {1500000002, {0x32, 0xF0, 0xC4}},
    {1500000003, {0x46, 0xF0, 0xB0}},
};
inline const int64_t large_size = 3 * (int64_t(1500000003) + 1);

} // namespace file_fixtures

#endif
