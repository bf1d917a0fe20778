// elf_host PLUGIN CASES WORK_DIR
//
// Plays the host of an ELF plug-in: exports the host calls from this
// executable, loads the plug-in with dlopen, binding every symbol at once,
// checks its exports and interface tag and runs the gateway checks.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "host_checks.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PLUGIN CASES WORK_DIR\n", argv[0]);
        return 2;
    }
    void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    harness::check(plugin != nullptr, std::string("dlopen: ") + (plugin ? "" : dlerror()));
    if (plugin == nullptr)
        return harness::finish();

    auto entry = reinterpret_cast<standin::Entry>(dlsym(plugin, "mexFunction"));
    auto version = reinterpret_cast<const char *(*)()>(dlsym(plugin, "mexVersion"));
    harness::check(entry != nullptr, "mexFunction exported");
    harness::check(version != nullptr && std::strcmp(version(), "MATLAB R11 native") == 0,
                   "mexVersion gives \"MATLAB R11 native\"");
    harness::check(dlsym(plugin, "read_212_block") == nullptr, "the block reader stays inside");
    if (entry != nullptr)
        harness::check_gateway(entry, argv[2], argv[3]);
    harness::check(dlclose(plugin) == 0, "dlclose");
    return harness::finish();
}
