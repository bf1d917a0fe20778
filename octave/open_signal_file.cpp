/*
 * On Windows the C library's fopen reads a name in the system's ANSI code
 * page, in which a name from Octave with any character outside ASCII is
 * another name or none; _wfopen takes it as UTF-16, converted from UTF-8.
 */
#include "open_signal_file.h"

#if defined(_WIN32)
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

FILE *open_signal_file(const char *name)
{
    /* Counts include the terminating zero; 0 means the name is not valid UTF-8. */
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, NULL, 0);
    if (length == 0)
        return NULL;
    wchar_t *wide = (wchar_t *)malloc((size_t)length * sizeof(wchar_t));
    if (wide == NULL)
        return NULL;
    FILE *stream = NULL;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, length) == length)
        stream = _wfopen(wide, L"rb");
    free(wide);
    return stream;
}
#else
FILE *open_signal_file(const char *name)
{
    return fopen(name, "rb");
}
#endif
