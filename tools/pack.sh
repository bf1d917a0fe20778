#!/bin/sh
# pack.sh TIME_FILE ARCHIVE FOLDER
#
# Packs FOLDER, a staged copy, into ARCHIVE (.tar.gz or .zip), its members
# under FOLDER's own name, so that the same files give the same bytes
# whoever packs them, in whatever folder, at whatever time: the members come
# in the order of their names, each with the time in TIME_FILE (seconds
# since 1970), mode 0755 (folders, and files their owner may run) or 0644,
# and, in the tar, owner and group 0; the gzip header holds no name or time,
# the zip no extra attributes. FOLDER's own modes and times are set so.
set -eu
time=$(cat "$1") archive=$2 folder=$3
[ -d "$folder" ] || { echo "pack.sh: no folder $folder" >&2; exit 1; }
case $archive in /*) ;; *) archive=$PWD/$archive ;; esac
parent=$(dirname "$folder") name=$(basename "$folder")

chmod -R a=rX,u+w "$folder"
find "$folder" -exec touch -h -d "@$time" {} +
members() { (cd "$parent" && find "$name" | LC_ALL=C sort); }

rm -f "$archive"
case $archive in
    *.tar.gz)
        members | tar -C "$parent" -cf "${archive%.gz}" --format=ustar --no-recursion \
            --owner=0 --group=0 --numeric-owner -T -
        gzip -9 -n "${archive%.gz}" ;;
    *.zip)
        # Zip keeps local times: one zone for all.
        members | (cd "$parent" && TZ=UTC zip -q -X "$archive" -@) ;;
    *)
        echo "pack.sh: $archive is neither .tar.gz nor .zip" >&2; exit 1 ;;
esac
