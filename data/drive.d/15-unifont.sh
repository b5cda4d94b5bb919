#!/bin/sh
# The glyphs of the characters with no JIS X 0208 form the text holds
# ("extrachars on"), DRIVE/kanji/unifont.fnt, built from GNU Unifont: the
# BMP's .hex file of the package unifont and the upper planes' OpenType font
# of fonts-unifont (emoji, rare kanji).  Arguments: source dir, build dir,
# drive root.
set -e
SRC=$1
BUILD=$2
DRIVE=$3
TOOL=$BUILD/bin/kfontbuild
OUT=$DRIVE/kanji/unifont.fnt
# The files are found through the packages' own lists, else where Debian
# puts them.
HEX=$(dpkg -L unifont 2>/dev/null | grep -E '/unifont\.hex(\.gz)?$' | head -n 1)
UPPER=$(dpkg -L fonts-unifont 2>/dev/null | grep -E '/unifont_upper\.(otf|ttf)$' | head -n 1)
if [ -z "$HEX" ] || [ ! -f "$HEX" ]; then
    HEX=
    for f in /usr/share/unifont/unifont.hex /usr/share/unifont/unifont.hex.gz; do
        if [ -f "$f" ]; then HEX=$f; break; fi
    done
fi
if [ -z "$UPPER" ] || [ ! -f "$UPPER" ]; then
    UPPER=
    for f in /usr/share/fonts/opentype/unifont/unifont_upper.otf \
        /usr/share/fonts/truetype/unifont/unifont_upper.ttf; do
        if [ -f "$f" ]; then UPPER=$f; break; fi
    done
fi
# Without the font the editor and doraku draw each such character as a box
# with its code, so the rest of the data is prepared all the same.
if [ -z "$HEX" ]; then
    echo "15-unifont.sh: GNU Unifont's /usr/share/unifont/unifont.hex is missing, so characters with no JIS X 0208 form are drawn as boxes with their codes; install the package unifont (and fonts-unifont for emoji)" >&2
    exit 0
fi
if [ -z "$UPPER" ]; then
    echo "15-unifont.sh: Unifont's upper planes (unifont_upper.otf) are missing; install the package fonts-unifont for emoji and rare kanji" >&2
fi
if [ ! -x "$TOOL" ]; then
    echo "15-unifont.sh: $TOOL is missing; build the suite first" >&2
    exit 1
fi
mkdir -p "$DRIVE/kanji"
if [ -f "$OUT" ] && [ ! "$HEX" -nt "$OUT" ] && [ ! "$TOOL" -nt "$OUT" ] &&
    { [ -z "$UPPER" ] || [ ! "$UPPER" -nt "$OUT" ]; }; then
    echo "15-unifont.sh: $OUT is up to date"
    exit 0
fi
if [ -n "$UPPER" ]; then
    "$TOOL" --unifont "$HEX" "$UPPER" "$OUT"
else
    "$TOOL" --unifont "$HEX" "$OUT"
fi
