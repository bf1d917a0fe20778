#!/bin/sh
# sh tests/debian_package_test.sh DEB_DIR ARCHIVE TIME_FILE BUILD_DIR: what
# the Debian package's build lets through. tools/check-deb-build.sh against
# copies of the build in DEB_DIR (what make deb made), each with one fault
# planted: no self-test or one fewer passed, Octave's end not said or not
# well, a source package member of another mode or none, an .oct without
# BIND_NOW or RELRO, a compiler line without fortify, a copyright without
# the record, its attribution or the licence whole, a lintian warning (an
# empty file among the docs). Then three builds of ARCHIVE by a copy of
# tools/debian-package.sh and octave/debian/: with build options that would
# leave the self-tests out (they run); with a self-test that kills Octave,
# and with one that outlasts a time limit of 3 s (dpkg-buildpackage fails in
# each, saying so, and leaves no .deb). And the configure of BUILD_DIR,
# which names the .deb by the changelog, runs again when the changelog or
# DESCRIPTION changes.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
deb_dir=$1 archive=$2 time_file=$3 build_dir=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/leadgrab-deb-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failed=0
deb_name=$(cd "$deb_dir" && ls octave-leadgrab_*.deb) || { echo "FAILED: no .deb in $deb_dir"; exit 1; }

