#!/bin/sh
# The viewer's data in BUILD/viewer: the two kanji font files and a glosa file
# of the dictionary's common entries that fits the viewer's index.
# Arguments: source dir, build dir, drive root.
set -e
SRC=$1
BUILD=$2
DRIVE=$3
OUT=$BUILD/viewer
mkdir -p "$OUT"

for f in k16jis1.fnt k16jis2.fnt; do
    if [ -f "$DRIVE/kanji/$f" ]; then
        cp "$DRIVE/kanji/$f" "$OUT/$f"
    else
        echo "50-viewer.sh: $DRIVE/kanji/$f is missing; the viewer needs it" >&2
    fi
done

# The drive's glosa when it still marks its common entries, else the
# dictionary package itself.
INPUT=/usr/share/edict/edict
if [ -f "$DRIVE/kanji/glosa" ] && grep -q '/(P)/' "$DRIVE/kanji/glosa"; then
    INPUT=$DRIVE/kanji/glosa
fi
if [ ! -f "$INPUT" ]; then
    echo "50-viewer.sh: no dictionary data ($INPUT); run scripts/install-deps.sh" >&2
    exit 1
fi
# The glosa is replaced only when its content changes, so that an index
# built by an earlier run stays valid; otherwise the old index goes with it.
perl "$SRC/data/viewer/make-glosa.pl" "$INPUT" "$OUT/glosa.new"
if [ -f "$OUT/glosa" ] && cmp -s "$OUT/glosa.new" "$OUT/glosa"; then
    rm -f "$OUT/glosa.new"
else
    mv "$OUT/glosa.new" "$OUT/glosa"
    rm -f "$OUT/glosa.lex"
fi
