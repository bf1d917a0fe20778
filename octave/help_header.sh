#!/bin/sh
# Writes the help text of leadgrab.m (its comment lines, the leading % taken
# off) as the C string LEADGRAB_HELP, the docstring of the Octave-native build.
# Usage: sh help_header.sh leadgrab.m > leadgrab_help.h
set -eu
echo '/* Made from leadgrab.m by help_header.sh. */'
echo '#define LEADGRAB_HELP \'
sed -e 's/^%//' -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/^/    "/' -e 's/$/\\n" \\/' "$1"
echo '    ""'
