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
# the viewer and the editor's English look-up, kana typed into the text with
# phrase conversion, a new or read-only file announced at the start,
# one-byte characters in the 8 x 16 font on the kanji's baseline, lines
# wider than the screen wrapped, and characters with no JIS X 0208 form
# held in the text.  A kobri.rc that is there already keeps its
# own lines; each key it lacks is added.
rc='graphicstype vga
learner on
input inline
announce on
asciifont 16
wrap on
extrachars on'
have=$(cat "$DRIVE/kanji/kobri.rc" 2>/dev/null || true)
new=$have
added=""
for key in $(printf '%s\n' "$rc" | cut -d' ' -f1); do
    printf '%s\n' "$have" | grep -q "^$key[[:space:]]" && continue
    line=$(printf '%s\n' "$rc" | grep "^$key ")
    new=${new:+$new
}$line
    added="$added $key"
done
if [ -n "$added" ]; then
    printf '%s\n' "$new" > "$DRIVE/kanji/kobri.rc.tmp"
    mv -f "$DRIVE/kanji/kobri.rc.tmp" "$DRIVE/kanji/kobri.rc"
    echo "wrote $DRIVE/kanji/kobri.rc (added:$added)"
fi
