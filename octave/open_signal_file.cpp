/*
 * On Windows the C library's fopen reads a name in the system's ANSI code
 * page, in which a name from Octave with any character outside ASCII is
 * another name or none; _wfopen takes it as UTF-16, converted from UTF-8.
 */
#include "open_signal_file.h"

#if defined(_WIN32)
#include <new>
#include <string>
#include <wchar.h>
#include <windows.h>

FILE *open_signal_file(const char *name)
{
    /* Counts include the terminating zero; 0 means the name is not valid UTF-8. */
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, NULL, 0);
    if (length == 0)
        return NULL;
    /* The wide name is released on every path, and ends in a zero whatever its length. */
    try {
        std::wstring wide((size_t)length, L'\0');
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &wide[0], length) != length)
            return NULL;
        return _wfopen(wide.c_str(), L"rb");
    } catch (const std::bad_alloc &) {
        return NULL; /* no memory for the wide name: no file opened */
    }
}
#else
FILE *open_signal_file(const char *name)
{
    return fopen(name, "rb");
}
#endif
