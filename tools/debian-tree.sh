#!/bin/sh
# sh tools/debian-tree.sh [-a ARCH] RELEASE DIR COMMAND...
#
# Runs COMMAND in this checkout's committed HEAD as a new user of Debian
# RELEASE (11, 12, 13 or testing, or a codename such as trixie) would: in a
# minimal tree in DIR (debootstrap's minbase with git and make, from the
# mirror this machine's apt uses), as root, with an empty HOME and no locale,
# in a clone at /root/leadgrab with ../shared beside it where this checkout has
# one. The first call makes the tree and the clone; later calls with the same
# DIR run in them as they were left, so a second command follows the first.
# -a arm64 makes the tree for 64-bit ARM, whose programs the kernel runs
# through qemu (qemu-user-static, registered with binfmt_misc); -a i386 makes
# it for 32-bit x86, whose programs an x86-64 kernel runs as they are.
# Needs root, for debootstrap, chroot and the mounts.
set -eu
arch=
if [ "${1:-}" = -a ]; then arch=${2:-}; shift 2; fi
[ $# -ge 3 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
release=$1 dir=$2; shift 2
repo=$(cd "$(dirname "$0")/.." && pwd)

case $release in
    11|bullseye) suite=bullseye ;;
    12|bookworm) suite=bookworm ;;
    13|trixie) suite=trixie ;;
    testing) suite=testing ;;
    *) suite=$release ;;
esac

mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "no Debian mirror in this machine's apt sources" >&2; exit 1; }

# Every process still running inside the tree (a wineserver, say) keeps its
# mounts busy: end them, then detach the mounts, deepest first.
release_tree() {
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    for m in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
}

# The kernel runs another processor's programs through qemu once binfmt_misc
# knows it, on every call (a restart forgets it).
case $arch in
    ''|"$(dpkg --print-architecture)") arch= ;;
    arm64)
        mkdir -p "$(dirname "$dir")"
        command -v qemu-aarch64-static >/dev/null && command -v update-binfmts >/dev/null ||
            { apt-get update -q && apt-get install -y -q --no-install-recommends qemu-user-static binfmt-support; } \
                >"$dir.qemu.log" 2>&1 || { tail -n 5 "$dir.qemu.log" >&2; exit 1; }
        [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
        [ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || update-binfmts --enable qemu-aarch64
        # Inside the tree the kernel must start qemu from this machine's
        # files: the F flag, which qemu-user-static's entry carries.
        grep -q '^flags: .*F' /proc/sys/fs/binfmt_misc/qemu-aarch64 || {
            echo "debian-tree.sh: binfmt_misc runs arm64 programs without qemu-user-static's F flag" \
                "(see /proc/sys/fs/binfmt_misc/qemu-aarch64)" >&2; exit 1; } ;;
    i386) [ "$(dpkg --print-architecture)" = amd64 ] ||
        { echo "debian-tree.sh: i386 programs run on an amd64 machine alone" >&2; exit 2; } ;;
    *) echo "debian-tree.sh: no way to run programs of $arch here (arm64, i386 on amd64, or this machine's own)" >&2; exit 2 ;;
esac

if [ ! -e "$dir/.leadgrab-tree" ]; then
    command -v debootstrap >/dev/null || {
        apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends debootstrap >/dev/null; }
    [ -d "$dir" ] && { root=$(cd "$dir" && pwd); release_tree; }
    rm -rf --one-file-system "$dir"
    mkdir -p "$dir"
    # Testing has the scripts of unstable where debootstrap is older than it.
    script=/usr/share/debootstrap/scripts/$suite
    [ -e "$script" ] || script=/usr/share/debootstrap/scripts/sid
    echo "making a minimal Debian $suite${arch:+ $arch} tree in $dir"
    debootstrap ${arch:+--arch=$arch} --variant=minbase --include=git,make "$suite" "$dir" "$mirror" "$script" \
        >"$dir.debootstrap.log" 2>&1 || { tail -n 5 "$dir.debootstrap.log" >&2; exit 1; }
    rm -f "$dir"/etc/apt/sources.list.d/*
    {
        echo "deb $mirror $suite main"
        [ "$suite" = testing ] || [ "$suite" = sid ] || echo "deb $mirror $suite-updates main"
    } >"$dir/etc/apt/sources.list"
    # A real testing machine follows its Release file each week; a mirror
    # may hold one past its Valid-Until date.
    [ "$suite" != testing ] || echo 'Acquire::Check-Valid-Until "false";' >"$dir/etc/apt/apt.conf.d/99leadgrab-valid-until"
    cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    rm -rf "$dir/root" && mkdir -m 700 "$dir/root"
    git clone -q "$repo" "$dir/root/leadgrab"
    [ -d "$repo/../shared" ] && cp -a "$repo/../shared" "$dir/root/shared"
    : >"$dir/.leadgrab-tree"
fi

root=$(cd "$dir" && pwd)
trap release_tree EXIT
trap 'exit 130' INT TERM
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
for d in dev dev/pts dev/shm; do mount --bind "/$d" "$root/$d"; done
set +e
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    sh -c 'cd "$HOME/leadgrab" && exec "$@"' sh "$@"
