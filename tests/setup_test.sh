#!/bin/sh
# sh tests/setup_test.sh: tools/setup.sh's choice of packages, as a user who
# is not root sees it, against apt and dpkg played by small programs of this
# test's own: what each release's apt has, and what is installed already.
# The first of octave-dev and liboctave-dev that apt has; the newest clang-N
# that has its runtime (16 before 22 without one, and before 9); the SPARC
# multilib of the cross compiler's own version, not a newer one that apt has;
# what is installed left out (an older clang with its runtime is enough, a
# multilib of another version is not); a package that apt lacks named as it
# stands; the i386 architecture added where Wine's 32-bit part needs it; and
# what each target says it installs them for.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
stubs=$(mktemp -d "${TMPDIR:-/tmp}/leadgrab-setup-test.XXXXXX") || exit 1
trap 'rm -rf "$stubs"' EXIT

# AVAILABLE: the packages apt has a candidate for; INSTALLED: those dpkg has;
# DEPENDS: g++-sparc64-linux-gnu's dependencies; FOREIGN: dpkg's foreign
# architectures. Apt knows every other name too, with no candidate, as it
# knows a virtual package; dpkg knows every other name asked for alone as one
# not installed (dpkg -l: un). Neither is one that setup may count as there.
cat >"$stubs/apt-cache" <<'EOF'
#!/bin/sh
case $1 in
    policy) candidate="(none)"
        for p in $AVAILABLE; do [ "$p" = "$2" ] && candidate=1.0; done
        printf '%s:\n  Installed: (none)\n  Candidate: %s\n' "$2" "$candidate" ;;
    pkgnames) for p in $AVAILABLE; do case $p in "$2"*) echo "$p" ;; esac; done ;;
    depends) [ "$2" = g++-sparc64-linux-gnu ] && for d in $DEPENDS; do echo "  Depends: $d"; done ;;
esac
exit 0
EOF
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
format=${2#-f=} wanted=$3 found=1
for p in $INSTALLED; do
    case $p in $wanted) found=0 ;; *) continue ;; esac
    case $format in
        '${Status}') printf 'install ok installed' ;;
        '${Package}\n') echo "$p" ;;
        '${Depends}') printf '%s' "$(echo $DEPENDS | sed 's/ /, /g')" ;;
    esac
