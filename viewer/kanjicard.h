// Kanji cards: what KANJIDIC says of a kanji (its readings, meanings,
// strokes, grade, frequency rank and JLPT level) and the dictionary's words
// that hold it, common words first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peldo {

constexpr const char* kKanjidicName = "kanjidic";
// The words a card lists at most.
constexpr size_t kCardWords = 40;

struct KanjiCard {
    std::string kanji;  // its two EUC-JP bytes
    std::vector<std::string> on, kun, meanings;
    int strokes = 0, grade = 0, frequency = 0, jlpt = 0;  // 0: not given
    std::vector<uint32_t> words;                          // line starts of the words that hold it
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

// Parses one KANJIDIC line into card (the words are not looked for).
bool parse_kanjidic_line(std::string_view line, KanjiCard* card);
// The card of the two-byte character kanji, with its words; false when
// "kanjidic" is missing from the data directory or does not hold it.
bool find_card(std::string_view kanji, KanjiCard* card);
// The card's text as rows of at most cols columns.
std::vector<std::string> card_rows(const KanjiCard& card, int cols);

}  // namespace peldo
