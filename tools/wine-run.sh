#!/bin/sh
# sh tools/wine-run.sh PROGRAM [ARGUMENT...]
# Runs a Windows program under Wine in WINEPREFIX. The wineserver that a
# program starts holds that program's output open for as long as it serves
# the prefix, so that the CTest entry that started it would last as long as
# the slowest entry beside it: the server is started here first, its output
# elsewhere (3 s after its last program it ends); one already running stays.
wineserver -p3 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
