// The glyphs of the two kanji font files, as the editor and the viewer both
// hold them: the first file's 3490 glyphs in memory (in two blocks of 2000
// and 1490, as they are read), the level-2 glyphs read from their open file
// when first asked for and the last 256 of them kept in a ring.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filecode.h"
#include "kanjicode.h"

// The first file's glyphs come in two blocks; the first holds this many.
constexpr int kGlyphBlock1 = 2000;
constexpr int kGlyphBlock2 = kFont1Glyphs - kGlyphBlock1;  // 1490
// Level-2 glyphs kept after their first reading.
constexpr int kGlyphRing = 256;

// The glyph file of Unicode characters, built from GNU Unifont: the magic
// below, then one record a character in rising code-point order, each a
// little-endian word (the code point, kUniWide set for a 16-pixel glyph)
// and the glyph in the kanji fonts' layout (an 8-pixel glyph in its left
// half).
constexpr char kUniMagic[8] = {'K', 'U', 'N', 'I', 'G', 'L', 'F', '1'};
constexpr uint32_t kUniWide = 0x80000000u;
constexpr size_t kUniRecord = 4 + kGlyphBytes;
struct UniGlyph {
    uint32_t cp = 0;
    int width = 0;  // 8 or 16 pixels
    Glyph glyph{};
};
// The glyph drawn for a character the font lacks: a box with the code
// point's hex digits inside (four digits in two rows, or six in two rows of
// three above U+FFFF).
Glyph code_box_glyph(uint32_t cp);
// The 16 x 16 cell of a character from its Unifont glyph (an 8-pixel one in
// the middle) and, for a JIS X 0213 character of two code points, the
// second one's: a combining mark drawn over the first, a second letter of
// 8 pixels beside it, each in a half of the cell.
Glyph unicode_cell(const UniGlyph& first, const UniGlyph* second = nullptr);
// The number the box of an extra character shows: its code point, or for
// one its file held by bytes alone, those bytes (the last three).
uint32_t extra_box_code(const ExtraChars::Entry& e);

class GlyphStore {
  public:
    GlyphStore() = default;
    GlyphStore(const GlyphStore&) = delete;
    GlyphStore& operator=(const GlyphStore&) = delete;
    ~GlyphStore() { clear(); }

    // Reads the first file's glyphs from the start of f (f stays the
    // caller's); read[0] and read[1] get the glyphs read into each block,
    // a short file leaving the rest empty.  0, or the block (1 or 2) there
    // was no memory for.
    int load_level1(FILE* f, size_t read[2]);
    // The open level-2 file (the store closes it), or nullptr for none.
    void set_level2(FILE* f);
    bool has_level1() const { return !block1_.empty(); }
    bool has_level2() const { return level2_ != nullptr; }

    // Glyph g of the first file, or nullptr when it was not loaded.
    const Glyph* level1(int g) const;
    // Level-2 glyph g (kLevel2FirstGlyph and up), from the ring or read
    // from the file into it; nullptr when it cannot be read.
    const Glyph* level2(int g);

    // The ring: the slot that holds glyph g or -1, the slot filled next and
    // the number of filled slots (slots are filled 0, 1, ..., 255, 0, ...).
    int ring_slot(int g) const;
    int ring_next() const { return next_; }
    int ring_filled() const { return filled_; }

    // The Unicode glyph file (the store closes it); it is read whole when
    // a character is first asked for.  nullptr: none, every character a box.
    void set_unicode(FILE* f);
    bool has_unicode() const { return unicode_ != nullptr || !uni_cps_.empty(); }
    // The Unifont glyph of a code point, nullptr when the font lacks it.
    const UniGlyph* unicode(uint32_t cp);
    // Reads the file's records; false with the reason for a file that is
    // not one (the store then holds no Unicode glyph).
    bool load_unicode(std::string* reason);

    // Frees the glyphs and closes the level-2 file.
    void clear();

  private:
    std::vector<Glyph> block1_, block2_;
    FILE* level2_ = nullptr;
    std::vector<Glyph> ring_;
    int ring_glyph_[kGlyphRing] = {};
    int next_ = 0, filled_ = 0;
    FILE* unicode_ = nullptr;        // the Unicode glyph file, until it is read
    std::vector<uint32_t> uni_cps_;  // the records' code points, rising
    std::vector<UniGlyph> uni_glyphs_;
};
