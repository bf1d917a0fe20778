#!/bin/sh
# sh release/debian-releases.sh SOURCE_DIR BUILD_DIR PACKAGE
#
# The release's Debian packages: for each of Debian 11, 12 and 13, the .deb
# built in a fresh minimal tree of that release (tools/debian-tree.sh, of this
# machine's processor; the trees at once) from the Octave package PACKAGE,
# this build's, and octave/debian/, as tools/debian-package.sh builds it with
# only the packages make deb needs installed. Each tree's out/deb/ goes to
# BUILD_DIR/debian/NN/, its .deb into BUILD_DIR/release/ with its line of
# SHA256SUMS. The .deb that the release already carries, this machine's own
# release's, must be the same bytes as its tree's. Where the trees cannot be
# had (not root, or no mirror), it says so in a line and leaves the release as
# it is.
set -u
source_dir=$1 build_dir=$2 package=$3
releases="11 12 13"
release=$build_dir/release
[ "$(id -u)" -eq 0 ] || {
    echo "release: no .deb built in trees of Debian $releases: making them needs root (tools/debian-tree.sh)"; exit 0; }

work=$(mktemp -d /var/tmp/leadgrab-releases.XXXXXX) || exit 1
# Never into a mount that a tree still holds.
trap 'grep -q " $work/" /proc/mounts || rm -rf --one-file-system "$work"' EXIT
for file in "$package" "$build_dir/source-date-epoch"; do cp "$file" "$work/"; done
package=$(basename "$package")

# build NN: the tree of Debian NN, made (exit 3 where it cannot be), then
# the package built in it.
build() {
    tree=$work/$1
    sh "$source_dir/tools/debian-tree.sh" "$1" "$tree" true || return 3
    mkdir "$tree/root/from"
    cp "$work/$package" "$work/source-date-epoch" "$tree/root/from/"
    sh "$source_dir/tools/debian-tree.sh" "$1" "$tree" sh -c \
        "sh tools/setup.sh deb out && sh tools/debian-package.sh /root/from/$package /root/from/source-date-epoch out/deb" || return 1
    rm -rf "$build_dir/debian/$1"
    mkdir -p "$build_dir/debian"
    cp -R "$tree/root/leadgrab/out/deb" "$build_dir/debian/$1"
}

echo "release: the .deb for Debian $releases, each built in a tree of its own release in $work"
# debian-tree.sh installs debootstrap where it is missing: once, before the rest.
command -v debootstrap >/dev/null || sh "$source_dir/tools/debian-tree.sh" 11 "$work/11" true >"$work/11.log" 2>&1
for r in $releases; do
    (
        start=$(date +%s)
        build "$r" >"$work/$r.log" 2>&1
        status=$?
        echo "$status $(($(date +%s) - start))" >"$work/$r.status"
    ) &
done
wait

failed=0 missing=
for r in $releases; do
    read -r status seconds <"$work/$r.status"
    case $status in
        0) deb=$(cd "$build_dir/debian/$r" && ls octave-leadgrab_*~deb"$r"_*.deb)
           echo "Debian $r: $deb in $seconds s: $(grep '^self-tests as built: ' "$work/$r.log")"
           grep '^[IN]: ' "$work/$r.log" | sed 's/^/    lintian: /'
           if [ -e "$release/$deb" ]; then
               cmp -s "$release/$deb" "$build_dir/debian/$r/$deb" ||
                   { echo "FAILED: Debian $r: the tree's $deb differs from this machine's"; failed=1; }
           else
               cp "$build_dir/debian/$r/$deb" "$release/"
               (cd "$release" && sha256sum "$deb" >>SHA256SUMS)
           fi ;;
        3) missing="$missing $r"; tail -n 3 "$work/$r.log" ;;
        *) tail -n 40 "$work/$r.log"; echo "FAILED: the .deb for Debian $r"; failed=1 ;;
    esac
done
[ -z "$missing" ] || echo "release: without the .deb for Debian$missing, whose tree could not be made (no mirror?)"
exit $failed
