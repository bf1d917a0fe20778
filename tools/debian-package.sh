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
# builds its Octave packages, with dh-octave, whose build installs the
# package with pkg and runs its self-tests against what it installed (under
# a time limit, Octave's status counted: debian/checkvars). Every file
# carries the time in TIME_FILE (SOURCE_DATE_EPOCH), so that the same
# sources give the same packages wherever they are built.
# tools/check-deb-build.sh then checks the result (every self-test ran and
# passed, the source package's modes, the .oct's hardening, the copyright,
# lintian's errors and warnings); only a result that passes is moved into
# OUT. The build's own output goes to OUT/build.log.
set -eu
archive=$1 time=$(cat "$2") out=$3
debian=$(cd "$(dirname "$0")/../octave/debian" && pwd)
version=$(basename "$archive" .tar.gz)
version=${version#leadgrab-}
packaged=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
[ "${packaged%-*}" = "$version" ] || {
    echo "debian-package.sh: octave/debian/changelog packages $packaged, the archive is $version" >&2; exit 1; }

rm -rf "$out"
case $out in /*) ;; *) out=$PWD/$out ;; esac
build=$out/build source=$out/build/octave-leadgrab-$version
mkdir -p "$source"
cp "$archive" "$build/octave-leadgrab_$version.orig.tar.gz"
tar -C "$source" --strip-components=1 -xzf "$archive"
cp -R "$debian" "$source/debian"
# Its modes as the archive's, whatever the umask of the checkout.
chmod -R a=rX,u+w "$source/debian"

# The make that started this one passes nothing on, and no build option or
# profile leaves the self-tests out.
unset MAKEFLAGS MFLAGS MAKELEVEL DEB_BUILD_OPTIONS DEB_BUILD_PROFILES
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
) >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    mv "$build/build.log" "$out"
    rm -rf "$build"
    echo "debian-package.sh: the build failed; its output: $out/build.log" >&2
    exit 1
}
grep -e '^self-tests: ' -e '^Summary: ' "$build/build.log" | sed 's/^Summary: /self-tests as built: &/'
rm -rf "$source"
sh "$(dirname "$0")/check-deb-build.sh" "$build" || {
    mv "$build/build.log" "$out"
    rm -rf "$build"
    echo "debian-package.sh: the packages built fail their checks; the build's output: $out/build.log" >&2
    exit 1
}
mv "$build"/* "$out"
rmdir "$build"
ls "$out"/*.deb
