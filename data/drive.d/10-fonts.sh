#!/bin/sh
# The editor's kanji font files DRIVE/kanji/k16jis1.fnt and k16jis2.fnt,
# built from the 16-dot JIS X 0208 font of the package xfonts-intl-japanese.
# Arguments: source dir, build dir, drive root.
set -e
SRC=$1
BUILD=$2
DRIVE=$3
FONT=/usr/share/fonts/X11/misc/j90-16.pcf.gz
TOOL=$BUILD/bin/kfontbuild
OUT=$DRIVE/kanji

if [ ! -f "$FONT" ]; then
    echo "10-fonts.sh: $FONT is missing; run scripts/install-deps.sh (package xfonts-intl-japanese)" >&2
    exit 1
fi
if [ ! -x "$TOOL" ]; then
    echo "10-fonts.sh: $TOOL is missing; build the suite first" >&2
    exit 1
fi
mkdir -p "$OUT"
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
