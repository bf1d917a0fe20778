#!/bin/sh
# sh tools/setup.sh demo|test [OUT]
# Installs the Debian packages of tools/packages.txt that make demo (or make
# test) needs and that are missing, without the ones they only recommend. As
# root it says in one line what it installs and in one line when it is done,
# and keeps apt's own output in OUT/setup-demo.log (or setup-test.log; OUT is
# out by default). Otherwise it prints the commands that install them.
set -eu
target=${1:-}
out=${2:-out}
case $target in
    demo) sections="[demo]" purpose="the Octave builds and the demo" ;;
    test) sections="[demo] [test]" purpose="the whole build and its tests" ;;
    *) echo "usage: sh tools/setup.sh demo|test [OUT]" >&2; exit 2 ;;
esac
list="$(dirname "$0")/packages.txt"

# Each line of the list names what to install in one of three forms:
#   a | b          the first that apt has
#   x-N y-N-dev    N the newest version for which apt has every one
#   p: x-N y-N     p, and each x-N of the version N of p's own dependency
#                  named like p with -N- after its first word, as g++-12-foo
#                  is g++-foo's; so the multilib goes with the cross compiler
lines=$(awk -v sections=" $sections " '
        /^\[/ { wanted = index(sections, " " $1 " ") > 0; next }
        wanted && /^[^#]/ && NF' "$list")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
available() { apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [^(]'; }
# with_version N WORD...: the words, N put in for the N of each.
with_version() { v=$1; shift; printf '%s\n' "$@" | sed "s/-N\(-\|\$\)/-$v\1/"; }
# versions dpkg|apt WORD...: the versions N of the first WORD (a name with
# -N in it) that dpkg or apt knows, newest first.
versions() {
    prefix=${2%%-N*}-
    if [ "$1" = apt ]; then apt-cache pkgnames "$prefix" 2>/dev/null
    else dpkg-query -W -f='${Package}\n' "$prefix*" 2>/dev/null; fi |
        sed -n "s/^$(printf '%s' "$prefix" | sed 's/[.*[]/\\&/g')\([0-9][0-9]*\)${2#*-N}\$/\1/p" | sort -rnu
}
all() { check=$1; shift; for p in "$@"; do $check "$p" || return 1; done; }
# dependency_version P: N of P's dependency like P with -N-, as apt
# (or dpkg, where P is installed) has it.
dependency_version() {
    pattern="^$(printf '%s' "$1" | sed 's/[.*[]/\\&/g; s/-/-\\([0-9][0-9]*\\)-/')\$"
    { if installed "$1"; then dpkg-query -W -f='${Depends}' "$1" | tr ',|' '\n\n'
      else apt-cache depends "$1" 2>/dev/null | sed -n 's/^ *Depends: //p'; fi; } |
        awk '{ print $1 }' | sed -n "s/$pattern/\\1/p" | head -n 1
}

# satisfied LINE: whether what the line names is installed.
satisfied() {
    case $1 in
        *"|"*) for p in $(printf '%s' "$1" | tr '|' ' '); do installed "$p" && return 0; done; return 1 ;;
        *:" "*) p=${1%%:*}; installed "$p" || return 1
            v=$(dependency_version "$p"); [ -n "$v" ] && all installed $(with_version "$v" ${1#*:}) ;;
        *-N*) for v in $(versions dpkg $1); do all installed $(with_version "$v" $1) && return 0; done; return 1 ;;
        *) installed "$1" ;;
    esac
}
# choose LINE: the packages that apt would install for the line, or the line
# after a "?" where apt knows none of its choices.
choose() {
    case $1 in
        *"|"*) for p in $(printf '%s' "$1" | tr '|' ' '); do available "$p" && { echo "$p"; return; }; done ;;
        *:" "*) p=${1%%:*}; v=$(dependency_version "$p")
            [ -n "$v" ] && { echo "$p"; with_version "$v" ${1#*:}; return; } ;;
        *-N*) for v in $(versions apt $1); do
                all available $(with_version "$v" $1) && { with_version "$v" $1; return; }; done ;;
        *) available "$1" && { echo "$1"; return; } ;;
    esac
    printf '?%s\n' "$1"
}

wanted=$(printf '%s\n' "$lines" | while IFS= read -r line; do satisfied "$line" || printf '%s\n' "$line"; done)
[ -z "$wanted" ] && exit 0
# Wine's 32-bit part comes from the i386 architecture, which apt must know
# before it updates its lists.
add_i386=false
case "$wanted" in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true ;;
esac
# resolve: missing, the packages to install, and unknown, the lines of which
# apt knows no choice.
resolve() {
    chosen=$(printf '%s\n' "$wanted" | while IFS= read -r line; do choose "$line"; done)
    missing=$(printf '%s\n' "$chosen" | grep -v '^?' | tr '\n' ' ')
    unknown=$(printf '%s\n' "$chosen" | sed -n 's/^?//p')
}
if [ "$(id -u)" -ne 0 ]; then
    resolve
    # Where apt knows no choice, its first name stands in the line.
    missing="$missing$(printf '%s\n' "$unknown" | awk 'NF { sub(/:$/, "", $1); printf "%s ", $1 }')"
    count=$(echo $missing | wc -w)
    {
        echo "leadgrab needs $count Debian packages for $purpose that are not installed; install them as root, then run make again:"
        if $add_i386; then echo "  sudo dpkg --add-architecture i386"; fi
        echo "  sudo apt-get update"
        echo "  sudo apt-get install --no-install-recommends ${missing% }"
    } >&2
    exit 1
fi

mkdir -p "$out"
log="$out/setup-$target.log"
: >"$log"
failed() {
    echo "installing the Debian packages failed; the end of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
}
# apt's own words, which the sizes are read from.
export LC_ALL=C DEBIAN_FRONTEND=noninteractive
start=$(date +%s)
if $add_i386; then dpkg --add-architecture i386 >>"$log" 2>&1 || failed; fi
apt-get update >>"$log" 2>&1 || failed
resolve
if [ -n "$unknown" ]; then
    echo "this system's apt has no package for $(printf '%s\n' "$unknown" | paste -sd ';' - | sed 's/;/; /g'), which $purpose need" >&2
    exit 1
fi
plan=$(apt-get install --print-uris --no-install-recommends $missing 2>&1) || { printf '%s\n' "$plan" >>"$log"; failed; }
printf '%s\n' "$plan" >>"$log"
packages=$(printf '%s\n' "$plan" | sed -n 's/^.* upgraded, \([0-9]*\) newly installed.*/\1/p')
download=$(printf '%s\n' "$plan" | sed -n 's/^Need to get \([0-9.,]* [kMG]*B\).*/\1/p')
disk=$(printf '%s\n' "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p')
echo "installing $packages Debian packages for $purpose: ${download:-0 B} to download, ${disk:-0 B} on disk (apt's output: $log)"
apt-get install -y -q --no-install-recommends $missing >>"$log" 2>&1 </dev/null || failed
echo "$packages Debian packages installed in $(($(date +%s) - start)) s"
