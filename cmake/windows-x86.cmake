# Windows on 32-bit x86: MinGW-w64. Its programs run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_DLLTOOL i686-w64-mingw32-dlltool)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The DLL: no C runtime start-up, an entry of its own (platforms/dll_entry.cpp),
# the host calls imported from matlab.exe (an import library made from
# matlab.def) and the stream calls from msvcrt.dll. Calls that the compiler
# itself emits (the stack probe of a large frame) come from its static
# helper library. Its headers carry no link time, so that two builds agree.
set(LEADGRAB_PLUGIN_COMPILE_OPTIONS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
set(LEADGRAB_STREAM_CALLS fclose fopen fread fseek)
set(LEADGRAB_PLUGIN_SUFFIX .dll)
set(LEADGRAB_PLUGIN_LINK_OPTIONS -nostdlib -s -Wl,-e,_leadgrab_dll_entry@12 -Wl,--no-insert-timestamp)
set(LEADGRAB_PLUGIN_LIBRARIES msvcrt gcc)
