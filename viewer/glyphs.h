// The viewer's kanji fonts: the level-1 file held in memory and level-2
// glyphs read on demand into a ring cache.  Drawing them is the front end's.
#pragma once
#include <cstdint>

#include "kanjicode.h"
#include "sizes.h"

namespace peldo {

// The font cache (glyphs.cpp: load_fonts, glyph_for).  level2 is 1 while
// level-2 glyphs are had through the cache, 0 when only level 1 is there.
// The cache is a ring: slot next_slot is filled next, slots 0..filled-1
// hold the glyphs slot_glyph names.
struct FontCache {
    int16_t level2 = 1;
    int16_t next_slot = 0;
    int16_t filled = 0;
    int16_t slot_glyph[kCacheSlots] = {};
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
// The cache slot that holds glyph i, or -1.
int16_t cache_slot(int16_t i);
// The glyph to draw for index i (loads level-2 glyphs).
const Glyph& glyph_for(int16_t i);

}  // namespace peldo