done
[ $found = 1 ] && [ "$format" = '${Status}' ] && { printf 'unknown ok not-installed'; found=0; }
exit $found
EOF
printf '#!/bin/sh\necho "$FOREIGN"\n' >"$stubs/dpkg"
printf '#!/bin/sh\necho 1000\n' >"$stubs/id"
chmod +x "$stubs"/*

demo_13="build-essential cmake octave octave-dev gnuplot-nox fonts-freefont-otf ghostscript"
test_rest="libgtest-dev libbenchmark-dev valgrind g++-i686-linux-gnu g++-sparc64-linux-gnu libc6-dev-sparc-sparc64-cross
    qemu-user g++-mingw-w64-i686 wine llvm g++-mingw-w64-x86-64-posix googletest wine64 zip unzip
    dpkg-dev debhelper dh-octave lintian wine32:i386"
failed=0
# case NAME TARGET AVAILABLE INSTALLED DEPENDS FOREIGN EXPECTED: EXPECTED is
# the install line's packages, in the list's order, or "-" for none missing:
# then setup says nothing and lets make go on, else it stops make.
case_() {
    output=$(cd "$top" && PATH="$stubs:$PATH" AVAILABLE="$3" INSTALLED="$4" DEPENDS="$5" FOREIGN="$6" \
        sh tools/setup.sh "$2" "$stubs/out" 2>&1)
    status=$?
    line=$(printf '%s\n' "$output" | sed -n 's/^  sudo apt-get install --no-install-recommends //p')
    [ -n "$line" ] || line=-
    i386=$(printf '%s\n' "$output" | grep -c 'dpkg --add-architecture i386')
    expected=$(echo $7)
    if [ "$expected" = - ]; then expected_status=0; else expected_status=1; fi
    case $2 in
        demo) purpose="the Octave builds and the demo" ;;
        deb) purpose="the Octave builds and the Debian package" ;;
        test) purpose="the whole build and its tests" ;;
    esac
    if [ "$line" != "$expected" ]; then
        echo "FAILED: $1: installs '$line', not '$expected'"
        failed=1
    elif [ "$expected" != - ] && ! printf '%s\n' "$output" | grep -q "Debian packages for $purpose that are not installed"; then
        echo "FAILED: $1: says it installs them for other than $purpose: '$output'"
        failed=1
    elif [ "$status" != "$expected_status" ] || { [ "$expected" = - ] && [ -n "$output" ]; }; then
        echo "FAILED: $1: exits $status, not $expected_status, after '$output'"
        failed=1
    elif [ "$2" = test ] && [ -n "${8:-}" ] && [ "$i386" != "$8" ]; then
        echo "FAILED: $1: $i386 lines adding the i386 architecture, not $8"
        failed=1
    else
        echo "ok: $1"
    fi
}

case_ "13: octave-dev, the first of the two that apt has" demo \
    "$demo_13 liboctave-dev" "" "" "" "$demo_13"
case_ "11: liboctave-dev where apt has no octave-dev" demo \
    "build-essential cmake octave liboctave-dev gnuplot-nox fonts-freefont-otf ghostscript" "" "" "" \
    "build-essential cmake octave liboctave-dev gnuplot-nox fonts-freefont-otf ghostscript"
case_ "everything installed: nothing to say" demo "$demo_13" "$demo_13" "" "" "-"
case_ "the Debian package: its tools after what the Octave builds need" deb \
    "$demo_13 $test_rest" "build-essential cmake octave octave-dev" "" "" \
    "gnuplot-nox fonts-freefont-otf ghostscript dpkg-dev debhelper dh-octave lintian"
case_ "one missing: that one alone" demo "$demo_13" "build-essential cmake octave octave-dev gnuplot-nox ghostscript" \
    "" "" "fonts-freefont-otf"
# clang: 22 lacks its runtime, 9 sorts after 16 as text; the SPARC multilib
# of 15 is there, but the cross compiler is 14.
all_13="$demo_13 $test_rest clang-9 libclang-rt-9-dev clang-16 libclang-rt-16-dev clang-22
    gcc-14-multilib-sparc64-linux-gnu lib32stdc++-14-dev-sparc64-cross
    gcc-15-multilib-sparc64-linux-gnu lib32stdc++-15-dev-sparc64-cross"
# The cross compiler's version is that of its first dependency like g++-N-...,
# not of a later one.
sparc_13="cpp-sparc64-linux-gnu gcc-sparc64-linux-gnu g++-14-sparc64-linux-gnu g++-12-sparc64-linux-gnu"
case_ "the newest clang with its runtime, the multilib of the cross compiler's version" test \
    "$all_13" "" "$sparc_13" "" \
    "$demo_13 libgtest-dev libbenchmark-dev valgrind clang-16 libclang-rt-16-dev g++-i686-linux-gnu
     g++-sparc64-linux-gnu gcc-14-multilib-sparc64-linux-gnu lib32stdc++-14-dev-sparc64-cross
     libc6-dev-sparc-sparc64-cross qemu-user g++-mingw-w64-i686 wine wine32:i386 llvm
     g++-mingw-w64-x86-64-posix googletest wine64 zip unzip dpkg-dev debhelper dh-octave lintian" 1
installed_13="$demo_13 $test_rest clang-9 libclang-rt-9-dev g++-12-sparc64-linux-gnu
    gcc-12-multilib-sparc64-linux-gnu lib32stdc++-12-dev-sparc64-cross"
case_ "an older clang and the multilib of the installed cross compiler are enough" test \
    "$all_13" "$installed_13" "cpp-sparc64-linux-gnu g++-12-sparc64-linux-gnu" "i386" "-"
case_ "the multilib of another version than the cross compiler's is not" test \
    "$all_13" "$demo_13 $test_rest clang-9 libclang-rt-9-dev gcc-15-multilib-sparc64-linux-gnu lib32stdc++-15-dev-sparc64-cross" \
    "$sparc_13" "i386" \
    "g++-sparc64-linux-gnu gcc-14-multilib-sparc64-linux-gnu lib32stdc++-14-dev-sparc64-cross" 0
# Testing has no Wine: the line still names it, as apt will say it has none.
case_ "a package apt does not have is named as it stands" test \
    "$(echo " $all_13 " | sed 's/ wine / /; s/ wine64 / /; s/ wine32:i386 / /')" "$demo_13" "$sparc_13" "" \
    "libgtest-dev libbenchmark-dev valgrind clang-16 libclang-rt-16-dev g++-i686-linux-gnu
     g++-sparc64-linux-gnu gcc-14-multilib-sparc64-linux-gnu lib32stdc++-14-dev-sparc64-cross
     libc6-dev-sparc-sparc64-cross qemu-user g++-mingw-w64-i686 llvm g++-mingw-w64-x86-64-posix
     googletest zip unzip dpkg-dev debhelper dh-octave lintian wine wine32:i386 wine64" 1
case_ "a cross compiler whose multilib apt lacks: its name alone, without the line's colon" test \
    "$(echo " $all_13 " | sed 's/ gcc-14-multilib-sparc64-linux-gnu / /')" "$demo_13 $test_rest clang-9 libclang-rt-9-dev" \
    "$sparc_13" "i386" "g++-sparc64-linux-gnu" 0
exit $failed
