# What both ELF plug-ins share. The object carries no runtime of the compiler
# (no exceptions, RTTI, unwind tables, stack protector, start files or C++
# library), so it has no initialisation or finalisation function and names no
# needed library: every host call and C library call stays undefined, bound to
# what the loading host process provides. Calls that the compiler itself
# emits are taken from its static helper library.
set(LEADGRAB_PLUGIN_COMPILE_OPTIONS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-stack-protector)
# Large-file streams: a file over 2 GiB opens (fopen64) and every sample that
# a 32-bit long offset reaches can be read; samples further in count as
# outside the file.
set(LEADGRAB_PLUGIN_DEFINITIONS _FILE_OFFSET_BITS=64)
set(LEADGRAB_STREAM_CALLS fclose fopen64 fread fseek)
# Old loaders know only the SysV symbol hash table.
set(LEADGRAB_PLUGIN_LINK_OPTIONS -nostdlib -s -Wl,--hash-style=sysv)
set(LEADGRAB_PLUGIN_LIBRARIES gcc)
