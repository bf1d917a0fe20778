#!/bin/sh
# sh tools/wine-prefix.sh PREFIX
# Makes the Wine prefix PREFIX, unless an earlier run made it whole, and
# waits until Wine has finished with it. A program started in a prefix that
# does not exist yet makes it itself, and on a busy machine may go on before
# the prefix holds its system DLLs ("could not load kernel32.dll, status
# c0000135"); so every entry that runs a Windows program starts only after
# this one. The prefix holds 64-bit and 32-bit programs where both Wines
# are installed, 32-bit ones where only the 32-bit Wine is.
set -eu
prefix=$1
made=$prefix/made-by-wine-prefix.sh  # written last: a prefix cut off while being made is made again
[ -f "$made" ] && exit 0
rm -rf "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No offer to install Mono or Gecko, which no test needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init
# The registry is written when the server ends, after the last program.
wineserver --wait
: >"$made"
