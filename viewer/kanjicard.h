// Kanji cards: what KANJIDIC says of a kanji (its readings, meanings,
// strokes, grade, frequency rank and JLPT level) and the dictionary's words
// that hold it, common words first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kanjidic.h"

namespace peldo {

constexpr const char* kKanjidicName = kKanjidicFile;
// The words a card lists at most.
constexpr size_t kCardWords = 40;

// What KANJIDIC says of a kanji, and the dictionary's words that hold it.
struct KanjiCard : KanjidicEntry {
    std::vector<uint32_t> words;  // line starts of the words that hold it
};

// The prepared KANJIDIC (kanjicard.cpp: read on the first card).
struct Kanjidic {
    bool read = false;  // tried: the file is read once
    std::string text;
    std::vector<uint32_t> lines;   // offsets of its lines, in byte order of the kanji
    std::vector<uint32_t> common;  // line starts of the dictionary's "(P)" lines
};
extern const Kanjidic& kanjidic;
void reset_kanjidic();

// The card of the two-byte character kanji, with its words; false when
// "kanjidic" is missing from the data directory or does not hold it.
bool find_card(std::string_view kanji, KanjiCard* card);
// The card's text as rows of at most cols columns.
std::vector<std::string> card_rows(const KanjiCard& card, int cols);

}  // namespace peldo
