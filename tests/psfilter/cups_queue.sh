#!/bin/sh
# A real print queue: a private cupsd (its own port, configuration, spool and
# logs under a temporary directory) with the suite's mime type, conversion
# rule and filter wrapper, and a PostScript queue whose device is a file.  A
# document that names a dot font is printed with lp; the page the queue
# writes, rendered by Ghostscript, must have the pixels of "doraku -c" on
# the same document rendered directly.
#
# Usage: cups_queue.sh BIN_DIR WRAPPER MIME_DIR
# Exits 77 (skipped) only when cupsd is missing or cannot start.
set -u
bin=$1 wrapper=$2 mimedir=$3
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; [ -f "$T/log/error_log" ] && tail -40 "$T/log/error_log"; exit 1; }

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || skip "cupsd is not installed (scripts/install-deps.sh installs cups)"
command -v lp >/dev/null && command -v lpadmin >/dev/null && command -v lpstat >/dev/null \
    || skip "the cups client programs are not installed"
command -v gs >/dev/null || fail "gs is not installed"
sysbin=/usr/lib/cups
[ -x $sysbin/filter/pstops ] || skip "the pstops filter is not installed (cups-filters)"

T=$(mktemp -d /tmp/doraku-cups.XXXXXX) || exit 1
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$T"; }
trap cleanup EXIT INT TERM
chmod 755 "$T"
# The installed layout: PREFIX/bin/doraku and PREFIX/lib/cups/filter/doraku,
# where the filter finds the program; PREFIX/lib/cups is the server's
# ServerBin, with the system's filters, backends and helpers beside ours.
P=$T/prefix
mkdir -p "$T/etc/ppd" "$P/bin" "$P/lib/cups/filter" "$T/state" "$T/cache" "$T/spool/tmp" \
    "$T/log" "$T/out" "$T/drive/kanji"
chmod 777 "$T/out"
for d in backend cgi-bin daemon driver monitor notifier; do
    [ -e "$sysbin/$d" ] && ln -s "$sysbin/$d" "$P/lib/cups/$d"