# fresh: a copy of the build in $scratch/build.
fresh() { rm -rf "$scratch/build" && cp -R "$deb_dir" "$scratch/build"; }
# check NAME EXPECTED [CHECK]: check-deb-build.sh CHECK (every check by
# default) on $scratch/build fails saying EXPECTED (an extended regular
# expression), or with EXPECTED "-", passes.
check() {
    said=$(sh "$top/tools/check-deb-build.sh" "$scratch/build" ${3:-} 2>&1)
    status=$?
    if [ "$2" = - ]; then
        [ $status -eq 0 ] && echo "ok: $1" || { echo "FAILED: $1: $said"; failed=1; }
    elif [ $status -ne 0 ] && printf '%s\n' "$said" | grep -qE "$2"; then
        echo "ok: $1"
    else
        echo "FAILED: $1: exits $status, saying: $said"
        failed=1
    fi
}
# in_log SED: the build's log edited so.
in_log() { sed -i "$1" "$scratch/build/build.log"; }
# repack COMMAND: the .deb unpacked, COMMAND run in its tree, packed again
# with its md5sums made anew, and the .changes given its new sums and size.
repack() {
    deb=$scratch/build/$deb_name changes=$(ls "$scratch"/build/*.changes) # the source and the binary package's
    rm -rf "$scratch/tree" && dpkg-deb -R "$deb" "$scratch/tree" && (cd "$scratch/tree" && eval "$1" &&
        find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums)
    old_size=$(stat -c %s "$deb") old_sums=$(md5sum < "$deb"; sha1sum < "$deb"; sha256sum < "$deb")
    dpkg-deb --root-owner-group -b "$scratch/tree" "$deb" >/dev/null
    new_size=$(stat -c %s "$deb") new_sums=$(md5sum < "$deb"; sha1sum < "$deb"; sha256sum < "$deb")
    for k in 1 2 3; do
        sed -i "s/$(echo "$old_sums" | sed -n "${k}p" | cut -d' ' -f1)/$(echo "$new_sums" | sed -n "${k}p" | cut -d' ' -f1)/" $changes
    done
    sed -i "s/ $old_size \(.*$deb_name\)\$/ $new_size \1/" $changes
}
summary=$(grep '^Summary: ' "$deb_dir/build.log")
n=$(echo "$summary" | sed 's/^Summary: \([0-9]*\) tests.*/\1/')

fresh; check "the build as made passes every check" -
fresh; in_log "s/^Summary: .*/Summary: 0 tests, 0 passed, 0 known failures, 0 skipped/"
check "no self-test ran" "holds $n self-tests, the build's log says: Summary: 0 tests" self-tests
fresh; in_log "s/^Summary: .*/Summary: $n tests, $((n - 1)) passed, 0 known failures, 0 skipped/"
check "one self-test failed" "holds $n self-tests" self-tests
fresh; in_log "/^Summary: /d"
check "no Summary line" "no Summary line" self-tests
fresh; in_log "/^self-tests: /d"
check "Octave's end not said (no time limit)" "says nothing of how the self-tests' Octave ended" self-tests
fresh; in_log "s/^self-tests: .*/self-tests: Octave ended with status 136 after 0 s (time limit 60 s)/"
check "Octave ended with status 136" "status 136" self-tests
fresh; rm "$scratch"/build/*.dsc
check "no .dsc" "no source package .dsc" source
for mode in 0600 0700 0666 0444; do
    fresh; rm -rf "$scratch/debian" && mkdir "$scratch/debian" && tar -C "$scratch/debian" -xf "$scratch"/build/*.debian.tar.xz
    chmod "$mode" "$scratch/debian/debian/control"
    tar -C "$scratch/debian" --owner=0 --group=0 -cJf "$(ls "$scratch"/build/*.debian.tar.xz)" debian
    check "a member of the .debian.tar.xz with mode $mode" "debian.tar.xz: .* debian/control" source
done
fresh; cc -shared -fPIC -Wl,-z,lazy -Wl,-z,norelro -o "$scratch/plain.oct" -x c /dev/null
repack "cp '$scratch/plain.oct' \$(find . -name leadgrab.oct)"
check "an .oct without BIND_NOW, RELRO or stack protector" "no BIND_NOW" hardening
check "an .oct without RELRO" "no RELRO segment" hardening
check "an .oct without stack protector" "no stack protector" hardening
fresh; in_log "0,/-D_FORTIFY_SOURCE=2 /s///"
check "a compiler line without fortify" "with -D_FORTIFY_SOURCE=2" hardening
copyright='$(find . -path "*/doc/octave-leadgrab/copyright")'
fresh; repack "awk '/^Files: inst\\/examples/ { skip = 1 } /^\$/ { skip = 0 } !skip' $copyright > c && mv c $copyright"
check "the copyright without the record's paragraph" "names no .*mitdb-100-first-minute.dat" copyright
fresh; repack "grep -v 'Moody GB, Mark RG\\. \"The impact' $copyright > c && mv c $copyright"
check "the copyright without the attribution" "gives mitdb-100-first-minute.dat no attribution" copyright
fresh; repack "sed -i '/^ 10.4 Choice of law/,\$d' $copyright"
check "the copyright with ODC-By-1.0 cut short" "quotes no whole ODC-By-1.0" copyright
fresh; repack ": > usr/share/doc/octave-leadgrab/NOTES"
check "a lintian warning: an empty file among the docs" "W: octave-leadgrab: zero-byte-file-in-doc-directory" lintian
printf '%s\n' "$said" | grep '^E: ' && { echo "FAILED: the .deb repacked gives lintian errors"; failed=1; }

for input in octave/debian/changelog octave/package/DESCRIPTION; do
    grep -qF "\"$top/$input\"" "$build_dir/CMakeFiles/Makefile.cmake" &&
        echo "ok: $input is an input of the configure" || { echo "FAILED: $input is not an input of the configure"; failed=1; }
done

# build NAME EXPECTED [ENV...]: the copy's build of $scratch/archive.tar.gz
# says EXPECTED (a regular expression) and leaves a .deb, or with EXPECTED
# starting "fails:", fails in dpkg-buildpackage itself saying the rest and
# leaves none.
build() {
    name=$1 expected=$2
    shift 2
    said=$(env "$@" sh "$scratch/copy/tools/debian-package.sh" "$scratch/archive/leadgrab-$version.tar.gz" "$time_file" "$scratch/out" 2>&1)
    status=$?
    debs=$(ls "$scratch"/out/*.deb 2>/dev/null | wc -l)
    case $expected in
        fails:*) [ $status -ne 0 ] && [ "$debs" -eq 0 ] && printf '%s\n' "$said" | grep -qE "${expected#fails:}" &&
            printf '%s\n' "$said" | grep -q '^debian-package.sh: the build failed' ;;
        *) [ $status -eq 0 ] && [ "$debs" -gt 0 ] && printf '%s\n' "$said" | grep -qE "$expected" ;;
    esac && echo "ok: $name" || { echo "FAILED: $name: exits $status, $debs .deb, saying: $said"; failed=1; }
}
version=$(basename "$archive" .tar.gz) && version=${version#leadgrab-}
mkdir -p "$scratch/copy/tools" "$scratch/copy/octave" "$scratch/archive"
cp "$top/tools/debian-package.sh" "$top/tools/check-deb-build.sh" "$top/tools/debian-version.sh" "$scratch/copy/tools"
cp -R "$top/octave/debian" "$scratch/copy/octave"
cp "$archive" "$scratch/archive"
build "nocheck in the build options and profiles: the self-tests run" "^self-tests as built: $summary\$" \
    DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck
# plant TEST: the archive with TEST added to the native entry's self-tests.
plant() {
    rm -rf "$scratch/archive" && mkdir "$scratch/archive" && tar -C "$scratch/archive" -xzf "$archive"
    printf '%s\n' '' '/*' '%!test' "%! $1" '*/' >> "$scratch/archive/leadgrab-$version/src/leadgrab.cc"
    tar -C "$scratch/archive" -czf "$scratch/archive/leadgrab-$version.tar.gz" "leadgrab-$version"
}
plant 'kill (getpid (), 9);'
build "a self-test that kills Octave" "fails:self-tests: Octave ended with status 137"
plant 'pause (60);'
sed -i 's/^self_test_seconds=.*/self_test_seconds=3/' "$scratch/copy/octave/debian/checkvars"
build "a self-test that outlasts the time limit" "fails:self-tests: stopped at their time limit of 3 s"
exit $failed
