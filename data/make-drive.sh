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
# The editor's settings: the layout of the 640 x 480 screen the graphics
# emulation opens by default, the learner's order, pages and kanji cards of
# the viewer and the editor's English look-up, kana typed into the text
# with phrase conversion, and characters with no JIS X 0208 form held in
# the text.  A kobri.rc that is there already stays, unless it
# is one this script wrote before (then it gets the keys added since).
rc='graphicstype vga
learner on
input inline
extrachars on'
old=$(cat "$DRIVE/kanji/kobri.rc" 2>/dev/null || true)
if [ ! -e "$DRIVE/kanji/kobri.rc" ] || [ "$old" = "graphicstype vga" ] ||
    [ "$old" = "graphicstype vga
learner on" ] || [ "$old" = "graphicstype vga
input inline" ] || [ "$old" = "graphicstype vga
learner on
input inline" ]; then
    printf '%s\n' "$rc" > "$DRIVE/kanji/kobri.rc.tmp"
    mv -f "$DRIVE/kanji/kobri.rc.tmp" "$DRIVE/kanji/kobri.rc"
    echo "wrote $DRIVE/kanji/kobri.rc"
fi
