#!/bin/sh
# Builds sentences.tsv, the sentence set of the phrase-conversion benchmark:
# sentences of plain Japanese prose (kana, kanji, 、 and 。 only) from the
# Japanese manual pages (Debian's manpages-ja), at most one from each page,
# with their readings from mecab (mecab-ipadic-utf8) turned into hiragana.
# Columns: page, sentence, reading, and the sentence's words as mecab splits
# them (reading/word, blank-separated: what a user accepting the sentence
# would have chosen, which the benchmark's learning is taught with).  Run it again to rebuild the set; the
# result depends only on the installed pages and mecab's dictionary.
set -eu
count=${1:-400}
out=$(dirname "$0")/sentences.tsv
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
perl -e '
use utf8; use strict;
binmode STDOUT, ":utf8";
my %seen;
# Macros that end a paragraph; any other request stands for words left out,
# so a sentence that contains one is not taken.
my $break = qr/^(PP|LP|P|SH|SS|IP|sp|br|HP|TP|RS|RE|nf|fi|TH|in|ti|Sh|Pp|Bl|El|It)$/;
for my $f (sort glob("/usr/share/man/ja/man[1-8]/*.gz")) {
  open(my $h, "-|", "zcat", $f) or next;
  binmode $h, ":utf8";
  my ($para, @paras) = ("");
  while (my $l = <$h>) {
    chomp $l;
    if ($l =~ /^[.\x27]\s*(\w*)/) {
      if ($1 =~ $break) { push @paras, $para; $para = ""; } else { $para .= "\x{1}"; }
      next;
    }
    $l =~ s/\\f(\[[^\]]*\]|\(..|.)//g; $l =~ s/\\\(..//g; $l =~ s/\\.//g;
    $para .= $l;
  }
  push @paras, $para;
  (my $name = $f) =~ s{.*/}{}; $name =~ s/\.gz$//;
  SENT: for my $p (@paras) {
    for my $s (split /(?<=。)/, $p) {
      $s =~ s/^\s+|\s+$//g;
      next unless $s =~ /^[\p{Hiragana}\p{Katakana}\p{Han}ー、]+。$/;
      # A sentence that starts with a particle lost its first words.
      next if $s =~ /^[をはがでにのともやへかまよりだ、ー]/;
      next if length($s) < 12 || length($s) > 48 || $seen{$s}++;
      print "$name\t$s\n";
      last SENT;
    }
  }
}' > "$tmp"
total=$(wc -l < "$tmp")
# Spread the chosen sentences evenly over the pages.
awk -v n="$count" -v t="$total" 'BEGIN { srand(1) } { if (int((NR - 1) * n / t) != int(NR * n / t)) print }' "$tmp" > "$tmp.pick"
cut -f2 "$tmp.pick" | mecab -Oyomi | perl -CS -Mutf8 -pe 'tr/ァ-ヶ/ぁ-ゖ/' > "$tmp.yomi"
# Words without a reading in mecab's dictionary keep their own letters.
cut -f2 "$tmp.pick" | mecab -F'%m\t%H\n' -E'EOS\n' | perl -CS -Mutf8 -ne '
chomp;
if ($_ eq "EOS") { print join(" ", @w), "\n"; @w = (); next }
my ($s, $f) = split /\t/;
my @f = split /,/, $f;
my $r = $f[7] // $s;
$r =~ tr/ァ-ヶ/ぁ-ゖ/;
push @w, "$r/$s"' > "$tmp.words"
paste "$tmp.pick" "$tmp.yomi" "$tmp.words" > "$out"
rm -f "$tmp.pick" "$tmp.yomi" "$tmp.words"
wc -l "$out"
