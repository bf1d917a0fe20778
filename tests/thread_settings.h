// The native build's two thread settings in the environment, for the life of
// the object (std::nullopt: unset), unset again afterwards.
#ifndef LEADGRAB_THREAD_SETTINGS_H
#define LEADGRAB_THREAD_SETTINGS_H

#include <stdlib.h>

#include <optional>
#include <string>

class ThreadSettings {
public:
    ThreadSettings(std::optional<std::string> threads, std::optional<std::string> min_cells)
    {
        put("LEADGRAB_THREADS", threads);
        put("LEADGRAB_MIN_CELLS_PER_THREAD", min_cells);
    }
    ~ThreadSettings()
    {
        put("LEADGRAB_THREADS", std::nullopt);
        put("LEADGRAB_MIN_CELLS_PER_THREAD", std::nullopt);
    }

private:
    static void put(const char *name, const std::optional<std::string> &value)
    {
#if defined(_WIN32)
        _putenv_s(name, value ? value->c_str() : ""); // an empty value removes the variable
#else
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
#endif
    }
};

#endif
