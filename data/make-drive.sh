#!/bin/sh
# Prepares the default drive: build/drive/kanji/ with fonts, dictionaries,
# indexes, help files and dot fonts, and build/viewer/ for the viewer.
# Each piece of data has its own script in data/drive.d, run in name order
# with the source directory, the build directory and the drive root.
set -e
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build}
DRIVE=$BUILD/drive
mkdir -p "$DRIVE/kanji"
for s in "$SRC"/data/drive.d/*.sh; do
    [ -e "$s" ] || continue
    echo "== $(basename "$s")"
    sh "$s" "$SRC" "$BUILD" "$DRIVE"
done
