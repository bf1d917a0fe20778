#!/bin/sh
# check-elf.sh OBJECT CLASS DATA MACHINE "EXPORTS" "IMPORTS" BASE_VERSION
#
# Checks an ELF plug-in from the binary with readelf: its class, byte order
# and machine; that it is a shared object whose defined global symbols are
# exactly EXPORTS and whose undefined ones are exactly IMPORTS; that it names
# no needed library and has no initialisation or finalisation of any kind nor
# text relocations; its version definitions: BASE_VERSION alone, as the
# base, or none when BASE_VERSION is "-"; unwind tables over its exports;
# and, for x86, no instruction on the registers of MMX or SSE, which an i686
# may lack.
set -u
object=$1 class=$2 data=$3 machine=$4 exports=$5 imports=$6 base_version=$7
subject=$object
. "$(dirname "$0")/check-common.sh"

header=$(readelf -h -W "$object") || exit 1
field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }
[ "$(field Class)" = "$class" ] || fail "class $(field Class), not $class"
[ "$(field Data)" = "$data" ] || fail "byte order $(field Data), not $data"
[ "$(field Machine)" = "$machine" ] || fail "machine $(field Machine), not $machine"
case "$(field Type)" in DYN*) ;; *) fail "type $(field Type), not a shared object" ;; esac
if [ "$machine" = "Intel 80386" ]; then
    code=$(i686-linux-gnu-objdump -d "$object") || exit 1
    printf '%s\n' "$code" | grep -qE '%[xy]?mm[0-9]' && fail "uses MMX or SSE registers"
fi

# Num: Value Size Type Bind Vis Ndx Name, for the global and weak symbols.
symbols=$(readelf --dyn-syms -W "$object" | awk '$5 == "GLOBAL" || $5 == "WEAK" { sub(/@.*/, "", $8); print $7, $8 }')
defined=$(printf '%s\n' "$symbols" | awk '$1 != "UND" { print $2 }')
undefined=$(printf '%s\n' "$symbols" | awk '$1 == "UND" { print $2 }')
same_words exports "$defined" "$exports"
same_words imports "$undefined" "$imports"

dynamic=$(readelf -d -W "$object")
for tag in NEEDED INIT FINI INIT_ARRAY FINI_ARRAY PREINIT_ARRAY TEXTREL; do
    printf '%s\n' "$dynamic" | grep -q "($tag)" && fail "has $tag"
done
sections=$(readelf -S -W "$object")
for name in .init .fini .init_array .fini_array .preinit_array .ctors .dtors; do
    printf '%s\n' "$sections" | grep -q " $name " && fail "has section $name"
done

# Unwind tables, found through the GNU_EH_FRAME segment, over each export:
# a host's error call throws a C++ exception through the plug-in's frames.
readelf -l -W "$object" | grep -q '^ *GNU_EH_FRAME ' || fail "no GNU_EH_FRAME segment"
ranges=$(readelf --debug-dump=frames "$object" | sed -n 's/.* FDE .*pc=\([0-9a-f]*\)\.\.\([0-9a-f]*\).*/\1 \2/p')
for name in $exports; do
    address=$(readelf --dyn-syms -W "$object" | awk -v n="$name" '{ sub(/@.*/, "", $8) } $8 == n { print $2 }')
    covered=no
    while read -r start end; do
        [ -n "$start" ] && [ $((0x$address)) -ge $((0x$start)) ] && [ $((0x$address)) -lt $((0x$end)) ] && covered=yes
    done <<END
$ranges
END
    [ $covered = yes ] || fail "no unwind table over $name"
done

versions=$(readelf -V -W "$object")
definitions=$(printf '%s\n' "$versions" | grep -c 'Rev: .*Index: ')
if [ "$base_version" = "-" ]; then
    [ "$definitions" -eq 0 ] || fail "has $definitions version definitions, none expected"
else
    [ "$definitions" -eq 1 ] || fail "has $definitions version definitions, not one"
    printf '%s\n' "$versions" | grep -q "Flags: BASE  *Index: 1  *Cnt: 1  *Name: $base_version\$" ||
        fail "no base version definition named $base_version"
    printf '%s\n' "$dynamic" | grep -q '(VERDEFNUM) *1$' || fail "VERDEFNUM is not 1"
fi

finish
