#!/bin/sh
# check-release.sh SOURCE_DIR BUILD_DIR VERSION DEB_NAME
#
# Makes the release again from a copy of the sources in another folder (a
# clone at the same commit, when SOURCE_DIR is a git checkout, holding the
# files as they stand in SOURCE_DIR), in another build tree, later, under
# another umask and time zone, and requires the SHA256SUMS of BUILD_DIR's
# release. Then checks BUILD_DIR's release: the sums; every archive's
# members, in the order of their names (but the .deb's, in dpkg's order),
# owned by 0/0 in the tars, by root in the .deb, and with no extra
# attributes in the zip; each plug-in archive's members exactly; that each
# plug-in in them is the one BUILD_DIR's harness ran against; that the
# Debian package DEB_NAME holds the native function, its self-tests and the
# sample record, and a copyright that names the record's licence and
# attribution; and that the second build, whose build options would leave
# the self-tests out, ran them and made the same source package.
set -u
source_dir=$1 build_dir=$2 version=$3 deb_name=$4
release=$build_dir/release
subject=release
. "$source_dir/platforms/check-common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/leadgrab-release.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
copy=$work/sources second=$work/build
(
    set -e
    umask 077
    export TZ=LEADGRAB-5:30  # a zone 5:30 east of UTC
    unset MAKEFLAGS MFLAGS MAKELEVEL
    # A user's build options that would leave the .deb's self-tests out.
    export DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck
    if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ]; then
        git clone -q --shared --no-checkout "$source_dir" "$copy"
        git -C "$copy" update-ref --no-deref HEAD "$(git -C "$source_dir" rev-parse HEAD)"
    else
        mkdir "$copy"
    fi
    # The files, without git's own or a build tree inside the sources.
    set -- --exclude=./.git
    case $build_dir/ in "$source_dir"/*) set -- "$@" --exclude="./${build_dir#"$source_dir"/}" ;; esac
    (cd "$source_dir" && tar "$@" -cf - .) |
        tar -C "$copy" --no-same-permissions -m -xf -
    cmake -S "$copy" -B "$second" -G "Unix Makefiles" --log-level=WARNING
    cmake --build "$second" --target release -j "$(nproc)"
) > "$work/second-build.log" 2>&1 || { cat "$work/second-build.log"; echo "FAILED: the second build"; exit 1; }

# The .deb of each other Debian release, which make release adds from a tree
# of its own (debian-releases.sh, which compares them), the second build does not make.
built_here() { awk -v own="$deb_name" '$2 !~ /^octave-leadgrab_.*\.deb$/ || $2 == own' "$1"; }
[ "$(built_here "$release/SHA256SUMS")" = "$(cat "$second/release/SHA256SUMS")" ] ||
    fail "the second build's SHA256SUMS differ: $(built_here "$release/SHA256SUMS" | diff - "$second/release/SHA256SUMS")"
(cd "$release" && sha256sum -c --quiet SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
# The same source package too.
for file in "$build_dir"/deb/*.dsc "$build_dir"/deb/*.orig.tar.gz "$build_dir"/deb/*.debian.tar.xz; do
    cmp -s "$file" "$second/deb/${file##*/}" || fail "the second build's ${file##*/} differs, or is not there"
done

# listing ARCHIVE: "MODE NAME" for each member, in the archive's order;
# a member owned by other than 0/0 (root in a .deb), or with extra
# attributes, fails.
listing() {
    case $1 in
        *.tar.gz)
            tar --numeric-owner -tvzf "$1" | awk -v a="$1" '
                $2 != "0/0" { print "owner " $2 " of " $6 " in " a > "/dev/stderr" }
                { print $1, $6 }' ;;
        *.zip)
            zipinfo "$1" | awk -v a="$1" '
                $1 !~ /^[-d]/ { next }
                $5 !~ /-$/ { print "extra attributes on " $9 " in " a > "/dev/stderr" }
                { print $1, $9 }' ;;
        *.deb)
            dpkg-deb -c "$1" | awk -v a="$1" '
                $2 != "root/root" { print "owner " $2 " of " $6 " in " a > "/dev/stderr" }
                { print $1, $6 }' ;;
    esac
}
in_name_order() { [ "$(printf '%s\n' "$1" | awk '{ print $2 }')" = "$(printf '%s\n' "$1" | awk '{ print $2 }' | LC_ALL=C sort)" ]; }

for archive in $(awk '{ print $2 }' "$release/SHA256SUMS"); do
    members=$(listing "$release/$archive" 2> "$work/listing-faults")
    [ -s "$work/listing-faults" ] && fail "$(cat "$work/listing-faults")"
    # A .deb's members come in the order dpkg-deb gives them.
    case $archive in
        *.deb) ;;
        *) in_name_order "$members" || fail "$archive: members not in the order of their names" ;;
    esac
done

# check_plugin PLATFORM FILE FORMAT
check_plugin() {
    folder=leadgrab-$version-$1 archive=$release/leadgrab-$version-$1.$3
    expected=$(printf '%s\n' "drwxr-xr-x $folder/" "-rw-r--r-- $folder/LICENSE" "-rw-r--r-- $folder/README.txt" \
        "-rw-r--r-- $folder/leadgrab.m" "-rwxr-xr-x $folder/$2" "-rw-r--r-- $folder/mitdb-100-first-minute.dat" |
        LC_ALL=C sort -k 2)
    found=$(listing "$archive" 2> /dev/null)
    [ "$found" = "$expected" ] || fail "$archive holds
$found
not
$expected"
    case $3 in
        tar.gz) tar -xzOf "$archive" "$folder/$2" > "$work/$2" ;;
        zip) unzip -p "$archive" "$folder/$2" > "$work/$2" ;;
    esac
    cmp -s "$work/$2" "$build_dir/$1/$2" || fail "$archive: $2 is not $build_dir/$1/$2"
}
check_plugin linux-x86 leadgrab.mexglx tar.gz
check_plugin solaris-sparc leadgrab.mexsol tar.gz
check_plugin windows-x86 leadgrab.dll zip

deb_members=$(listing "$release/$deb_name" 2> /dev/null | awk '{ print $2 }')
for member in "/leadgrab-$version/[^/]*-api-v[0-9]*/leadgrab\.oct" "/leadgrab-$version/[^/]*-api-v[0-9]*/leadgrab\.cc-tst" \
    "/leadgrab-$version/examples/mitdb-100-first-minute\.dat" "/leadgrab-$version/examples/README\.md" \
    "/usr/share/doc/octave-leadgrab/copyright"; do
    printf '%s\n' "$deb_members" | grep -q "$member\$" || fail "$deb_name holds no $member"
done

sh "$source_dir/tools/check-deb-build.sh" "$release" copyright || fail "$deb_name: its copyright"

[ $failed -eq 0 ] && echo "release: the same bytes from a second build; members and plug-ins as expected"
exit $failed
