# Solaris on 32-bit SPARC, big-endian: the Linux SPARC cross compiler in its
# 32-bit mode. The plug-in uses only what every ELF loader knows, so one
# built by it loads on Solaris; the harness is a Linux SPARC program that
# runs here under qemu-sparc32plus with the 32-bit libraries as its root:
# a folder of the build tree whose lib is a link to them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR sparc)
set(CMAKE_CXX_COMPILER sparc64-linux-gnu-g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(sparc_root "${CMAKE_BINARY_DIR}/sparc-root")
file(MAKE_DIRECTORY "${sparc_root}")
file(CREATE_LINK /usr/sparc64-linux-gnu/lib32 "${sparc_root}/lib" SYMBOLIC)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-sparc32plus -L "${sparc_root}")

include(${CMAKE_CURRENT_LIST_DIR}/elf.cmake)
set(LEADGRAB_PLUGIN_SUFFIX .mexsol)
# Plain SPARC V8 code runs on every 32-bit SPARC host, not only V8+ ones.
list(APPEND LEADGRAB_PLUGIN_COMPILE_OPTIONS -mcpu=v8)
# GNU ld names the base version after the soname and adds one for the node;
# platforms/one_base_version leaves the base alone after the link.
set(LEADGRAB_BASE_VERSION leadgrab.mexsol)
list(APPEND LEADGRAB_PLUGIN_LINK_OPTIONS -Wl,-soname=leadgrab.mexsol
     -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/../build/solaris-sparc.map)
