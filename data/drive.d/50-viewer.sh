#!/bin/sh
# The viewer's data in BUILD/viewer: the two kanji font files, the whole
# glosa file of the drive (the dictionary prepared from edict), the kanji
# cards' "kanjidic", and the index glosa.lex, built by the viewer itself so
# that its first start goes straight to the search prompt.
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

INPUT=$DRIVE/kanji/glosa
if [ ! -f "$INPUT" ]; then
    echo "50-viewer.sh: $INPUT is missing (20-dict.sh prepares it from edict)" >&2
    exit 1
fi
# The glosa is replaced only when its content changes, so that an index
# built by an earlier run stays valid; otherwise the old index goes with it.
if ! cmp -s "$INPUT" "$OUT/glosa" 2>/dev/null; then
    cp "$INPUT" "$OUT/glosa.new"
    mv -f "$OUT/glosa.new" "$OUT/glosa"
    rm -f "$OUT/glosa.lex"
fi

# The kanji cards: KANJIDIC (package kanjidic) without its comment line,
# sorted by its EUC-JP bytes so that the viewer finds a kanji by bisection.
KANJIDIC=/usr/share/edict/kanjidic
if [ -r "$KANJIDIC" ]; then
    if [ ! -e "$OUT/kanjidic" ] || [ "$KANJIDIC" -nt "$OUT/kanjidic" ]; then
        LC_ALL=C grep -av '^#' "$KANJIDIC" | LC_ALL=C sort > "$OUT/kanjidic.new"
        mv -f "$OUT/kanjidic.new" "$OUT/kanjidic"
    fi
    if ! cmp -s "$OUT/kanjidic" "$DRIVE/kanji/kanjidic" 2>/dev/null; then
        cp "$OUT/kanjidic" "$DRIVE/kanji/kanjidic.new"
        mv -f "$DRIVE/kanji/kanjidic.new" "$DRIVE/kanji/kanjidic"
    fi
else
    echo "50-viewer.sh: $KANJIDIC is missing (package kanjidic); the viewer shows no kanji cards" >&2
fi

# The index: the viewer answers its own question with y, then quits at the
# first prompt of an empty search (a page or the end prompt, q either way).
PELDO=$BUILD/bin/peldo
if [ ! -e "$OUT/glosa.lex" ]; then
    if [ ! -x "$PELDO" ]; then
        echo "50-viewer.sh: $PELDO is missing; the viewer builds its index at its first start"
        exit 0
    fi
    keys=$OUT/.index-keys
    printf 'y<Enter>qq' > "$keys"
    if (cd "$OUT" && BGI_DISPLAY=headless BGI_KEYS="$keys" "$PELDO" </dev/null >"$OUT/.index-log" 2>&1) &&
        [ -f "$OUT/glosa.lex" ]; then
        grep -o 'Index entries: [0-9]*' "$OUT/.index-log" || true
        rm -f "$keys" "$OUT/.index-log"
    else
        echo "50-viewer.sh: the viewer could not build $OUT/glosa.lex:" >&2
        cat "$OUT/.index-log" >&2
        rm -f "$keys" "$OUT/.index-log" "$OUT/glosa.lex"
        exit 1
    fi
fi
