#!/bin/sh
# Dictionary data of the kanji directory, prepared from the Debian packages
# skkdic (SKK-JISYO.L) and edict with data/dict/prepdict and indexed with the
# suite's own lemdex, pardex and tabgen:
#   wnndict, skkjis            main dictionary (the same file under both names)
#   wnndict.ind, skkjis.ind    its first-byte index (lemdex)
#   revtab                     reverse kanji table (tabgen)
#   glosa                      Japanese/English dictionary
#   wsktok.dat, skkktok.dat    token dictionary of kanji words with readings
#   wsktok.ind, skkktok.ind    its first-byte index (pardex)
#   mydict                     our small personal dictionary
# A file is rebuilt only when it is missing or older than what it is made
# from.  The glosa file, which the editor appends to, is rebuilt only when
# the edict package is newer than it.
set -e
SRC=$1
BUILD=$(cd "$2" && pwd)
mkdir -p "$3"
DRIVE=$(cd "$3" && pwd)
K=$DRIVE/kanji
BIN=$BUILD/bin
SKK=/usr/share/skk/SKK-JISYO.L
EDICT=/usr/share/edict/edict
mkdir -p "$K"

for f in "$SKK" "$EDICT"; do
    if [ ! -r "$f" ]; then
        echo "20-dict.sh: $f is missing (packages skkdic and edict, scripts/install-deps.sh)" >&2
        exit 1
    fi
done
for t in prepdict lemdex pardex tabgen; do
    if [ ! -x "$BIN/$t" ]; then
        echo "20-dict.sh: $BIN/$t is missing; build first" >&2
        exit 1
    fi
done

# stale TARGET SOURCE...: true when TARGET is missing or older than a source.
stale() {
    target=$1
    shift
    [ -e "$target" ] || return 0
    for s in "$@"; do
        [ "$s" -nt "$target" ] && return 0
    done
    return 1
}

# install NAME TARGET: moves a tool's output from the kanji directory to its name.
install_out() {
    mv -f "$K/$1" "$K/$2"
}

if stale "$K/wnndict" "$SKK" "$BIN/prepdict"; then
    echo "main dictionary"
    "$BIN/prepdict" main "$SKK" "$K/wnndict"
fi
if stale "$K/skkjis" "$K/wnndict"; then
    cp "$K/wnndict" "$K/skkjis.tmp" && mv -f "$K/skkjis.tmp" "$K/skkjis"
fi
if stale "$K/wnndict.ind" "$K/wnndict" "$BIN/lemdex"; then
    echo "main index"
    (cd "$K" && "$BIN/lemdex" wnndict >/dev/null)
    install_out lemdex wnndict.ind
fi
if stale "$K/skkjis.ind" "$K/skkjis" "$BIN/lemdex"; then
    (cd "$K" && "$BIN/lemdex" skkjis >/dev/null)
    install_out lemdex skkjis.ind
fi
if stale "$K/revtab" "$K/wnndict" "$BIN/tabgen"; then
    echo "reverse kanji table"
    (cd "$K" && "$BIN/tabgen" wnndict >"$BUILD/tabgen.log")
fi
if [ ! -e "$K/glosa" ] || [ "$EDICT" -nt "$K/glosa" ]; then
    echo "glosa file"
    "$BIN/prepdict" glosa "$EDICT" "$K/glosa"
fi
if stale "$K/wsktok.dat" "$EDICT" "$SKK" "$BIN/prepdict"; then
    echo "token dictionary"
    "$BIN/prepdict" token "$EDICT" "$SKK" "$K/wsktok.dat"
fi
if stale "$K/skkktok.dat" "$K/wsktok.dat"; then
    cp "$K/wsktok.dat" "$K/skkktok.tmp" && mv -f "$K/skkktok.tmp" "$K/skkktok.dat"
fi
if stale "$K/wsktok.ind" "$K/wsktok.dat" "$BIN/pardex"; then
    echo "token index"
    (cd "$K" && "$BIN/pardex" wsktok.dat)
    install_out pardex wsktok.ind
fi
if stale "$K/skkktok.ind" "$K/skkktok.dat" "$BIN/pardex"; then
    (cd "$K" && "$BIN/pardex" skkktok.dat)
    install_out pardex skkktok.ind
fi
if stale "$K/mydict" "$SRC/data/dict/mydict.txt"; then
    iconv -f UTF-8 -t EUC-JP "$SRC/data/dict/mydict.txt" >"$K/mydict.tmp" && mv -f "$K/mydict.tmp" "$K/mydict"
fi
