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
# puts them (KANJI_UNIFONT_PACKAGES and KANJI_UNIFONT_PATHS replace the two
# packages and the places, for testing).
set -- ${KANJI_UNIFONT_PACKAGES:-unifont fonts-unifont}
HEX_PKG=$1
UPPER_PKG=${2:-fonts-unifont}
PLACES=${KANJI_UNIFONT_PATHS-"/usr/share/unifont/unifont.hex /usr/share/unifont/unifont.hex.gz
/usr/share/fonts/opentype/unifont/unifont_upper.otf /usr/share/fonts/truetype/unifont/unifont_upper.ttf"}
HEX=$(dpkg -L "$HEX_PKG" 2>/dev/null | grep -E '/unifont\.hex(\.gz)?$' | head -n 1)
UPPER=$(dpkg -L "$UPPER_PKG" 2>/dev/null | grep -E '/unifont_upper\.(otf|ttf)$' | head -n 1)
for f in $PLACES; do
    [ -f "$f" ] || continue
    case $f in
        *.hex | *.hex.gz) [ -n "$HEX" ] && [ -f "$HEX" ] || HEX=$f ;;
        *) [ -n "$UPPER" ] && [ -f "$UPPER" ] || UPPER=$f ;;
    esac
done
[ -n "$HEX" ] && [ -f "$HEX" ] || HEX=
[ -n "$UPPER" ] && [ -f "$UPPER" ] || UPPER=
# Without the font the editor and doraku draw each such character as a box
# with its code, so the rest of the data is prepared all the same.
if [ -z "$HEX" ]; then
    echo "15-unifont.sh: GNU Unifont's unifont.hex is missing, so characters with no JIS X 0208 form are drawn as boxes with their codes; install the package $HEX_PKG (and $UPPER_PKG for emoji)" >&2
    exit 0
fi
if [ -z "$UPPER" ]; then
    echo "15-unifont.sh: Unifont's upper planes (unifont_upper.otf) are missing, so emoji and rare kanji are drawn as boxes with their codes; install the package $UPPER_PKG" >&2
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
