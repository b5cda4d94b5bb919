// The viewer's kanji fonts: the level-1 file held in memory, level-2 glyphs
// read on demand into a ring cache, and drawing one glyph.
#include <cassert>
#include <cstring>
#include <new>

#include "graphics.h"
#include "peldo11.h"
#include "peldo11_parts.h"

namespace peldo {

// Loads the level-1 glyphs into memory, reads level-2 glyphs from their file when they are wanted,
// and draws glyphs at a pen position. Read_kjfont has to run first; reset_font_state drops the
// fonts and closes the file. OutKanji gets the bitmap for an index made by jis2index from
// glyph_for and moves pcol on, so a caller sets pcol and prow once for a run of glyphs. In the
// cache, Ncache is the next slot to write, NNcache the number filled, and cache_list names the
// glyph in each.
int16_t pcol = 0, prow = 0, klast = 0, khi = 0;
int16_t Level2Font = 1;
int16_t Ncache = 0, NNcache = 0;
int16_t cache_list[kCacheSlots];

namespace {

std::vector<Glyph> fontptr1;  // glyphs 0..1999
std::vector<Glyph> fontptr2;  // glyphs 2000..3489
std::vector<Glyph> fontptr3;  // the level-2 cache
FILE* level2_file = nullptr;
const Glyph kNoGlyph = {};  // drawn when no font is loaded at all

}  // namespace

void reset_font_state() {
    pcol = prow = klast = khi = 0;
    Level2Font = 1;
    Ncache = NNcache = 0;
    std::memset(cache_list, 0, sizeof cache_list);
    fontptr1.clear();
    fontptr2.clear();
    fontptr3.clear();
    if (level2_file != nullptr) std::fclose(level2_file);
    level2_file = nullptr;
}

// Results 1 to 4 mean that there is no usable level-1 font. A missing level-2 file or a failed
// cache allocation only sets Level2Font to 0, and the result is still kGoOn.
int Read_kjfont() {
    std::string reason;
    FILE* f = open_data_file(kFont1Name, &reason);
    if (f == nullptr) {
        std::fprintf(stderr, "Can't open JIS-1 font file: %s\n", kFont1Name);
        explain_missing(stderr, kFont1Name, reason);
        return 1;
    }
    try {
        fontptr1.assign(kFont1Block, Glyph{});
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for fontptr1 failed.\n", stderr);
        std::fclose(f);
        return 2;
    }
    try {
        fontptr2.assign(kFont2Block, Glyph{});
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for fontptr2 failed.\n", stderr);
        fontptr1.clear();
        std::fclose(f);
        return 3;
    }
    size_t n1 = std::fread(fontptr1.data(), sizeof(Glyph), kFont1Block, f);
    size_t n2 = std::fread(fontptr2.data(), sizeof(Glyph), kFont2Block, f);
    if (n1 < size_t(kFont1Block) || n2 < size_t(kFont2Block)) {
        std::fprintf(stderr, "\nJIS-1 read failure -- %d %d\n", int(n1), int(n2));
        std::fprintf(stderr, "peldo: %s holds fewer than %d glyphs\n",
                     host_path(kFont1Name).c_str(), kFont1Glyphs);
        fontptr1.clear();
        fontptr2.clear();
        std::fclose(f);
        return 4;
    }
    std::fclose(f);
    level2_file = open_data_file(kFont2Name, &reason);
    if (level2_file == nullptr) {
        std::fprintf(stderr, "Can't open JIS-2 font file: %s\n", kFont2Name);
        std::fprintf(stderr, "peldo: %s: %s\n", host_path(kFont2Name).c_str(), reason.c_str());
        std::fputs("Only JIS level-1 is available.\n", stderr);
        Level2Font = 0;
    }
    if (Level2Font == 1) {
        try {
            fontptr3.assign(kCacheSlots, Glyph{});
        } catch (const std::bad_alloc&) {
            std::fputs("malloc() for font cache failed.\n", stderr);
            Level2Font = 0;
        }
        std::memset(cache_list, 0, sizeof cache_list);
    }
    return kGoOn;
}

int16_t jis2index(int16_t row, int16_t cell) {
    return int16_t(jis2index_viewer(row, cell, Level2Font));
}

// Searches just the NNcache filled slots, so the zeros in unused ones cannot match. Returns -1 on
// a miss.
int16_t Check_Cache(int16_t i) {
    for (int16_t k = 0; k < NNcache; ++k)
        if (cache_list[k] == i) return k;
    return -1;
}

const Glyph& glyph_for(int16_t i) {
    assert(i >= 0 && i < kFont1Glyphs + kFont2Glyphs);
    if (fontptr1.empty()) return kNoGlyph;
    if (i < kFont1Block) return fontptr1[i];
    if (i < kFont1Glyphs) return fontptr2[i - kFont1Block];
    // Stands in for a level-2 glyph that cannot be had: no level-2 font, a failed seek or a short
    // read.
    const Glyph& fallback = fontptr2[kViewerFallbackGlyph - kFont1Block];
    if (Level2Font != 1 || level2_file == nullptr) return fallback;
    int16_t slot = Check_Cache(i);
    if (slot >= 0) return fontptr3[slot];
    if (std::fseek(level2_file, long(i - kLevel2FirstGlyph) * kGlyphBytes, SEEK_SET) != 0)
        return fallback;
    // Read into a local first, so that a failed read leaves the slot and its cache_list entry as
    // they were.
    Glyph g;
    if (std::fread(&g, sizeof g, 1, level2_file) != 1) return fallback;
    slot = Ncache;
    fontptr3[slot] = g;
    cache_list[slot] = i;
    // Once the ring is full, the slot filled longest ago is overwritten, however recently it was
    // used. A returned reference therefore holds its glyph only until later misses come round to
    // that slot.
    Ncache = int16_t((Ncache + 1) % kCacheSlots);
    if (NNcache < kCacheSlots) ++NNcache;
    return fontptr3[slot];
}

void OutKanji(int16_t i) {
    const Glyph& g = glyph_for(i);
    for (int r = 0; r < kGlyphSize; ++r)
        for (int b = 0; b < kGlyphSize; ++b)
            if (glyph_ink(g, b, r)) putpixel(pcol + b, prow + r, KanjiColor);
    pcol = int16_t(pcol + kGlyphAdvance);
}

}  // namespace peldo
