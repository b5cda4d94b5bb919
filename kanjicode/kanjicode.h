// Little-endian file numbers, the glyph record and the mapping from a JIS X 0208 code to a glyph
// number in the two 16-dot kanji font files.
#pragma once
#include <cstdint>

// The 32-bit little-endian numbers of the index and table files.
inline uint32_t le32_get(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void le32_put(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Turns JIS X 0208 text (two 7-bit bytes a character) into EUC-JP in place
// by setting bit 7 of every byte.
void jis_to_euc(char* s);

// A glyph is 16 rows of 16 pixels, top row first, two bytes a row.
constexpr int kGlyphSize = 16;
constexpr int kGlyphBytes = 32;
struct Glyph {
    uint8_t row[kGlyphBytes];
};
static_assert(sizeof(Glyph) == kGlyphBytes);

// Glyph counts of the two font files: the first holds the packed non-kanji
// rows, the level-1 kanji and one extra glyph; the second the level-2 kanji
// rows 0x50..0x74 as full rows of 94.
constexpr int kFont1Glyphs = 3490;
constexpr int kFont2Glyphs = 3388;
constexpr long kFont1Bytes = long(kFont1Glyphs) * kGlyphBytes;  // 111680
constexpr long kFont2Bytes = long(kFont2Glyphs) * kGlyphBytes;  // 108416

// Glyph the editor and tabgen draw for every code they cannot show (it is
// also the real glyph of 0x2623).
constexpr int kEditorFallbackGlyph = 380;
// Glyph the viewer draws for every code it cannot show: the extra last
// glyph of the first file.
constexpr int kViewerFallbackGlyph = 3489;
// First glyph number of the level-2 file; glyph g >= 3490 is glyph
// g - 3490 of the second file.
constexpr int kLevel2FirstGlyph = kFont1Glyphs;

// True when pixel (x, y) of the glyph is ink: bit x of the little-endian
// 16-bit word of row y, bit 0 being the leftmost pixel.
bool glyph_ink(const Glyph& g, int x, int y);
// Sets or clears pixel (x, y) of the glyph in the same bit order.
void glyph_set(Glyph& g, int x, int y, bool ink);

// Linear code of a JIS code's row and cell, (row - 0x21) * 94 + (cell - 0x21),
// or -1 when the cell is outside 0x21..0x7E or the row outside 0x21..0x73.
int jis_linear(int row, int cell);

// Editor and tabgen form: code with the row byte high and the cell byte low;
// 380 for every code it cannot show, level-2 kanji always mapped (3490 up).
int jis2index(unsigned code);

// Viewer form: row and cell as two arguments; 3489 for every code it cannot
// show; level-2 kanji are mapped only while level2font > 0.
int jis2index_viewer(int row, int cell, int level2font);
