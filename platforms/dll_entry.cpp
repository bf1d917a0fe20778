// The Windows plug-in's DLL entry: leadgrab does no work at load or unload,
// so it answers success to every notification. With no C runtime start-up
// linked in, this is the whole of what the loader calls.
#include <windows.h>

extern "C" BOOL WINAPI leadgrab_dll_entry(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
