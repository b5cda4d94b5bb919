// The viewer's kanji fonts: the level-1 file held in memory and level-2
// glyphs read on demand into a ring cache.
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "dictionary.h"
#include "glyphs.h"

namespace peldo {

namespace {

FontCache cache;

std::vector<Glyph> fontptr1;  // glyphs 0..1999
std::vector<Glyph> fontptr2;  // glyphs 2000..3489
std::vector<Glyph> fontptr3;  // the level-2 cache
FILE* level2_file = nullptr;
const Glyph kNoGlyph = {};  // drawn when no font is loaded at all

}  // namespace

const FontCache& fonts = cache;

void reset_fonts() {
    cache = FontCache();
    fontptr1.clear();
    fontptr2.clear();
    fontptr3.clear();
    if (level2_file != nullptr) std::fclose(level2_file);
    level2_file = nullptr;
}

int load_fonts() {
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
        cache.level2 = 0;
    }
    if (cache.level2 == 1) {
        try {
            fontptr3.assign(kCacheSlots, Glyph{});
        } catch (const std::bad_alloc&) {
            std::fputs("malloc() for font cache failed.\n", stderr);
            cache.level2 = 0;
        }
        std::memset(cache.slot_glyph, 0, sizeof cache.slot_glyph);
    }
    return kGoOn;
}

int16_t glyph_index(int16_t row, int16_t cell) {
    return int16_t(jis2index_viewer(row, cell, cache.level2));
}

int16_t cache_slot(int16_t i) {
    for (int16_t k = 0; k < cache.filled; ++k)
        if (cache.slot_glyph[k] == i) return k;
    return -1;
}

const Glyph& glyph_for(int16_t i) {
    assert(i >= 0 && i < kFont1Glyphs + kFont2Glyphs);
    if (fontptr1.empty()) return kNoGlyph;
    if (i < kFont1Block) return fontptr1[i];
    if (i < kFont1Glyphs) return fontptr2[i - kFont1Block];
    const Glyph& fallback = fontptr2[kViewerFallbackGlyph - kFont1Block];
    if (cache.level2 != 1 || level2_file == nullptr) return fallback;
    int16_t slot = cache_slot(i);
    if (slot >= 0) return fontptr3[slot];
    if (std::fseek(level2_file, long(i - kLevel2FirstGlyph) * kGlyphBytes, SEEK_SET) != 0)
        return fallback;
    Glyph g;
    if (std::fread(&g, sizeof g, 1, level2_file) != 1) return fallback;
    slot = cache.next_slot;
    fontptr3[size_t(slot)] = g;
    cache.slot_glyph[slot] = i;
    cache.next_slot = int16_t((cache.next_slot + 1) % kCacheSlots);
    if (cache.filled < kCacheSlots) ++cache.filled;
    return fontptr3[slot];
}

}  // namespace peldo
