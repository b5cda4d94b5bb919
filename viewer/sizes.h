// Fixed sizes, names and layout figures of the dictionary viewer, each with
// the reason for its value.
#pragma once
#include <cstdint>

#include "kanjicode.h"

namespace peldo {

// The text block holds a line feed, the file, a line feed and zero bytes, so
// that key comparisons running past the last word stop at a zero byte.
constexpr long kTextPad = 100;
// Positions are 32-bit, so the block must stay below 4 GB.
constexpr uint64_t kMaxText = 0xFFFFFFFFu - kTextPad;
// The index table grows with the dictionary.  Its entries are counted in a
// signed 32-bit number; a word takes at least four bytes of the text (three
// letters and a separator), so a text below 4 GB never comes near the limit.
constexpr int32_t kMaxEntries = INT32_MAX - 1;
// Only the first 20 bytes of two strings count in the key order.
constexpr int kKeyBytes = 20;
// Stop-word list capacity and the built-in list.
constexpr int kMaxStopWords = 100;
constexpr const char* kStopWordText =
    "the it an and to conj int pron pref suf syn ant from vi vt adv adj by of hon";
// A word of at most this many bytes is never indexed.
constexpr int kShortWord = 2;

// The search key: 29 typed characters, an apostrophe after a final n, or up to
// 58 bytes of kana and its zero byte.
constexpr int kMaxTyped = 29;
constexpr int kKeyField = 60;
// One syllable copied out of the key, and the kana made from the key.
constexpr int kTargField = 30;
constexpr int kKanaField = 60;
// The romaji table: 154 syllables for each of the two kana modes, each pair
// two 5-byte fields (romaji, kana), each a zero-terminated string of <= 4 bytes.
constexpr int kSyllables = 154;
constexpr int kKanaPairs = 2 * kSyllables;
constexpr int kKanaFieldLen = 5;


// The window's layout, in pixels.  The listing is a grid of rows and
// columns: a one-byte character takes a column, a glyph two (16 pixels and a
// gap of 2).
constexpr int kKanjiColour = 7;
constexpr int kGlyphAdvance = 18;
constexpr int kCharAdvance = 9;  // one typed or listed character, a column
constexpr int kRowAdvance = 17;  // one listed row
constexpr int kLeftMargin = 10;  // x of column 0
constexpr int kListTop = 20;     // y of row 0
constexpr int kPromptY = 7;      // y of the search line
constexpr int kModeX = 10;       // x of the mode mark
constexpr int kLabelX = 40;      // x of "Enter Search String: "
constexpr int kKeyX = 220;       // x of the first typed character
constexpr int kKanaKeyY = 4;     // y of the converted key's glyphs
constexpr int kKanaKeyGap = 16;  // gap between the typed key and its kana
constexpr int kQuestionX = 20;   // x of the questions on the bottom line
constexpr int kQuestionUp = 14;  // the bottom line's y above maxy
// A page is full once a row's top passes this far above maxy, and a text
// piece that ends past maxx less this many pixels wraps.
constexpr int kPageEndUp = 32;
constexpr int kWrapRight = 11;
// From the last glyph of a line to its first gloss (a blank, "[" ... "]",
// a blank and the first slash drawn as a blank): three columns.
constexpr int kGlossIndentCols = 3;

// Program names and streams.
constexpr const char* kGlosaName = "glosa";
constexpr const char* kIndexName = "glosa.lex";
constexpr const char* kFont1Name = "k16jis1.fnt";
constexpr const char* kFont2Name = "k16jis2.fnt";

// Environment variables that name the drive root the data is prepared in.
constexpr const char* kDriveRootEnv = "DOSROOT";

// The start-up steps answer this when the program goes on; any other value
// is the exit status the program ends with.
constexpr int kGoOn = -1;

}  // namespace peldo