done
for f in "$sysbin"/filter/*; do ln -s "$f" "$P/lib/cups/filter/"; done
cp "$wrapper" "$P/lib/cups/filter/doraku" && chmod 755 "$P/lib/cups/filter/doraku"
cp "$mimedir/doraku.types" "$mimedir/doraku.convs" "$T/etc/"
cp "$bin/doraku" "$P/bin/doraku" && chmod -R a+rX "$P"

# A dot24 font of random dots: the same file serves both renderings.
head -c $((94 * 94 * 24 * 3)) /dev/urandom > "$T/drive/kanji/dot24"
chmod -R a+rX "$T/drive"

port=$((20000 + $$ % 20000))
cat > "$T/etc/cupsd.conf" <<CONF
Listen localhost:$port
ServerName localhost
LogLevel debug
MaxLogSize 0
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat > "$T/etc/cups-files.conf" <<CONF
ServerRoot $T/etc
ServerBin $P/lib/cups
StateDir $T/state
CacheDir $T/cache
RequestRoot $T/spool
TempDir $T/spool/tmp
AccessLog $T/log/access_log
ErrorLog $T/log/error_log
PageLog $T/log/page_log
FileDevice Yes
Sandboxing Relaxed
SetEnv DORAKU_ROOT $T/drive
CONF
cat > "$T/etc/test.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "DORAKUT.PPD"
*Manufacturer: "Kanjisuite"
*Product: "(Test)"
*ModelName: "Kanjisuite test PostScript"
*ShortNickName: "Kanjisuite test PostScript"
*NickName: "Kanjisuite test PostScript"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
PPD

"$cupsd" -f -c "$T/etc/cupsd.conf" -s "$T/etc/cups-files.conf" >"$T/log/cupsd.out" 2>&1 &
pid=$!
up=
for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    lpstat -h "localhost:$port" -r 2>/dev/null | grep -q "is running" && { up=1; break; }
    sleep 0.2
done
[ -n "$up" ] || { cat "$T/log/cupsd.out"; [ -f "$T/log/error_log" ] && tail -20 "$T/log/error_log"; skip "cupsd could not start on port $port"; }

H="-h localhost:$port"
lpadmin $H -p kanji -E -v "file://$T/out/job.ps" -P "$T/etc/test.ppd" 2>/dev/null || fail "lpadmin"
cupsaccept $H kanji 2>/dev/null; cupsenable $H kanji 2>/dev/null

cat > "$T/letter.ps" <<'DOC'
%!PS-Adobe-2.0
%%DocumentFonts: dot24 Times-Roman
%%Pages: 2
%%EndComments
%%Page: 1 1
save
/dot24 findfont 48 scalefont setfont
40 700 moveto (漢字かな (see (1) above) ABC) show
40 640 moveto 4 0 (日本語の文書) ashow
/Times-Roman findfont 24 scalefont setfont 40 580 moveto (A letter in Japanese) show
restore showpage
%%Page: 2 2
save
/dot24 findfont 24 scalefont setfont
40 700 moveto (漢字の二ページ目) show
restore showpage
%%EOF
DOC
# The document's Japanese in EUC-JP, as doraku reads it by default.
iconv -f UTF-8 -t EUC-JP "$T/letter.ps" > "$T/letter.euc.ps" || fail "iconv"

lp $H -d kanji "$T/letter.euc.ps" >/dev/null || fail "lp"
done=
for i in $(seq 1 600); do
    if [ -z "$(lpstat $H -o kanji 2>/dev/null)" ] && [ -s "$T/out/job.ps" ]; then done=1; break; fi
    sleep 0.2
done
[ -n "$done" ] || fail "the job did not finish"
grep -q "doraku" "$T/log/error_log" || fail "the job did not go through the doraku filter"
grep -q "newcdotfont" "$T/out/job.ps" || fail "the queue's output has no cached prologue"

DOSROOT=$T/drive "$P/bin/doraku" -c "$T/letter.euc.ps" > "$T/direct.ps" || fail "doraku -c"
render() {
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r72 -g612x792 -dFIXEDMEDIA \
        -sOutputFile="$2%d.pbm" "$1" >"$2.log" 2>&1 || { cat "$2.log"; fail "gs on $1"; }
}
render "$T/out/job.ps" "$T/queue"
render "$T/direct.ps" "$T/direct"
for p in 1 2; do
    [ -s "$T/direct$p.pbm" ] || fail "no page $p rendered directly"
    cmp -s "$T/queue$p.pbm" "$T/direct$p.pbm" || fail "page $p from the queue differs from doraku -c"
done
# Page 2 alone: its glyphs, met first on page 1, are still defined.
rm -f "$T/out/job.ps"
lp $H -d kanji -o page-ranges=2 "$T/letter.euc.ps" >/dev/null || fail "lp of page 2"
done=
for i in $(seq 1 300); do
    if [ -z "$(lpstat $H -o kanji 2>/dev/null)" ] && [ -s "$T/out/job.ps" ]; then done=1; break; fi
    sleep 0.2
done
[ -n "$done" ] || fail "the job of page 2 did not finish"
render "$T/out/job.ps" "$T/alone"
[ -s "$T/alone1.pbm" ] && [ ! -e "$T/alone2.pbm" ] || fail "page 2 alone is not one page"
cmp -s "$T/alone1.pbm" "$T/direct2.pbm" || fail "page 2 printed alone differs from page 2 of doraku -c"

# The pages have the kanji's ink: a page of random dots is far from blank.
[ "$(tr -d '\000' < "$T/direct1.pbm" | wc -c)" -gt 2000 ] || fail "page 1 has no ink"

# waitjob: the queue is empty and the device file has the job's output.
waitjob() {
    for i in $(seq 1 600); do
        if [ -z "$(lpstat $H -o kanji 2>/dev/null)" ] && [ -s "$T/out/job.ps" ]; then return 0; fi
        sleep 0.2
    done
    fail "$1 did not finish"
}

# The same letter in UTF-8: doraku finds the code, and the page has the
# pixels of the EUC-JP letter.
rm -f "$T/out/job.ps"
lp $H -d kanji "$T/letter.ps" >/dev/null || fail "lp of the UTF-8 letter"
waitjob "the UTF-8 letter"
render "$T/out/job.ps" "$T/utf8"
for p in 1 2; do
    cmp -s "$T/utf8$p.pbm" "$T/direct$p.pbm" || fail "page $p of the UTF-8 letter differs from the EUC-JP one"
done

# A plain text file goes to doraku -t, before the print system's own text
# filter; its pages are those of doraku -t on the same file (below the
# header, whose date is the time of the file).
{
    echo "拝啓　日本語の手紙を印刷します。"
    for i in $(seq 1 12); do printf '%s' "長い行は右の余白で折り返され、句読点は行頭に来ません。"; done
    echo
    printf 'tab\tstops\tand ASCII words\n'
    for i in $(seq 1 80); do echo "行 $i"; done
} > "$T/letter.txt"
rm -f "$T/out/job.ps"
lp $H -d kanji "$T/letter.txt" >/dev/null || fail "lp of a text file"
waitjob "the text file"
grep -q "doraku -t" "$T/out/job.ps" || fail "the text did not go through doraku -t: $(head -c 300 "$T/out/job.ps")"
DOSROOT=$T/drive "$P/bin/doraku" -t -T letter.txt -p letter "$T/letter.txt" > "$T/text.ps" || fail "doraku -t"
body() {
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r72 -g612x792 -dFIXEDMEDIA \
        -sOutputFile="$2%d.pbm" -c "<< /BeginPage { pop 0 0 612 740 rectclip } >> setpagedevice" \
        -f "$1" >"$2.log" 2>&1 || { cat "$2.log"; fail "gs on $1"; }
}
body "$T/out/job.ps" "$T/tqueue"
body "$T/text.ps" "$T/tdirect"
[ -s "$T/tdirect2.pbm" ] && [ ! -e "$T/tdirect3.pbm" ] || fail "the text is not two pages"
for p in 1 2; do
    cmp -s "$T/tqueue$p.pbm" "$T/tdirect$p.pbm" || fail "page $p of the text from the queue differs from doraku -t"
done

# A document whose strings fit no code fails in the queue: the job is not
# reported completed.
printf '%%!PS\n%%%%DocumentFonts: dot24\n/dot24 findfont 24 scalefont setfont\n(\377\376) show showpage\n' > "$T/nocode.ps"
id=$(lp $H -d kanji "$T/nocode.ps" | sed -n 's/^request id is kanji-\([0-9]*\).*/\1/p')
[ -n "$id" ] || fail "lp of the document of no code"
for i in $(seq 1 300); do
    grep -q "\[Job $id\] .*\(stopped\|aborted\|failed\|Job completed\)" "$T/log/error_log" && break
    sleep 0.2
done
grep -q "^E .*\[Job $id\].*the strings fit no code" "$T/log/error_log" || fail "the refused document is not reported as an error"
! grep -q "\[Job $id\] Job completed" "$T/log/error_log" || fail "the refused job was reported completed"
cupsenable $H kanji 2>/dev/null

# A document whose dot font is missing fails in the queue, and no page is printed.
rm -f "$T/out/job.ps"
sed 's/dot24/dot48/g' "$T/letter.euc.ps" > "$T/missing.ps"
lp $H -d kanji "$T/missing.ps" >/dev/null || fail "lp"
for i in $(seq 1 300); do
    grep -q "font dot48 not found" "$T/log/error_log" && break
    sleep 0.2
done
grep -q "^E .* font dot48 not found" "$T/log/error_log" || fail "the missing font is not reported as an error"
sleep 0.5
[ ! -s "$T/out/job.ps" ] || ! grep -q "dot48" "$T/out/job.ps" || fail "a failed job reached the device"
echo "PASS: the queue printed the pixels of doraku -c"
