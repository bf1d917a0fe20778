// matlab.exe PLUGIN CASES WORK_DIR
//
// Plays the host of the Windows plug-in: an executable named matlab.exe that
// exports the host calls, loads the DLL with LoadLibrary, finds the entry as
// _mexFunction, checks the interface tag in its string table, runs the
// gateway checks and the table again on a second thread (attach and
// detach), calls the DLL's entry for every notification, and FreeLibrary.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host_checks.h"

namespace {

const WORD us_english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); // 1033

std::string text_of(const WCHAR *chars, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; i++)
        text += chars[i] < 128 ? (char)chars[i] : '?';
    return text;
}

// Block 7 holds IDs 96 to 111: 100 and 101 hold the tag, the rest are empty.
void check_string_table(HMODULE plugin)
{
    HRSRC found = FindResourceExA(plugin, RT_STRING, MAKEINTRESOURCEA(7), us_english);
    harness::check(found != nullptr, "string block 7 in language 1033");
    if (found == nullptr)
        return;
    const WCHAR *entry = static_cast<const WCHAR *>(LockResource(LoadResource(plugin, found)));
    const WCHAR *end = entry + SizeofResource(plugin, found) / sizeof(WCHAR);
    for (int id = 96; id < 112; id++) {
        bool inside = entry < end && entry + 1 + *entry <= end;
        harness::check(inside, "string " + std::to_string(id) + " in the block");
        if (!inside)
            return;
        std::string text = text_of(entry + 1, *entry);
        entry += 1 + *entry;
        const char *expected = id == 100 ? "MATLAB R11 native" : id == 101 ? "not inlined" : "";
        harness::check(text == expected, "string " + std::to_string(id) + " in the block is \"" + expected + "\"");

        char loaded[64] = "untouched";
        int length = LoadStringA(plugin, (UINT)id, loaded, sizeof loaded);
        harness::check(length == (int)std::strlen(expected) && (length == 0 || std::strcmp(loaded, expected) == 0),
                       "LoadStringA " + std::to_string(id) + " gives \"" + expected + "\"");
    }
}

struct ThreadRun {
    standin::Entry entry;
    const char *cases_path, *work_dir;
};

// The table on a thread of its own, its errors unwinding both ways: the DLL
// sees the attach and the detach, and the stand-in host keeps a state (and
// on Windows a list of exception handlers) for each thread.
DWORD WINAPI run_table(LPVOID argument)
{
    const ThreadRun *run = static_cast<const ThreadRun *>(argument);
    standin::Options options;
    for (const cases::Case &c : cases::load(run->cases_path).cases) {
        for (bool throws : {false, true}) {
            options.error_throws = throws;
            harness::check_case(run->entry, c, run->work_dir, options);
        }
    }
    return 0;
}

void check_second_thread(standin::Entry entry, const char *cases_path, const char *work_dir)
{
    ThreadRun run = {entry, cases_path, work_dir};
    HANDLE thread = CreateThread(nullptr, 0, run_table, &run, 0, nullptr);
    harness::check(thread != nullptr && WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0, "a second thread");
    if (thread != nullptr)
        CloseHandle(thread);
}

// The DLL's own entry, found from its header, for each notification in turn.
void check_dll_entry(HMODULE plugin)
{
    const unsigned char *base = reinterpret_cast<const unsigned char *>(plugin);
    const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const IMAGE_NT_HEADERS32 *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    DWORD rva = nt->OptionalHeader.AddressOfEntryPoint;
    harness::check(rva != 0, "the DLL has an entry");
    if (rva == 0)
        return;
    auto dll_entry = reinterpret_cast<BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID)>(const_cast<unsigned char *>(base + rva));
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
        harness::check(dll_entry(plugin, reason, nullptr) == TRUE, "the entry answers TRUE to " + std::to_string(reason));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PLUGIN CASES WORK_DIR\n", argv[0]);
        return 2;
    }
    HMODULE plugin = LoadLibraryA(argv[1]);
    harness::check(plugin != nullptr, "LoadLibrary: error " + std::to_string(plugin ? 0 : GetLastError()));
    if (plugin == nullptr)
        return harness::finish();

    void *by_name = reinterpret_cast<void *>(GetProcAddress(plugin, "_mexFunction"));
    auto entry = reinterpret_cast<standin::Entry>(by_name);
    harness::check(entry != nullptr, "_mexFunction exported");
    harness::check(reinterpret_cast<void *>(GetProcAddress(plugin, MAKEINTRESOURCEA(1))) == by_name,
                   "_mexFunction is ordinal 1");
    harness::check(GetProcAddress(plugin, "mexFunction") == nullptr && GetProcAddress(plugin, "mexVersion") == nullptr,
                   "nothing else exported");
    check_string_table(plugin);
    if (entry != nullptr) {
        harness::check_gateway(entry, argv[2], argv[3]);
        check_second_thread(entry, argv[2], argv[3]);
    }
    check_dll_entry(plugin);
    harness::check(FreeLibrary(plugin) != 0, "FreeLibrary");
    harness::check(GetModuleHandleA("leadgrab.dll") == nullptr, "the DLL unloaded");
    return harness::finish();
}
