#!/bin/sh
# sh tools/debian-package.sh ARCHIVE TIME_FILE OUT
#
# Builds the Debian source package octave-leadgrab, the Octave package
# ARCHIVE as its upstream tarball with octave/debian/ beside it, and the
# binary package for the release and processor of this system, into OUT
# (made anew). The binary package carries this release's version
# (tools/debian-version.sh) in a changelog entry of its own, written over the
# source package's as sbuild's --append-to-version writes one, so that every
# release builds from the same source package. Both are built as Debian
# builds its Octave packages, with dh-octave, whose
# build installs the package with pkg and runs its self-tests against what
# it installed, failing when one fails. Every file carries the time in
# TIME_FILE (SOURCE_DATE_EPOCH), so that the same sources give the same
# .deb wherever they are built. lintian then checks the result and fails on
# an error or a warning. The build's own output goes to OUT/build.log.
set -eu
archive=$1 time=$(cat "$2") out=$3
debian=$(cd "$(dirname "$0")/../octave/debian" && pwd)
version=$(basename "$archive" .tar.gz)
version=${version#leadgrab-}
packaged=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
[ "${packaged%-*}" = "$version" ] || {
    echo "debian-package.sh: octave/debian/changelog packages $packaged, the archive is $version" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/build/octave-leadgrab-$version"
case $out in /*) ;; *) out=$PWD/$out ;; esac
source=$out/build/octave-leadgrab-$version
cp "$archive" "$out/build/octave-leadgrab_$version.orig.tar.gz"
tar -C "$source" --strip-components=1 -xzf "$archive"
cp -R "$debian" "$source/debian"
# Its modes as the archive's, whatever the umask of the checkout.
chmod -R a=rX,u+w "$source/debian"

# The make that started this one passes nothing on, and no build option
# leaves the self-tests out.
unset MAKEFLAGS MFLAGS MAKELEVEL DEB_BUILD_OPTIONS
binary=$(sh "$(dirname "$0")/debian-version.sh" "$debian/changelog")
# release_entry: the changelog with the binary package's entry for this release on top.
release_entry() {
    (. /etc/os-release && printf '%s (%s) %s; urgency=medium\n\n  * Built for Debian %s.\n\n -- %s  %s\n\n' \
        octave-leadgrab "$binary" "$VERSION_CODENAME" "$VERSION_ID" \
        "$(dpkg-parsechangelog -S Maintainer)" "$(LC_ALL=C date -u -R -d "@$time")")
    cat debian/changelog
}
(
    cd "$source" && export SOURCE_DATE_EPOCH=$time && dpkg-buildpackage -us -uc -S &&
        { [ "$binary" = "$packaged" ] || { release_entry >debian/changelog.new && mv debian/changelog.new debian/changelog; }; } &&
        dpkg-buildpackage -us -uc -b
) >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "debian-package.sh: the build failed; its output: $out/build.log" >&2
    exit 1
}
grep '^Summary: ' "$out/build.log" | sed 's/^/self-tests as built: /'
rm -rf "$source"
mv "$out"/build/* "$out"
rmdir "$out/build"
status=0
report=$(lintian --fail-on error,warning --display-info "$out"/*.changes 2>&1) || status=$?
# lintian says so when it runs as root; nothing else comes of it.
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ $status -eq 0 ] || { echo "debian-package.sh: lintian reports an error or a warning" >&2; exit 1; }
ls "$out"/*.deb
