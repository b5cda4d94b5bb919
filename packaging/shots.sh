#!/bin/sh
# Screens of the editor and the viewer for the user guide, drawn by the
# headless display and saved by the <Shot:FILE> tokens of key scripts.
# Arguments: the build directory (with bin/, drive/ and viewer/ prepared by
# make drive) and the output directory (default docs/img).
# The drive is only read: the editor works on a copy of our sample text and
# leaves without saving, the viewer on a copy of its data.
set -e
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
OUT=${2:-$SRC/docs/img}
BIN=$BUILD/bin
DRIVE=$BUILD/drive

for p in kobri peldo; do
    if [ ! -x "$BIN/$p" ]; then
        echo "shots.sh: $BIN/$p is missing; build first" >&2
        exit 1
    fi
done
if [ ! -f "$DRIVE/kanji/wnndict" ] || [ ! -f "$DRIVE/kanji/kobri.rc" ] ||
    [ ! -f "$BUILD/viewer/glosa" ]; then
    echo "shots.sh: the drive in $DRIVE is not prepared; run make drive" >&2
    exit 1
fi
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kanji-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT

# kobri KEYS: runs the editor on the sample text with the key script KEYS,
# on the drive's kobri.rc and the default 640 x 480 screen: the first window
# a user sees.
kobri() {
    iconv -f UTF-8 -t EUC-JP "$SRC/packaging/shots/letter.txt" > "$work/letter.txt"
    printf '%s' "$1" > "$work/keys"
    (cd "$work" && BGI_DISPLAY=headless BGI_KEYS="$work/keys" \
        DOSROOT="$DRIVE" "$BIN/kobri" letter.txt > "$work/log" 2>&1) || {
        echo "shots.sh: kobri failed:" >&2
        cat "$work/log" >&2
        exit 1
    }
}

# peldo KEYS: runs the viewer on a copy of its data with the key script KEYS;
# the first key answers the question about the missing index.
peldo() {
    rm -rf "$work/viewer"
    mkdir -p "$work/viewer"
    cp "$BUILD/viewer/glosa" "$BUILD/viewer/k16jis1.fnt" "$BUILD/viewer/k16jis2.fnt" "$work/viewer/"
    printf '%s' "$1" > "$work/keys"
    (cd "$work/viewer" && BGI_DISPLAY=headless BGI_ADAPTER=vga BGI_KEYS="$work/keys" \
        "$BIN/peldo" > "$work/log" 2>&1) || {
        echo "shots.sh: peldo failed:" >&2
        cat "$work/log" >&2
        exit 1
    }
}

# The text with kanji, the cursor on the third line.
kobri "<Down><Down><Right><Right><Shot:$OUT/editor.png><F9>"
# The candidate chooser for the reading kanji on a new last line.
kobri "<Down><Down><Down><Down>okanji<F2><Right><Right><Shot:$OUT/chooser.png><Enter><Esc><F9>y"
# The help screen of cursor mode and the help menu.
kobri "<F1><Shot:$OUT/help.png>h<Shot:$OUT/helpmenu.png><Esc><F9>"
# The viewer's listing for an English key and for a key typed in romaji.
peldo "ycat<Enter><Shot:$OUT/viewer.png>q"
peldo "y<F3>nihon<Enter><Shot:$OUT/viewer-kana.png>q"

for f in editor chooser help helpmenu viewer viewer-kana; do
    [ -s "$OUT/$f.png" ] || { echo "shots.sh: $OUT/$f.png was not written" >&2; exit 1; }
done
echo "screens written to $OUT"
