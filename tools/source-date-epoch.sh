#!/bin/sh
# source-date-epoch.sh SOURCE_DIR FILE
#
# Writes into FILE the time, in seconds since 1970, that every member of the
# archives carries: SOURCE_DATE_EPOCH when it is set, else the time of the
# commit when SOURCE_DIR is the top of a git checkout, else midnight (UTC) of
# the Date in the Octave package's DESCRIPTION. FILE is left untouched when it
# already holds that time, so that what depends on it is not made again.
set -eu
source_dir=$1 file=$2
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    time=$SOURCE_DATE_EPOCH
elif [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ]; then
    time=$(git -C "$source_dir" log -1 --format=%ct)
else
    date=$(sed -n 's/^Date: *//p' "$source_dir/octave/package/DESCRIPTION")
    time=$(date -u -d "$date" +%s)
fi
case $time in
    ''|*[!0-9]*) echo "source-date-epoch.sh: not a time in seconds: '$time'" >&2; exit 1 ;;
esac
[ -f "$file" ] && [ "$(cat "$file")" = "$time" ] || echo "$time" > "$file"
