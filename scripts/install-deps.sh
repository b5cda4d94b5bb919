#!/bin/sh
# Installs the Debian packages that the build, the data, the tests and the
# benchmarks need, when any of them is missing.  Safe to run again.
set -e
PKGS="cmake g++ make pkg-config libsdl2-dev libfreetype-dev libpng-dev zlib1g-dev
libgtest-dev libgmock-dev libbenchmark-dev
xfonts-intl-japanese skkdic edict xfonts-shinonome fonts-ipafont-gothic
ghostscript nkf groff mandoc manpages-ja man-db dpkg-dev file
clang libclang-rt-14-dev
attr acl libattr1-dev libacl1-dev"
# The content hash of a file's stamp, which tells a change by another
# program where the modification time is too coarse to.
PKGS="$PKGS libxxhash-dev"
# The editor benchmark's peak-memory figures (GNU time -f %M).
PKGS="$PKGS time"
# The clipboard's window test: an X server of its own and another clipboard program.
PKGS="$PKGS xvfb xclip"
# The viewer's window test: keys typed into its window on that X server.
PKGS="$PKGS xdotool"
# The package and desktop checks: Debian's package checker, the desktop entry
# validator, GLib's launcher of desktop entries, and a window under Xvfb
# resized and copied by xdotool and ImageMagick.
PKGS="$PKGS lintian desktop-file-utils libglib2.0-bin xauth xdotool imagemagick"
# The print queue test: a private print server, its client programs and the
# PostScript filter its queues run after doraku.
PKGS="$PKGS cups cups-client cups-filters"
# The terminal front end (ncursesw) and its tests and benchmarks in a real
# terminal (tmux), with vim as the peer of the benchmarks.
PKGS="$PKGS libncurses-dev tmux vim-nox"
# Phrase conversion: the kana-kanji converters measured (libkkc with its
# language model, anthy), and mecab for the readings of the sentence set.
PKGS="$PKGS libkkc-dev libkkc-data libanthy-dev anthy mecab mecab-ipadic-utf8"
# libkkc-dev's pkg-config file asks for the headers of gee and json-glib,
# without which the benchmark cannot build against libkkc.
PKGS="$PKGS libgee-0.8-dev libjson-glib-dev"
# Characters beyond JIS X 0208: GNU Unifont's bitmaps; the learner's kanji
# cards: KANJIDIC; outline printing and its peer: IPA Mincho and paps.
PKGS="$PKGS unifont fonts-unifont xfonts-unifont kanjidic fonts-ipafont-mincho paps"
missing=""
for p in $PKGS; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
# apt's own progress goes to a log, shown only when the install fails.
log=$(mktemp "${TMPDIR:-/tmp}/kanji-deps.XXXXXX")
$SUDO apt-get update -qq </dev/null >"$log" 2>&1 || true
if ! $SUDO apt-get install -y -qq --no-install-recommends $missing </dev/null >>"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "install-deps: apt-get could not install:$missing" >&2
    exit 1
fi
rm -f "$log"
echo "installed:$missing"
