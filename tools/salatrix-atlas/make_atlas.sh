#!/bin/sh
# Rebuilds data/salatrix-atlas.tar.xz (the master atlas Salatrix ships and its sort indexes) and
# data/salatrix-atlas-report.txt from the pinned inputs listed in data/README.md.
#   tools/salatrix-atlas/make_atlas.sh BUILD_FOLDER
# Needs node and npm, and the Debian packages iso-codes, tzdata and weather-util-data.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: make_atlas.sh BUILD_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$here" && npm ci --silent --no-audit --no-fund)
node "$here/generate.mjs" "$work" > "$root/data/salatrix-atlas-report.txt"
cmake --build "$build" --target salatrix_atlas_index
"$build/bin/salatrix_atlas_index" "$work" "$(date +%s)"
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$work" \
    -cf - "Salatrix Main Atlas" "Salatrix Main Atlas.indx" | xz -9 > "$root/data/salatrix-atlas.tar.xz"
ls -l "$root/data/salatrix-atlas.tar.xz"
