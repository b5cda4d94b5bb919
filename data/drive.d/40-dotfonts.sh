#!/bin/sh
# Dot fonts of the PostScript filter in the kanji directory: dot16 and jis16
# from the 16-dot JIS X 0208 font of xfonts-intl-japanese, jis12 and jis14
# from xfonts-shinonome, dot24 from fonts-ipafont-gothic rendered at 24 dots.
# Arguments: source dir, build dir, drive root.
set -e
BUILD=$2
DRIVE=$3
OUT=$DRIVE/kanji
KFONTBUILD=$BUILD/bin/kfontbuild
mkdir -p "$OUT"
if [ ! -x "$KFONTBUILD" ]; then
    echo "40-dotfonts.sh: $KFONTBUILD is missing; build first" >&2
    exit 1
fi

# The installed file of a Debian package whose name ends with the pattern.
pkgfile() {
    f=$(dpkg -L "$1" 2>/dev/null | grep -E "$2" | head -n 1)
    if [ -z "$f" ] || [ ! -f "$f" ]; then
        echo "40-dotfonts.sh: package $1 has no file matching $2 (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
    echo "$f"
}

J16=$(pkgfile xfonts-intl-japanese '/j90-16\.pcf\.gz$')
S12=$(pkgfile xfonts-shinonome '/shnmk12\.pcf\.gz$')
S14=$(pkgfile xfonts-shinonome '/shnmk14\.pcf\.gz$')
IPA=$(pkgfile fonts-ipafont-gothic '/ipag\.ttf$')

# Each font is built only when its source is newer than the file.
build() {
    size=$1 src=$2 name=$3
    if [ -f "$OUT/$name" ] && [ "$OUT/$name" -nt "$src" ] && [ "$OUT/$name" -nt "$KFONTBUILD" ]; then
        return 0
    fi
    "$KFONTBUILD" --dot "$size" "$src" "$OUT/$name"
}

build 16 "$J16" dot16
build 16 "$J16" jis16
build 12 "$S12" jis12
build 14 "$S14" jis14
build 24 "$IPA" dot24
