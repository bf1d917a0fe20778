#!/bin/sh
# check-pe.sh DLL MODULE "EXPORT" "IMPORTS FROM matlab.exe" "IMPORTS FROM msvcrt.dll"
#
# Checks the Windows plug-in from the binary with the MinGW objdump and
# llvm-readobj: a 32-bit x86 PE DLL with an entry of its own; an export
# directory naming MODULE that holds EXPORT alone, at ordinal 1; imports from
# matlab.exe and msvcrt.dll alone, exactly those named; one string-table
# resource, block 7 in language 1033; and no instruction on the registers of
# MMX or SSE, which an i686 may lack.
set -u
dll=$1 module=$2 export_name=$3 host_imports=$4 runtime_imports=$5
subject=$dll
. "$(dirname "$0")/check-common.sh"

headers=$(i686-w64-mingw32-objdump -p "$dll") || exit 1
printf '%s\n' "$headers" | grep -q 'file format pei-i386' || fail "not a 32-bit x86 PE image"
printf '%s\n' "$headers" | grep -q '^Magic[[:space:]]*010b' || fail "not PE32"
printf '%s\n' "$headers" | grep -q '^[[:space:]]*DLL$' || fail "not a DLL"
printf '%s\n' "$headers" | grep -q '^AddressOfEntryPoint[[:space:]]*0*[1-9a-f]' || fail "no DLL entry"
code=$(i686-w64-mingw32-objdump -d "$dll") || exit 1
printf '%s\n' "$code" | grep -qE '%[xy]?mm[0-9]' && fail "uses MMX or SSE registers"

# The export directory: its module name, the ordinal base and the one name.
# Binutils 2.40 lists a name as "[   0] _mexFunction", 2.44 as
# "[   0] +base[   1]  0000 _mexFunction": the name is the last word.
exports=$(printf '%s\n' "$headers" | sed -n '/^The Export Tables/,/^PE File Base Relocations/p')
printf '%s\n' "$exports" | grep -q "^Name[[:space:]]*[0-9a-f]* $module\$" || fail "export directory does not name $module"
printf '%s\n' "$exports" | grep -q '^Ordinal Base[[:space:]]*1$' || fail "ordinal base is not 1"
names=$(printf '%s\n' "$exports" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,$p' |
    awk '/^[[:space:]]*\[ *[0-9]+\]/ { print $NF }')
[ "$names" = "$export_name" ] || fail "exports '$names', not $export_name alone"
addresses=$(printf '%s\n' "$exports" | sed -n '/^Export Address Table --/,/^\[Ordinal\/Name Pointer\] Table/p' |
    grep '+base\[')
printf '%s\n' "$addresses" | grep -q '^[[:space:]]*\[   0\] +base\[   1\]' &&
    [ "$(printf '%s\n' "$addresses" | wc -l)" -eq 1 ] || fail "the export is not ordinal 1 alone"

# Imports: each "DLL Name:" line, then a line for each import, its name last
# ("<none>" for one by ordinal), after its hint (2.40) or ordinal and hint (2.44).
imports=$(printf '%s\n' "$headers" | awk '
    /DLL Name:/ { dll = $3; next }
    NF == 0 { dll = ""; next }
    dll != "" && $1 != "vma:" { print dll, $NF }')
dlls=$(printf '%s\n' "$imports" | awk '{ print $1 }' | sort -u | tr '\n' ' ')
[ "$dlls" = "matlab.exe msvcrt.dll " ] || fail "imports from $dlls, not matlab.exe and msvcrt.dll alone"
from() { printf '%s\n' "$imports" | awk -v dll="$1" '$1 == dll { print $2 }'; }
same_words "imports from matlab.exe" "$(from matlab.exe)" "$host_imports"
same_words "imports from msvcrt.dll" "$(from msvcrt.dll)" "$runtime_imports"

# The resources: one entry, a string table, block 7, language 1033.
resources=$(llvm-readobj --coff-resources "$dll") || exit 1
printf '%s\n' "$resources" | grep -q 'Total Number of Resources: 1$' || fail "not exactly one resource"
printf '%s\n' "$resources" | tr -d '\n' | grep -q 'Type: STRINGTABLE (ID 6) \[.*Name: (ID 7) \[.*Language: (ID 1033) \[' ||
    fail "no string block 7 in language 1033"

finish
