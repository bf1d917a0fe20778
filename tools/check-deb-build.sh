#!/bin/sh
# sh tools/check-deb-build.sh DIR [CHECK...]
#
# Checks what tools/debian-package.sh built in DIR, as it builds it (every
# CHECK by default), and fails on any fault, saying which:
#   self-tests  the build's log, DIR/build.log, says that Octave ran the
#               self-tests to their end (status 0, within their time limit)
#               and that every test of the .deb's test files (its *.m and
#               *-tst files: %!test, %!assert, %!error ... blocks) ran and
#               passed
#   source      the source package is there (.dsc, .orig.tar.gz and
#               .debian.tar.xz), its archives' members 644, 755 or a
#               directory 755
#   hardening   the .deb's .oct files: ELF shared objects with BIND_NOW and
#               a RELRO segment that call the stack protector, compiled with
#               -D_FORTIFY_SOURCE=2 and -fstack-protector-strong (by the log)
#   copyright   the .deb's copyright names each sample record it ships
#               (every *.dat) with its licence, ODC-By-1.0 quoted whole, and
#               the attribution that licence asks for
#   lintian     lintian finds no error and no warning in the .changes
set -u
dir=$1
shift
[ $# -gt 0 ] || set -- self-tests source hardening copyright lintian
failed=0
fail() { echo "check-deb-build.sh: $*" >&2; failed=1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/leadgrab-deb-check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
deb=$(ls "$dir"/octave-leadgrab_*.deb 2>/dev/null)
[ -f "$deb" ] || { echo "check-deb-build.sh: no .deb in $dir" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/deb" || exit 1
log=$dir/build.log

check_self_tests() {
    # Octave's test counts each such block as one test.
    tests=$(find "$work/deb" -type f \( -name '*.m' -o -name '*-tst' \) -exec cat {} + |
        grep -cE '^%!(assert|error|fail|test|testif|warning|xtest)([^A-Za-z0-9_]|$)')
    [ "$tests" -gt 0 ] || fail "the .deb holds no self-test"
    ended=$(grep '^self-tests: ' "$log")
    case $ended in
        "self-tests: Octave ended with status 0 after "*) ;;
        "") fail "the build's log says nothing of how the self-tests' Octave ended: were they run?" ;;
        *) fail "$ended" ;;
    esac
    summary=$(grep '^Summary: ' "$log")
    [ "$summary" = "Summary: $tests tests, $tests passed, 0 known failures, 0 skipped" ] ||
        fail "the .deb holds $tests self-tests, the build's log says: ${summary:-no Summary line, no self-test ran}"
}

check_source() {
    for kind in .dsc .orig.tar.gz .debian.tar.xz; do
        [ -f "$(ls "$dir"/octave-leadgrab_*$kind 2>/dev/null)" ] || fail "no source package $kind in $dir"
    done
    for archive in "$dir"/octave-leadgrab_*.orig.tar.gz "$dir"/octave-leadgrab_*.debian.tar.xz; do
        [ -f "$archive" ] || continue
        tar -tvf "$archive" | awk -v a="${archive##*/}" '
            $1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/ { print a ": " $1 " " $6; bad = 1 }
            END { exit bad }' > "$work/modes" || fail "members not 644, 755 or a directory 755: $(cat "$work/modes")"
    done
}

check_hardening() {
    octs=$(find "$work/deb" -name '*.oct')
    [ -n "$octs" ] || fail "the .deb holds no .oct"
    for oct in $octs; do
        name=${oct#"$work/deb"}
        readelf -hW "$oct" | grep -q 'Type: *DYN' || fail "$name is not a shared object"
        readelf -dW "$oct" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$name: no BIND_NOW"
        readelf -lW "$oct" | grep -q GNU_RELRO || fail "$name: no RELRO segment"
        readelf --dyn-syms -W "$oct" | grep -q ' UND __stack_chk_fail' || fail "$name: no stack protector"
    done
    # The compiler as mkoctfile names it: g++, or with the target's triplet (x86_64-linux-gnu-g++).
    lines=$(grep -E '^([A-Za-z0-9_]+-)*(g\+\+|gcc)(-[0-9.]+)? (.* )?-c ' "$log")
    compiled=$(printf '%s' "$lines" | grep -c '^')
    hardened=$(printf '%s' "$lines" | grep -e '-D_FORTIFY_SOURCE=2' | grep -c -e '-fstack-protector-strong')
    [ "$compiled" -gt 0 ] && [ "$hardened" -eq "$compiled" ] ||
        fail "$hardened of $compiled compiler lines in the build's log with -D_FORTIFY_SOURCE=2 and -fstack-protector-strong"
}

check_copyright() {
    copyright=$(find "$work/deb" -path '*/usr/share/doc/octave-leadgrab/copyright')
    [ -f "$copyright" ] || { fail "the .deb holds no copyright"; return; }
    # The licence's paragraph, quoted whole: its last section is there.
    awk '/^License: ODC-By-1.0$/ { p = 1; next } p && /^[^ ]/ { p = 0 } p' "$copyright" > "$work/odc-by"
    grep -q '^ 10.4 Choice of law\.' "$work/odc-by" || fail "the copyright quotes no whole ODC-By-1.0"
    for record in $(find "$work/deb" -name '*.dat'); do
        base=${record##*/}
        # The Files paragraph whose patterns name the record.
        awk -v base="$base" '
            /^Files:/ { p = 0; for (i = 2; i <= NF; i++) if ($i ~ ("/" base "$") || $i == base) p = 1 }
            /^$/ { if (p) exit; next }
            p' "$copyright" > "$work/stanza"
        [ -s "$work/stanza" ] || { fail "the copyright names no ${record#"$work/deb"}"; continue; }
        grep -q '^License: ODC-By-1.0$' "$work/stanza" || fail "the copyright gives $base no ODC-By-1.0"
        grep -q 'Moody GB, Mark RG\. "The impact of the MIT-BIH Arrhythmia Database\."' "$work/stanza" ||
            fail "the copyright gives $base no attribution"
    done
}

check_lintian() {
    status=0
    report=$(lintian --fail-on error,warning --display-info "$dir"/octave-leadgrab_*.changes 2>&1) || status=$?
    # lintian says so when it runs as root; nothing else comes of it.
    printf '%s\n' "$report" | grep -v '^running with root privileges' || true
    [ $status -eq 0 ] || fail "lintian reports an error or a warning"
}

for check in "$@"; do
    case $check in
        self-tests) check_self_tests ;;
        source) check_source ;;
        hardening) check_hardening ;;
        copyright) check_copyright ;;
        lintian) check_lintian ;;
        *) echo "check-deb-build.sh: no check $check" >&2; exit 2 ;;
    esac
done
exit $failed
