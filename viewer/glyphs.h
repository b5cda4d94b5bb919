// The viewer's kanji fonts, in the suite's glyph store (glyphstore.h): the
// level-1 file held in memory and level-2 glyphs read on demand into a ring
// of 256.  Drawing them is the front end's.
#pragma once
#include <cstdint>

#include "kanjicode.h"
#include "sizes.h"

namespace peldo {

// The fonts' state (glyphs.cpp: load_fonts).  level2 is 1 while level-2
// glyphs are had through the cache, 0 when only level 1 is there.
struct FontCache {
    int16_t level2 = 1;
};
extern const FontCache& fonts;
void reset_fonts();

// Loads the level-1 font, opens the level-2 file and sets up the cache;
// kGoOn or an exit status (1 to 4).
int load_fonts();
// The glyph index of a JIS X 0208 code given as row and cell (7-bit each).
int16_t glyph_index(int16_t row, int16_t cell);
// The glyph index of a two-byte EUC-JP character.
inline int16_t glyph_of_euc(unsigned char c1, unsigned char c2) {
    return glyph_index(int16_t(c1 & 0x7F), int16_t(c2 & 0x7F));
}
// The level-2 cache, a ring: the slot that holds glyph i or -1, the slot
// filled next, and the number of filled slots.
int16_t cache_slot(int16_t i);
int16_t cache_next();
int16_t cache_filled();
// The glyph to draw for index i (loads level-2 glyphs).
const Glyph& glyph_for(int16_t i);

}  // namespace peldo
