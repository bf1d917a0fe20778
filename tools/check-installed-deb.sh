#!/bin/sh
# sh tools/check-installed-deb.sh DIR
#
# Installs the Debian package octave-leadgrab from DIR (what make deb wrote
# into out/deb/) as a user of Octave would, on a Debian machine that has
# Octave, gnuplot and a font (for plots without a display) but no compiler
# and no Octave development files, and tries it there: pkg load, help, test
# and pkg test, demo and news (tests/octave/package_tests.m). Then it removes
# the package and requires that nothing of it is left, runs its package
# tests with autopkgtest as Debian runs them, and prints what each way of
# installing leadgrab adds to such a machine: the .deb, or what pkg install
# needs to compile it. Meant for a fresh tree (tools/debian-tree.sh), as
# root, in a checkout of these sources; apt's output goes to
# out/installed-deb.log.
set -eu
dir=$(cd "$1" && pwd)
deb=$(ls "$dir"/octave-leadgrab_*.deb)
dsc=$(ls "$dir"/octave-leadgrab_*.dsc)
mkdir -p out
log=$PWD/out/installed-deb.log
: >"$log"
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAILED: $*"; exit 1; }
apt() { LC_ALL=C apt-get -y -q "$@" >>"$log" 2>&1 </dev/null || { tail -n 15 "$log"; fail "apt-get $*"; }; }
# adds PACKAGE...: what installing them (no recommends) adds, by apt's plan.
adds() {
    plan=$(LC_ALL=C apt-get install --print-uris --no-install-recommends "$@" 2>&1) || { printf '%s\n' "$plan"; fail "apt's plan for $*"; }
    packages=$(printf '%s\n' "$plan" | sed -n 's/^.* upgraded, \([0-9]*\) newly installed.*/\1/p')
    disk=$(printf '%s\n' "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p')
    echo "$packages packages, ${disk:-0 B} on disk"
}
# octave_cli: Octave's command line, with no history (a new user's has no folder for it).
octave_cli() { octave-cli --no-gui --norc --quiet --no-history "$@"; }

apt update
start=$(date +%s)
apt install --no-install-recommends octave gnuplot-nox fonts-freefont-otf
echo "Octave, gnuplot and a font installed in $(($(date +%s) - start)) s"
dev=octave-dev
LC_ALL=C apt-cache policy octave-dev | grep -q 'Candidate: [^(]' || dev=liboctave-dev
echo "on this machine, the .deb adds $(adds "$deb"); pkg install's way ($dev, which brings the compiler) adds $(adds "$dev")"

apt install "$deb"
for program in cc gcc g++ c++ mkoctfile; do
    ! command -v "$program" >/dev/null || fail "installing the .deb brought $program"
done
files=$(dpkg-query -L octave-leadgrab)
LEADGRAB_BUILD=oct LEADGRAB_HELP_SOURCE=$PWD/octave/leadgrab.m \
    octave_cli --path "$PWD/tests/octave" --eval "exit (! test ('tests/octave/package_tests.m', 'quiet', stdout))" ||
    fail "the installed package's tests"

apt remove octave-leadgrab
printf '%s\n' "$files" | while IFS= read -r file; do
    # The folders of the system (/usr/share/doc and the like) stay.
    case $file in *leadgrab*) ;; *) continue ;; esac
    [ ! -e "$file" ] && [ ! -L "$file" ] || fail "$file is left after apt remove"
done
[ -z "$(dpkg-query -W -f='${Status}' octave-leadgrab 2>/dev/null | grep -v not-installed)" ] ||
    fail "dpkg still knows octave-leadgrab: $(dpkg-query -W -f='${Status}' octave-leadgrab)"
octave_cli --eval "exit (! isempty (pkg ('list', 'leadgrab')))" || fail "pkg list still names leadgrab after apt remove"
echo "apt remove octave-leadgrab: nothing of it is left"

apt install --no-install-recommends autopkgtest
start=$(date +%s)
autopkgtest --no-built-binaries "$deb" "$dsc" -- null >"$PWD/out/autopkgtest.log" 2>&1 ||
    { tail -n 30 "$PWD/out/autopkgtest.log"; fail "autopkgtest"; }
# The self-tests' count, and the verdict of each test of debian/tests/control.
{ grep '^Summary: ' "$PWD/out/autopkgtest.log" || true
  sed -n '/@@@@ summary$/,$p' "$PWD/out/autopkgtest.log" | grep -E '^[^ ]+ +(PASS|FAIL|SKIP|FLAKY)'; } |
    sed 's/^/autopkgtest: /'
echo "autopkgtest in $(($(date +%s) - start)) s"
