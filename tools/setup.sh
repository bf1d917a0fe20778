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
missing=""
for pkg in $(awk -v sections=" $sections " '
        /^\[/ { wanted = index(sections, " " $1 " ") > 0; next }
        wanted && /^[^#]/ && NF { print $1 }' "$list"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $pkg" ;;
    esac
done
[ -z "$missing" ] && exit 0
count=$(echo $missing | wc -w)
# Wine's 32-bit part comes from the i386 architecture, which apt must know
# before it updates its lists.
add_i386=false
case "$missing" in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    {
        echo "leadgrab needs $count Debian packages for $purpose that are not installed; install them as root, then run make again:"
        if $add_i386; then echo "  sudo dpkg --add-architecture i386"; fi
        echo "  sudo apt-get update"
        echo "  sudo apt-get install --no-install-recommends$missing"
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
plan=$(apt-get install --print-uris --no-install-recommends $missing 2>&1) || { printf '%s\n' "$plan" >>"$log"; failed; }
printf '%s\n' "$plan" >>"$log"
packages=$(printf '%s\n' "$plan" | sed -n 's/^.* upgraded, \([0-9]*\) newly installed.*/\1/p')
download=$(printf '%s\n' "$plan" | sed -n 's/^Need to get \([0-9.,]* [kMG]*B\).*/\1/p')
disk=$(printf '%s\n' "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p')
echo "installing $packages Debian packages for $purpose: ${download:-0 B} to download, ${disk:-0 B} on disk (apt's output: $log)"
apt-get install -y -q --no-install-recommends $missing >>"$log" 2>&1 </dev/null || failed
echo "$packages Debian packages installed in $(($(date +%s) - start)) s"
