#!/usr/bin/perl
# Makes the viewer's glosa file from an EUC-JP dictionary in glosa line format
# (headword [reading] /gloss/gloss/).  Only the common entries, marked
# "/(P)/", are taken, and of them the largest set whose words fit the
# viewer's index of 15999 entries: the entries costing the fewest index words
# are taken first (ties in file order) and written in their file order.
# Lines longer than a glosa line may be are left out.
#
# usage: make-glosa.pl INPUT OUTPUT
use strict;
use warnings;

my $MAX_ENTRIES = 15999;
my $MAX_LINE = 510;  # a glosa line is at most 511 bytes with its line feed
my %stop = map { $_ => 1 }
    qw(the it an and to conj int pron pref suf syn ant from vi vt adv adj by of hon);

# Index words of one line: runs of Latin letters and bytes 0x80 and up,
# longer than two bytes, not a stop word (letters compared without case).
sub cost {
    my ($line) = @_;
    my $n = 0;
    while ($line =~ /([A-Za-z\x80-\xFF]+)/g) {
        my $w = $1;
        next if length($w) <= 2;
        next if $stop{lc $w};
        $n++;
    }
    return $n;
}

die "usage: $0 INPUT OUTPUT\n" unless @ARGV == 2;
my ($in, $out) = @ARGV;
open(my $fh, '<:raw', $in) or die "$in: $!\n";
my @lines;
while (my $l = <$fh>) {
    next unless $l =~ m{/\(P\)/};
    $l =~ s/\r?\n\z//;
    next if length($l) > $MAX_LINE;
    push @lines, $l;
}
close $fh;

my @cost = map { cost($_) } @lines;
my @order = sort { $cost[$a] <=> $cost[$b] || $a <=> $b } 0 .. $#lines;
my $used = 0;
my @take;
for my $i (@order) {
    last if $used + $cost[$i] > $MAX_ENTRIES;
    $used += $cost[$i];
    push @take, $i;
}
@take = sort { $a <=> $b } @take;

my $tmp = "$out.tmp$$";
open(my $oh, '>:raw', $tmp) or die "$tmp: $!\n";
print $oh "$lines[$_]\n" or die "$tmp: $!\n" for @take;
close $oh or die "$tmp: $!\n";
rename $tmp, $out or die "$out: $!\n";
printf "viewer glosa: %d of %d common entries, %d index words\n",
    scalar(@take), scalar(@lines), $used;
