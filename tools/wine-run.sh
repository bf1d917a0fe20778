#!/bin/sh
# sh tools/wine-run.sh PROGRAM [ARGUMENT...]
# Runs a Windows program under Wine in WINEPREFIX and shows its output once
# it ends. The program that starts a prefix's wineserver and Wine's own
# processes hands them its output, which they hold open for as long as they
# serve the prefix: the CTest entry whose output that is would last as long
# as the slowest entry beside it. So the program writes into a file.
set -u
output=$(mktemp "${TMPDIR:-/tmp}/leadgrab-wine.XXXXXX") || exit 1
wine "$@" >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit $status
