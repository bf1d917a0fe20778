// The native build's settings in the environment, for the life of an object
// (std::nullopt: unset), unset again afterwards: the two thread settings, the
// height of a slab, and the size past which the reader streams its stores.
#ifndef LEADGRAB_THREAD_SETTINGS_H
#define LEADGRAB_THREAD_SETTINGS_H

#include <stdlib.h>

#include <optional>
#include <string>

inline void put_setting(const char *name, const std::optional<std::string> &value)
{
#if defined(_WIN32)
    _putenv_s(name, value ? value->c_str() : ""); // an empty value removes the variable
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
class StreamingBytes {
public:
    explicit StreamingBytes(std::optional<std::string> bytes) { put_setting("LEADGRAB_STREAMING_BYTES", bytes); }
    ~StreamingBytes() { put_setting("LEADGRAB_STREAMING_BYTES", std::nullopt); }
};

#endif
}

class ThreadSettings {
public:
    ThreadSettings(std::optional<std::string> threads, std::optional<std::string> min_cells)
    {
        put_setting("LEADGRAB_THREADS", threads);
        put_setting("LEADGRAB_MIN_CELLS_PER_THREAD", min_cells);
    }
    ~ThreadSettings()
    {
        put_setting("LEADGRAB_THREADS", std::nullopt);
        put_setting("LEADGRAB_MIN_CELLS_PER_THREAD", std::nullopt);
    }
};

class SlabFrames {
public:
    explicit SlabFrames(std::optional<std::string> frames) { put_setting("LEADGRAB_SLAB_FRAMES", frames); }
    ~SlabFrames() { put_setting("LEADGRAB_SLAB_FRAMES", std::nullopt); }
};

class StreamingBytes {
public:
    explicit StreamingBytes(std::optional<std::string> bytes) { put_setting("LEADGRAB_STREAMING_BYTES", bytes); }
    ~StreamingBytes() { put_setting("LEADGRAB_STREAMING_BYTES", std::nullopt); }
};

#endif
