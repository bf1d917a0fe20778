# Linux on 32-bit x86: the i686 cross compiler. Its programs run here
# through its own loader and libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)

include(${CMAKE_CURRENT_LIST_DIR}/elf.cmake)
set(LEADGRAB_PLUGIN_SUFFIX .mexglx)
list(APPEND LEADGRAB_PLUGIN_LINK_OPTIONS -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/../build/linux-x86.map)
