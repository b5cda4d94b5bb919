// The viewer's kanji fonts, held in the suite's glyph store.
#include "glyphs.h"

#include <cassert>

#include "dictionary.h"
#include "glyphstore.h"

namespace peldo {

namespace {

// Loads the level-1 font whole and keeps the level-2 file with the store, so that glyph_for can
// hand out a glyph for an index. load_fonts must come first: until level 1 is loaded, glyph_for
// answers with the empty kNoGlyph. The level2 flag is shared by the index calculation and the
// drawing.
FontCache cache;
GlyphStore store;
const Glyph kNoGlyph = {};  // drawn when no font is loaded at all

}  // namespace

const FontCache& fonts = cache;

void reset_fonts() {
    // A fresh FontCache puts level2 back to 1; load_fonts itself only ever lowers it.
    cache = FontCache();
    store.clear();
}

int load_fonts() {
    std::string reason;
    FILE* f = open_data_file(kFont1Name, &reason);
    if (f == nullptr) {
        std::fprintf(stderr, "Can't open JIS-1 font file: %s\n", kFont1Name);
        explain_missing(stderr, kFont1Name, reason);
        return 1;
    }
    size_t got[2];
    int no_memory = store.load_level1(f, got);
    std::fclose(f);
    if (no_memory != 0) {
        std::fputs(
            no_memory == 1 ? "malloc() for fontptr1 failed.\n" : "malloc() for fontptr2 failed.\n",
            stderr);
        return no_memory == 1 ? 2 : 3;
    }
    // Either block coming up short fails the load with status 4, and the store is emptied first so
    // no partial font stays behind.
    if (got[0] < size_t(kGlyphBlock1) || got[1] < size_t(kGlyphBlock2)) {
        std::fprintf(stderr, "\nJIS-1 read failure -- %d %d\n", int(got[0]), int(got[1]));
        std::fprintf(stderr, "peldo: %s holds fewer than %d glyphs\n",
                     host_path(kFont1Name).c_str(), kFont1Glyphs);
        store.clear();
        return 4;
    }
    FILE* level2 = open_data_file(kFont2Name, &reason);
    if (level2 == nullptr) {
        std::fprintf(stderr, "Can't open JIS-2 font file: %s\n", kFont2Name);
        std::fprintf(stderr, "peldo: %s: %s\n", host_path(kFont2Name).c_str(), reason.c_str());
        std::fputs("Only JIS level-1 is available.\n", stderr);
        // A missing level-2 file is no failure: the load still returns kGoOn, and glyph_for then
        // draws the fallback for indexes from kFont1Glyphs up.
        cache.level2 = 0;
    }
    store.set_level2(level2);
    return kGoOn;
}

int16_t glyph_index(int16_t row, int16_t cell) {
    return int16_t(jis2index_viewer(row, cell, cache.level2));
}

int16_t cache_slot(int16_t i) { return int16_t(store.ring_slot(i)); }
int16_t cache_next() { return int16_t(store.ring_next()); }
int16_t cache_filled() { return int16_t(store.ring_filled()); }

const Glyph& glyph_for(int16_t i) {
    assert(i >= 0 && i < kFont1Glyphs + kFont2Glyphs);
    if (!store.has_level1()) return kNoGlyph;
    if (i < kFont1Glyphs) return *store.level1(i);
    // The fallback is itself a level-1 glyph, so the has_level1 test must come before this line.
    const Glyph& fallback = *store.level1(kViewerFallbackGlyph);
    if (cache.level2 != 1) return fallback;
    const Glyph* g = store.level2(i);
    return g != nullptr ? *g : fallback;
}

}  // namespace peldo
