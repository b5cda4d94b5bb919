// The viewer's search: the key with its mode and romaji conversion, the
// bisection over the index, and the listing of the matching lines.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "sizes.h"

namespace peldo {

// The search modes, in the order F3 steps through them, and their marks.
enum SearchMode : int16_t { kAlphabetic = 0, kHiragana = 1, kKatakana = 2, kModeCount = 3 };
extern const char kModeMarks[kModeCount][4];

// The search key (searchkey.cpp: the typing and conversion functions).  The
// key keeps its text from one search to the next: typing stores each
// character followed by a zero byte, so Enter on an empty line repeats the
// last key.  syllable and kana are the conversion's working fields.
struct SearchKey {
    char text[kKeyField] = {};
    int16_t mode = kAlphabetic;
    int typed = 0;  // characters typed in this search
    char syllable[kTargField] = {};
    char kana[kKanaField] = {};
};
extern const SearchKey& key;

// Field 2k is the romaji of pair k, field 2k + 1 its kana; pairs 0..153 serve
// the hiragana mode, pairs 154..307 the katakana mode.
struct KanaTable {
    char field[2 * kKanaPairs][kKanaFieldLen];
};
static_assert(sizeof(KanaTable) == 616 * 5);
extern const KanaTable kana_table;

void reset_search();
void reset_search_key();
// Puts text in place of the key (at most kKeyField - 1 bytes), as if typed,
// with no kana made yet.
void set_key(const char* text);
void set_mode(int16_t mode);
// Starts typing a new key: the count of typed characters goes to 0.
void start_typing();
// A typed character; one beyond the 29th is not taken.  False when not taken.
bool type_char(char c);
// Takes back the last typed character; false when none was typed.
bool erase_char();
void next_mode();
// One syllable of the key converted; appends its kana to the kana field.
int16_t convert_syllable(int16_t rpos, int16_t rlen);
// Converts the key to kana in the current mode; typed is the count of
// characters typed in this search.  True when the kana replaced the key.
bool convert_key(int typed);

// The entries whose text begins with the key are first..last (none when
// first > last), in the order of the listing: by rank, each rank in index
// order.  The ranks: the word is the key and starts a field (the headword,
// the reading or a gloss), the word is the key elsewhere, the word only
// begins with it.
enum class Rank { heading, word, prefix };
struct Listing {
    int32_t first = 1, last = 0;
    std::vector<int32_t> entries;  // the matching entries in listing order
    std::vector<uint32_t> lines;   // their lines' starts, when found while ranking
    size_t next = 0;               // the next of them to look at
};

// Key order of the key against the text of entry e.
int16_t compare_key(int32_t e);
// The entries that begin with the key, found by bisection and put in listing
// order.  found() is false when none matches.
Listing find_matches();
inline bool found(const Listing& l) { return l.first <= l.last; }
// The starts of the first max lines, in index order, that hold a word
// beginning with prefix (the search key is left as it is).
std::vector<uint32_t> lines_beginning_with(std::string_view prefix, size_t max);
// Position of the first byte of the line that holds position p.
uint32_t line_start(uint32_t p);

// The lines shown in the present search: a set of line starts (open
// addressing; no line starts at position 0, which marks a free slot) and the
// same lines in the order they were shown.
class LineSet {
  public:
    void clear();
    // True when start was not in the set; it is then added.
    bool insert(uint32_t start);
    size_t size() const { return order_.size(); }
    const std::vector<uint32_t>& in_order() const { return order_; }

  private:
    void grow();
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> order_;
};
// The lines of this search (search.cpp: clear_shown, add_shown).
const LineSet& shown_lines();
void clear_shown();
// True when the line starting at start was not yet shown in this search (it
// is recorded).
bool add_shown(uint32_t start);
// One step of the listing, after clear_shown: the next line that holds a
// matching entry and was not yet shown, in *start.  False when none is left.
bool next_listed_line(Listing& l, uint32_t* start);
// The line starts a search for the key lists, in order (for tests).
std::vector<uint32_t> listing_lines();

}  // namespace peldo
