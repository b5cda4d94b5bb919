// The dictionary viewer peldo: the glosa text held whole in memory, its sorted
// word index (kept between runs in "glosa.lex"), romaji search keys, the
// search loop with its page-by-page listing, and the kanji font cache.
//
// Every file is opened by its bare name in the current directory.  The logic
// (loading, index build, key order, key conversion, bisection, shown-lines
// set) draws nothing; the drawing functions go through the BGI emulation of
// platform/graphics.h.
//
// The module lives in four files by concern: peldo11_index.cpp (text, stop
// words, key order, the index and its file), peldo11_search.cpp (bisection,
// listing, romaji keys), peldo11_font.cpp (font files and glyph cache) and
// peldo11_screen.cpp (the screen, the search dialogue and the questions).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kanjicode.h"

namespace peldo {

// ---- Sizes -------------------------------------------------------------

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

// Font cache: glyphs 0..1999 and 2000..3489 of the level-1 file in memory,
// 256 level-2 glyphs cached in a ring.
constexpr int kFont1Block = 2000;
constexpr int kFont2Block = kFont1Glyphs - kFont1Block;  // 1490
constexpr int kCacheSlots = 256;
constexpr int KanjiColor = 7;
constexpr int kGlyphAdvance = 18;  // 16 pixels and a gap of 2

// Screen layout of the search dialogue.
constexpr int kCharAdvance = 9;  // one typed or listed character
constexpr int kRowAdvance = 17;  // one listed row
constexpr int kLeftMargin = 10;
constexpr int kListTop = 20;
constexpr int kPromptY = 7;       // y of the search line
constexpr int kKeyX = 220;        // x of the first typed character
constexpr int kKanaKeyY = 4;      // y of the converted key's glyphs
constexpr int kKanaKeyGap = 16;   // gap between the typed key and its kana
constexpr int kGlossIndent = 27;  // from the last glyph to the first gloss

// Program names and streams.
constexpr const char* kGlosaName = "glosa";
constexpr const char* kIndexName = "glosa.lex";
constexpr const char* kFont1Name = "k16jis1.fnt";
constexpr const char* kFont2Name = "k16jis2.fnt";

// Environment variables that name the drive root the data is prepared in.
constexpr const char* kDriveRootEnv = "DOSROOT";

// DicLoad, Read_kjfont and the graphics start answer this when the program
// goes on; any other value is the exit status the program ends with.
constexpr int kGoOn = -1;

// ---- State (global, as the program's own) ------------------------------

// The text block of L + 100 bytes (see load_text).  A dictionary read from
// its file lies in the file's own pages, mapped privately, so a start costs
// no copy of it; a text given as bytes has memory of its own.
class TextBlock {
  public:
    TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock() { clear(); }
    // A zeroed block of size bytes; false when it cannot be had.
    bool allocate(size_t size);
    // Maps len bytes of the open file fd at position 1 of a zeroed block of
    // size bytes (reading them in when the file cannot be mapped); false
    // with the reason on failure.
    bool load_file(int fd, size_t len, size_t size, std::string* reason);
    void clear();
    unsigned char* data() { return text_; }
    const unsigned char* data() const { return text_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    unsigned char& operator[](size_t p) { return text_[p]; }
    const unsigned char& operator[](size_t p) const { return text_[p]; }
    const unsigned char* begin() const { return text_; }
    const unsigned char* end() const { return text_ + size_; }

  private:
    unsigned char* region_ = nullptr;  // the mapping, one page before the text
    size_t region_size_ = 0;
    unsigned char* text_ = nullptr;
    size_t size_ = 0;
};
extern TextBlock db;
extern uint32_t diclen;               // L + 1 once the text is loaded
extern std::vector<uint32_t> jindex;  // slot 0: stamp; 1..indptr: positions
extern int32_t indptr;                // number of index entries N

extern char sch[kKeyField];  // the search key
extern int16_t Smode;        // 0 alphabetic, 1 hiragana, 2 katakana
extern char targ[kTargField];
extern char ktarg[kKanaField];
// Field 2k is the romaji of pair k, field 2k + 1 its kana; pairs 0..153 serve
// the hiragana mode, pairs 154..307 the katakana mode.
struct KanaTable {
    char field[2 * kKanaPairs][kKanaFieldLen];
};
static_assert(sizeof(KanaTable) == 616 * 5);
extern const KanaTable kanatab;
extern const char Stype[3][4];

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
extern LineSet shown_lines;

extern int16_t pcol, prow, klast, khi;
extern char resp;
extern int maxx, maxy;
extern int16_t Level2Font;
extern int16_t Ncache, NNcache;
extern int16_t cache_list[kCacheSlots];

// ---- Start-up and index -------------------------------------------------

// Forgets every state, frees the text, the index, the fonts and the cache
// and closes the level-2 font file, as at program start.
void peldo_reset();

// Opens a data file for reading only when it is a regular file: a FIFO, a
// device or a directory is refused without blocking.  nullptr with the
// reason otherwise.
FILE* open_data_file(const char* name, std::string* reason);
// The host path of a bare data file name (the current directory's).
std::string host_path(const char* name);
// Writes the lines that follow a failure to open a data file: the host path
// and the reason, then how the viewer's data is prepared.
void explain_missing(FILE* stream, const char* name, const std::string& reason);

// When on, the index question is also drawn in the graphics window and
// answered there (for a start with no terminal on standard input).
void set_question_in_window(bool on);

void ExSet();
// Loads "glosa" and the index (asking on standard output whether to build a
// missing or stale one, the answer read with getch, or in the window when
// set_question_in_window is on); kGoOn or an exit status.
int DicLoad();

// Pieces of DicLoad, for tests and the benchmark.
// Makes the text block from the file's bytes.
bool load_text(const std::string& bytes);
enum class IndexState { valid, stale, missing };
// Reads "glosa.lex" into jindex and tells whether it fits the loaded text.
IndexState read_index(const char* path);
// Builds the index over the loaded text; kGoOn or an exit status.
int build_index();
// Writes slots 0..N to path with the shared atomic writer; false, after its
// message, on any failure.
bool write_index(const char* path);

int16_t alphaoreuc(unsigned char c);
// Length of the word (run of word characters) at position p.
uint32_t word_length(uint32_t p);
// True when the word of len bytes at w is one of the stop words.
bool is_stop_word(const unsigned char* w, int len);
// Key order of the texts at two positions of db.
int16_t Kstrcmp(uint32_t p1, uint32_t p2);
// Key order of two byte strings (at least 20 bytes readable or zero-ended).
int16_t key_compare(const unsigned char* a, const unsigned char* b);
void Swap(int32_t i, int32_t j);
void jqsort(int32_t lhs, int32_t rhs);

// ---- Search --------------------------------------------------------------

// The entries whose text begins with sch are first..last (none when first >
// last), in the order of the listing: by rank, each rank in index order.
// The ranks: the word is the key and starts a field (the headword, the
// reading or a gloss), the word is the key elsewhere, the word only begins
// with it.
enum class Rank { heading, word, prefix };
struct Listing {
    int32_t first = 1, last = 0;
    std::vector<int32_t> entries;  // the matching entries in listing order
    size_t next = 0;               // the next of them to look at
};

// Key order of sch against the text of entry e.
int16_t Kstrcmp2(int32_t e);
// The entries that begin with sch, found by bisection and put in listing
// order.  found() is false when none matches.
Listing find_matches();
inline bool found(const Listing& l) { return l.first <= l.last; }
// Position of the first byte of the line that holds position p.
uint32_t line_start(uint32_t p);
void clear_hits();
// 1 when the line starting at start was not yet shown in this search (it is
// recorded), else 0.
int16_t addhit(uint32_t start);
// One step of the listing, after clear_hits: the next line that holds a
// matching entry and was not yet shown, in *start.  False when none is left.
bool next_listed_line(Listing& l, uint32_t* start);
// The line starts a search for sch lists, in order (for tests).
std::vector<uint32_t> listing_lines();

// One syllable of sch converted; appends its kana to ktarg.
int16_t kanaconv(int16_t rpos, int16_t rlen);
// Converts sch to kana in the current mode; typed is the count of characters
// typed in this search.  True when the kana replaced the key.
bool convert_key(int typed);

// ---- Fonts and drawing ---------------------------------------------------

// Loads the level-1 font, opens the level-2 file and sets up the cache;
// kGoOn or an exit status (1 to 4).
int Read_kjfont();
int16_t jis2index(int16_t row, int16_t cell);
int16_t Check_Cache(int16_t i);
// The glyph that OutKanji would draw for index i (loads level-2 glyphs).
const Glyph& glyph_for(int16_t i);
void OutKanji(int16_t i);

// Detects and opens the graphics screen (once; later calls find it open);
// kGoOn or an exit status.
int open_graphics();
// Closes the screen when it is open.
void close_graphics();
// Reads the answer to the index question: in the window when that is on and
// a screen can be had, else from the keyboard.
int ask_index_question(const char* question);
// Draws one dictionary line starting at position start.
void draw_line(uint32_t start);
// Runs one search from the key prompt to its end; true when the user quits.
bool one_search();

}  // namespace peldo
