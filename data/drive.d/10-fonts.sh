#!/bin/sh
# The editor's kanji font files DRIVE/kanji/k16jis1.fnt and k16jis2.fnt,
# built from the 16-dot JIS X 0208 font of the package xfonts-intl-japanese,
# and a8x16.fnt, the 8 x 16 font of one-byte characters ("asciifont 16"),
# from the half-width font of xfonts-shinonome on the same 16-pixel cell.
# Arguments: source dir, build dir, drive root.
set -e
SRC=$1
BUILD=$2
DRIVE=$3
FONT=/usr/share/fonts/X11/misc/j90-16.pcf.gz
HALF=/usr/share/fonts/X11/misc/shnm8x16a.pcf.gz
TOOL=$BUILD/bin/kfontbuild
OUT=$DRIVE/kanji

if [ ! -f "$FONT" ]; then
    echo "10-fonts.sh: $FONT is missing; run scripts/install-deps.sh (package xfonts-intl-japanese)" >&2
    exit 1
fi
if [ ! -f "$HALF" ]; then
    echo "10-fonts.sh: $HALF is missing; run scripts/install-deps.sh (package xfonts-shinonome)" >&2
    exit 1
fi
if [ ! -x "$TOOL" ]; then
    echo "10-fonts.sh: $TOOL is missing; build the suite first" >&2
    exit 1
fi
mkdir -p "$OUT"
if [ ! -f "$OUT/a8x16.fnt" ] || [ "$HALF" -nt "$OUT/a8x16.fnt" ] || [ "$TOOL" -nt "$OUT/a8x16.fnt" ]; then
    "$TOOL" --half "$HALF" "$OUT/a8x16.fnt"
fi
up_to_date=yes
for f in k16jis1.fnt k16jis2.fnt; do
    if [ ! -f "$OUT/$f" ] || [ "$FONT" -nt "$OUT/$f" ] || [ "$TOOL" -nt "$OUT/$f" ]; then
        up_to_date=no
    fi
done
if [ "$up_to_date" = yes ]; then
    echo "10-fonts.sh: font files are up to date"
    exit 0
fi
"$TOOL" --kfont "$FONT" "$OUT"
