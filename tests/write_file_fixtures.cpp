// write_file_fixtures FOLDER: writes the files of file_fixtures.h into
// FOLDER, made afresh, under their names as bytes. The sparse file is left
// out, and the tests that read it skip, where the file system would store
// all of it.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_fixtures.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_file_fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto write_file_a = [&](const std::string &name) {
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(file_fixtures::file_a.data()), (std::streamsize)file_fixtures::file_a.size());
        return bool(out.flush());
    };
    for (const char *name : file_fixtures::utf8_names)
        if (!write_file_a(name))
            return 1;
    for (const char *name : file_fixtures::other_names)
        if (!write_file_a(name))
            return 1;

    const std::string large = folder + "/" + file_fixtures::large_name;
    std::ofstream(large, std::ios::binary).close();
    std::filesystem::resize_file(large, (uintmax_t)file_fixtures::large_size);
    std::fstream out(large, std::ios::in | std::ios::out | std::ios::binary);
    for (const file_fixtures::Pair &pair : file_fixtures::large_pairs) {
        out.seekp((std::streamoff)(3 * pair.index));
        out.write(reinterpret_cast<const char *>(pair.bytes), 3);
    }
    out.close();
    struct stat info;
    if (!out || stat(large.c_str(), &info) != 0)
        return 1;
    if ((int64_t)info.st_blocks * 512 > (int64_t(1) << 26)) {
        std::filesystem::remove(large);
        std::printf("%s left out: this file system stores a sparse file whole\n", large.c_str());
    }
    return 0;
}
