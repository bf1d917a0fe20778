#!/bin/sh
# Each file name that carries a version in README.md and docs/ (leadgrab-X.Y.Z...,
# octave-leadgrab_X.Y.Z-...), the names a user copies, carries the version of
# octave/package/DESCRIPTION.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
version=$(sed -n 's/^Version: //p' octave/package/DESCRIPTION)
grep -o -H -n -E '(octave-)?leadgrab[-_][0-9]+(\.[0-9]+)+' README.md docs/*.md |
    awk -F: -v version="$version" '
        { names++; found = $3; sub(/^(octave-)?leadgrab[-_]/, "", found) }
        found != version { print $1 ":" $2 ": " $3 " where the version is " version; wrong++ }
        END { if (!names) print "no file name with a version in README.md or docs/"; exit !names || wrong }'
