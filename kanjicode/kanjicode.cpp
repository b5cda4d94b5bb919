#include "kanjicode.h"

#include <cassert>

namespace {

// Placement of the code table in the glyph space: a linear code in
// [first, last] becomes linear - shift.  The ranges do not overlap.
struct Range {
    int first;
    int last;
    int shift;
};

constexpr Range kRanges[] = {
    {0, 107, 0},        // row 1 symbols and the first 14 symbols of row 2
    {203, 212, 56},     // full-width digits
    {220, 245, 63},     // full-width capitals
    {252, 277, 69},     // full-width small letters
    {282, 364, 73},     // hiragana
    {376, 461, 84},     // katakana
    {470, 493, 92},     // Greek capitals
    {502, 525, 100},    // Greek small letters
    {564, 596, 138},    // Cyrillic capitals
    {612, 644, 153},    // Cyrillic small letters
    {1410, 4374, 886},  // level-1 kanji, rows 0x30..0x4F
};
// Level-2 kanji: glyph numbers from 3490 up, the second font file.
constexpr Range kLevel2 = {4418, 7805, 928};

// Glyph of a linear code outside level 2, or -1 when no range holds it.
int map_linear(int linear) {
    for (const Range& r : kRanges)
        if (linear >= r.first && linear <= r.last) return linear - r.shift;
    return -1;
}

}  // namespace

bool glyph_ink(const Glyph& g, int x, int y) {
    assert(x >= 0 && x < kGlyphSize && y >= 0 && y < kGlyphSize);
    unsigned word = g.row[2 * y] | (unsigned(g.row[2 * y + 1]) << 8);
    return (word >> x) & 1u;
}

void glyph_set(Glyph& g, int x, int y, bool ink) {
    assert(x >= 0 && x < kGlyphSize && y >= 0 && y < kGlyphSize);
    uint8_t& byte = g.row[2 * y + x / 8];
    uint8_t bit = uint8_t(1u << (x % 8));
    if (ink)
        byte |= bit;
    else
        byte &= uint8_t(~bit);
}

int jis_linear(int row, int cell) {
    if (cell < 0x21 || cell > 0x7E || row < 0x21 || row > 0x73) return -1;
    return (row - 0x21) * 94 + (cell - 0x21);
}

int jis2index(unsigned code) {
    int linear = jis_linear(int((code >> 8) & 0xFF), int(code & 0xFF));
    if (linear < 0 || (code >> 16) != 0) return kEditorFallbackGlyph;
    int g = map_linear(linear);
    if (g >= 0) return g;
    if (linear >= kLevel2.first && linear <= kLevel2.last) return linear - kLevel2.shift;
    return kEditorFallbackGlyph;
}

int jis2index_viewer(int row, int cell, int level2font) {
    int linear = jis_linear(row, cell);
    if (linear < 0) return kViewerFallbackGlyph;
    int g = map_linear(linear);
    if (g >= 0) return g;
    if (level2font > 0 && linear >= kLevel2.first && linear <= kLevel2.last)
        return linear - kLevel2.shift;
    return kViewerFallbackGlyph;
}

void jis_to_euc(char* s) {
    for (; *s != '\0'; ++s) *s = static_cast<char>(static_cast<unsigned char>(*s) | 0x80);
}
