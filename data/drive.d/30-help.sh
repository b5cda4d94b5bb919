#!/bin/sh
# The editor's help: the master file help.hlp and the topic files it names,
# converted from their UTF-8 sources in data/help to EUC-JP in the kanji
# directory.  Arguments: source dir, build dir, drive root.
set -e
SRC=$1
DRIVE=$3
OUT=$DRIVE/kanji
mkdir -p "$OUT"
for f in "$SRC"/data/help/*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    tmp=$OUT/.$name.tmp
    if ! iconv -f UTF-8 -t EUC-JP "$f" > "$tmp"; then
        rm -f "$tmp"
        echo "30-help.sh: $f is not convertible to EUC-JP" >&2
        exit 1
    fi
    # A topic line is shown on one row of the help screen: the drive keeps
    # each within 199 bytes.
    if LC_ALL=C awk 'length($0) > 199 { bad = 1 } END { exit !bad }' "$tmp"; then
        rm -f "$tmp"
        echo "30-help.sh: $f has a line longer than 199 bytes" >&2
        exit 1
    fi
    mv "$tmp" "$OUT/$name"
done
