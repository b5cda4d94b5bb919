// KANJIDIC's lines (package kanjidic, EUC-JP): what a kanji card shows, for
// the viewer's cards and the editor's card of the kanji under the cursor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The prepared file's name, in the viewer's data and the kanji directory.
constexpr const char* kKanjidicFile = "kanjidic";

struct KanjidicEntry {
    std::string kanji;  // its two EUC-JP bytes
    std::vector<std::string> on, kun, meanings;
    int strokes = 0, grade = 0, frequency = 0, jlpt = 0;  // 0: not given
};

// Parses one line: the kanji, its JIS code in hex, then fields: a letter
// code and a number (S strokes, the first S counting; G grade; F frequency
// rank; J JLPT level), readings (katakana on, hiragana kun; after T1 or T2
// the readings of names, left out) and meanings in braces.  False for a
// line that does not start with a two-byte character.
bool parse_kanjidic_line(std::string_view line, KanjidicEntry* entry);
// The line of text (a KANJIDIC file's bytes) for the two-byte kanji, found
// by its start; empty when there is none.
std::string_view find_kanjidic_line(std::string_view text, std::string_view kanji);
// One line of the card: the kanji, its readings, its meanings and its
// figures, as "猫  ビョウ  ねこ  cat  (11 strokes, grade 8, frequency 1702, JLPT 2)".
std::string kanjidic_summary(const KanjidicEntry& e);
// The figures alone: "strokes 11, grade 8, frequency 1702, JLPT 2".
std::string kanjidic_figures(const KanjidicEntry& e);
