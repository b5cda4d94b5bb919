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
# the viewer and the editor's English look-up, and kana typed into the text
# with phrase conversion, a new or read-only file announced at the start,
# one-byte characters in the 8 x 16 font on the kanji's baseline, and lines
# wider than the screen wrapped.  A kobri.rc that is there already stays,
# unless it is one this script wrote before (then it gets the keys added
# since); one without a "wrap" line gets it.
rc='graphicstype vga
learner on
input inline
announce on
asciifont 16
wrap on'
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
elif ! grep -q '^wrap[[:space:]]' "$DRIVE/kanji/kobri.rc"; then
    { cat "$DRIVE/kanji/kobri.rc"; echo "wrap on"; } > "$DRIVE/kanji/kobri.rc.tmp"
    mv -f "$DRIVE/kanji/kobri.rc.tmp" "$DRIVE/kanji/kobri.rc"
    echo "added wrap on to $DRIVE/kanji/kobri.rc"
fi
