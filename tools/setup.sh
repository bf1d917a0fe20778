#!/bin/sh
# sh tools/setup.sh demo|deb|test [OUT]
# Installs the Debian packages of tools/packages.txt that make demo (make
# deb, make test) needs and that are missing, without the ones they only
# recommend. As root it says in one line what it installs and in one line
# when it is done, and keeps apt's own output in OUT/setup-TARGET.log (OUT
# is out by default). Otherwise it prints the commands that install them.
set -eu
target=${1:-}
out=${2:-out}
case $target in
    demo) sections="[demo]" purpose="the Octave builds and the demo" ;;
    deb) sections="[demo] [deb]" purpose="the Octave builds and the Debian package" ;;
    test) sections="[demo] [test] [deb]" purpose="the whole build and its tests" ;;
    *) echo "usage: sh tools/setup.sh demo|deb|test [OUT]" >&2; exit 2 ;;
esac
list="$(dirname "$0")/packages.txt"

# Each line of the list names what to install in one of the forms that its
# header gives. In the third, p: x-N y-N, N is the version of p's own
# dependency named like p with -N- after its first word, as g++-12-foo is
# g++-foo's; so the multilib goes with the cross compiler.
lines=$(awk -v sections=" $sections " '
        /^\[/ { wanted = index(sections, " " $1 " ") > 0; next }
        wanted && /^[^#]/ && NF' "$list")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$'; }
available() { apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [^(]'; }
# all CHECK PACKAGE...: whether every PACKAGE passes CHECK.
all() { all_check=$1; shift; for each in "$@"; do $all_check "$each" || return 1; done; }
# with_version N WORD...: the words, N put in for the N of each.
with_version() { version=$1; shift; printf '%s\n' "$@" | sed "s/-N\(-\|\$\)/-$version\1/"; }
# versions installed|available WORD...: the versions N of the first WORD (a
# name with -N in it) that dpkg or apt knows, newest first.
versions() {
    prefix=${2%%-N*}-
    if [ "$1" = available ]; then apt-cache pkgnames "$prefix" 2>/dev/null
    else dpkg-query -W -f='${Package}\n' "$prefix*" 2>/dev/null; fi |
        sed -n "s/^$(printf '%s' "$prefix" | sed 's/[.*[]/\\&/g')\([0-9][0-9]*\)${2#*-N}\$/\1/p" | sort -rnu
}
# dependency_version P: N of P's dependency like P with -N-, as apt
# (or dpkg, where P is installed) has it.
dependency_version() {
    pattern="^$(printf '%s' "$1" | sed 's/[.*[]/\\&/g; s/-/-\\([0-9][0-9]*\\)-/')\$"
    { if installed "$1"; then dpkg-query -W -f='${Depends}' "$1" | tr ',|' '\n\n'
      else apt-cache depends "$1" 2>/dev/null | sed -n 's/^ *Depends: //p'; fi; } |
        awk '{ print $1 }' | sed -n "s/$pattern/\\1/p" | head -n 1
}

# pick CHECK LINE: the packages of the first choice the line gives whose every
# package passes CHECK (installed, or available from apt); fails where none does.
pick() {
    check=$1 line=$2
    case $line in
        *"|"*) for p in $(printf '%s' "$line" | tr '|' ' '); do $check "$p" && { echo "$p"; return 0; }; done ;;
        *:" "*) p=${line%%:*} v=$(dependency_version "${line%%:*}")
            [ -n "$v" ] && all $check "$p" $(with_version "$v" ${line#*:}) &&
                { echo "$p"; with_version "$v" ${line#*:}; return 0; } ;;
        *-N*) for v in $(versions $check $line); do
                all $check $(with_version "$v" $line) && { with_version "$v" $line; return 0; }; done ;;
        *) $check "$line" && { echo "$line"; return 0; } ;;
    esac
    return 1
}

wanted=$(printf '%s\n' "$lines" | while IFS= read -r line; do pick installed "$line" >/dev/null || printf '%s\n' "$line"; done)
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
    chosen=$(printf '%s\n' "$wanted" | while IFS= read -r line; do pick available "$line" || printf '?%s\n' "$line"; done)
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
