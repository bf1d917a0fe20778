// A folder of a test program's own in the system's temporary folder, removed
// with everything in it when the object goes (for a static one: at exit).
#ifndef LEADGRAB_SCRATCH_DIR_H
#define LEADGRAB_SCRATCH_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchDir {
public:
    // A name that no folder has yet: create_directory makes none where one exists.
    explicit ScratchDir(const std::string &name)
    {
        std::random_device random;
        std::filesystem::path temp = temp_folder();
        for (int attempt = 0; path_.empty(); attempt++) {
            std::filesystem::path folder = temp / ("leadgrab-" + name + "-" + std::to_string(random()));
            if (std::filesystem::create_directory(folder))
                path_ = folder.string();
            else if (attempt == 100)
                throw std::runtime_error("cannot make a folder like " + folder.string());
        }
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }

    // Writes a file `name` in the folder holding `bytes`; returns its path.
    std::string write(const std::string &name, const std::vector<unsigned char> &bytes) const
    {
        std::string file = path_ + "/" + name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
        if (!out.flush())
            throw std::runtime_error("cannot write " + file);
        return file;
    }

private:
    // GCC 10's library for MinGW-w64 asks msvcrt about the temporary folder
    // with the trailing backslash that Windows gives it, and msvcrt finds no
    // such folder; the TEMP that Windows sets names it without one.
    static std::filesystem::path temp_folder()
    {
        std::error_code error;
        std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error && std::getenv("TEMP"))
            return std::getenv("TEMP");
        if (error)
            throw std::filesystem::filesystem_error("temp_directory_path", error);
        return temp;
    }

    std::string path_;
};

#endif
