#!/bin/sh
# sh tools/check-plugin-in-octave.sh PLUGIN PACKAGE
#
# Tries a MEX plug-in built for this machine's processor (make linux-x86's
# leadgrab.mexglx on 32-bit x86) in a real Octave, as a user would load it:
# installs Octave (with its development files and the compiler, for pkg
# install), puts PLUGIN beside leadgrab.m as leadgrab.mex, Octave's name for
# a MEX file, and runs the Octave suites of the MEX build against it: every
# case of the table, every error, many failing calls after which the session
# holds no more descriptors and still reads right, the help. Then the Octave
# package PACKAGE (make package's archive) through pkg install and its tests
# (tests/octave/package_tests.m: pkg test among them). Meant for a fresh tree
# (tools/debian-tree.sh), as root, in a checkout of these sources; apt's
# output goes to out/plugin-in-octave.log.
set -eu
plugin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
package=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
mkdir -p out
log=$PWD/out/plugin-in-octave.log
: >"$log"
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAILED: $*"; exit 1; }
apt() { LC_ALL=C apt-get -y -q "$@" >>"$log" 2>&1 </dev/null || { tail -n 15 "$log"; fail "apt-get $*"; }; }
octave_cli() { octave-cli --no-gui --norc --quiet --no-history --path "$PWD/tests/octave" "$@"; }

apt update
dev=octave-dev
LC_ALL=C apt-cache policy octave-dev | grep -q 'Candidate: [^(]' || dev=liboctave-dev
start=$(date +%s)
apt install --no-install-recommends octave "$dev" gnuplot-nox fonts-freefont-otf
echo "Octave $(octave_cli --eval 'disp (version ())') for $(octave_cli --eval 'disp (computer ())')," \
    "with $dev, installed in $(($(date +%s) - start)) s"

mex_dir=$(mktemp -d)
cp "$plugin" "$mex_dir/leadgrab.mex"
cp octave/leadgrab.m "$mex_dir/"
export LEADGRAB_BUILD=mex LEADGRAB_CASES=$PWD/tests/cases.txt LEADGRAB_SHARED_DATA=$PWD/../shared/data \
    LEADGRAB_RECORD=$PWD/examples/mitdb-100-first-minute.dat LEADGRAB_HELP_SOURCE=$PWD/octave/leadgrab.m
start=$(date +%s)
octave_cli --path "$mex_dir" --eval "exit (! test ('tests/octave/leadgrab_tests.m', 'quiet', stdout))" ||
    fail "the MEX build's suite against $plugin"
octave_cli --path "$mex_dir" --eval "assert_bundled_frames_and_help (getenv ('LEADGRAB_RECORD'), getenv ('LEADGRAB_HELP_SOURCE'))" ||
    fail "the bundled record and the help through $plugin"
echo "the MEX build's suites against $(basename "$plugin") as leadgrab.mex: passed in $(($(date +%s) - start)) s"

start=$(date +%s)
LEADGRAB_BUILD=oct LEADGRAB_PACKAGE=$package \
    octave_cli --eval "exit (! test ('tests/octave/package_tests.m', 'quiet', stdout))" ||
    fail "pkg install of $package and its tests"
echo "pkg install of $(basename "$package") and pkg test leadgrab: passed in $(($(date +%s) - start)) s"
