/*
 * Holds glyph bitmaps from three font sources and composes 16 x 16 cells from them. Level 1 is
 * read in one go into two memory blocks, level 2 is fetched glyph by glyph through a ring, and the
 * Unicode file is read whole at the first lookup, then searched by code point. Lookups return
 * pointers into the store's own buffers, so these last only until the buffer is refilled or
 * cleared. The free functions at the end build cells from Unicode glyphs, or a box of hex digits
 * where there is none.
 */
#include "glyphstore.h"

#include <algorithm>
#include <cstring>
#include <new>

int GlyphStore::load_level1(FILE* f, size_t read[2]) {
    read[0] = read[1] = 0;
    int block = 1;
    try {
        block1_.assign(kGlyphBlock1, Glyph{});
        block = 2;
        // Both blocks are allocated before any reading, so a failure drops both and leaves f
        // untouched; block tells which one failed.
        block2_.assign(kGlyphBlock2, Glyph{});
    } catch (const std::bad_alloc&) {
        block1_.clear();
        block2_.clear();
        return block;
    }
    std::fseek(f, 0, SEEK_SET);
    read[0] = std::fread(block1_.data(), sizeof(Glyph), kGlyphBlock1, f);
    if (read[0] == size_t(kGlyphBlock1))
        read[1] = std::fread(block2_.data(), sizeof(Glyph), kGlyphBlock2, f);
    return 0;
}

void GlyphStore::set_level2(FILE* f) {
    if (level2_ != nullptr) std::fclose(level2_);
    level2_ = f;
    // Zeroing filled_ is what empties the ring: ring_slot looks no further, so glyphs of the
    // previous file can't be found.
    next_ = filled_ = 0;
    if (f != nullptr && ring_.empty()) ring_.assign(kGlyphRing, Glyph{});
}

const Glyph* GlyphStore::level1(int g) const {
    if (block1_.empty() || g < 0 || g >= kFont1Glyphs) return nullptr;
    return g < kGlyphBlock1 ? &block1_[size_t(g)] : &block2_[size_t(g - kGlyphBlock1)];
}

int GlyphStore::ring_slot(int g) const {
    for (int k = 0; k < filled_; ++k)
        if (ring_glyph_[k] == g) return k;
    return -1;
}

const Glyph* GlyphStore::level2(int g) {
    if (level2_ == nullptr || g < kLevel2FirstGlyph) return nullptr;
    int slot = ring_slot(g);
    if (slot >= 0) return &ring_[size_t(slot)];
    // Glyphs lie back to back from offset 0, so the third level-2 glyph starts at 2 * kGlyphBytes.
    // A number past the end of the file has no check here; the fread below fails on it.
    if (std::fseek(level2_, long(g - kLevel2FirstGlyph) * kGlyphBytes, SEEK_SET) != 0)
        return nullptr;
    // Read into a local first, so a failed read leaves the ring's slots and their numbers as they
    // were.
    Glyph read;
    if (std::fread(&read, sizeof read, 1, level2_) != 1) return nullptr;
    slot = next_;
    ring_[size_t(slot)] = read;
    ring_glyph_[slot] = g;
    // Once the ring is full, next_ is the slot filled longest ago. A hit doesn't move a glyph, so
    // even one in constant use is replaced after 256 further reads.
    next_ = (next_ + 1) % kGlyphRing;
    if (filled_ < kGlyphRing) ++filled_;
    return &ring_[size_t(slot)];
}

void GlyphStore::set_unicode(FILE* f) {
    if (unicode_ != nullptr) std::fclose(unicode_);
    unicode_ = f;
    uni_cps_.clear();
    uni_glyphs_.clear();
}

bool GlyphStore::load_unicode(std::string* reason) {
    if (unicode_ == nullptr) return !uni_cps_.empty();
    FILE* f = unicode_;
    // Cleared before reading, so the file is tried only once, whether or not it proves good.
    unicode_ = nullptr;
    char magic[sizeof kUniMagic];
    bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
              std::memcmp(magic, kUniMagic, sizeof magic) == 0;
    unsigned char rec[kUniRecord];
    uint32_t last = 0;
    while (ok && std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
        uint32_t word =
            rec[0] | (uint32_t(rec[1]) << 8) | (uint32_t(rec[2]) << 16) | (uint32_t(rec[3]) << 24);
        UniGlyph g;
        g.cp = word & ~kUniWide;
        // The top bit gives the width: 0x80003042 is U+3042 at 16 pixels, 0x00000041 is U+0041 at
        // 8.
        g.width = (word & kUniWide) != 0 ? kGlyphSize : kGlyphSize / 2;
        std::memcpy(g.glyph.row, rec + 4, kGlyphBytes);
        // Code points must rise strictly, as unicode() finds them by binary search; a duplicate
        // rejects the whole file.
        if (!uni_cps_.empty() && g.cp <= last) {
            ok = false;
            break;
        }
        last = g.cp;
        uni_cps_.push_back(g.cp);
        uni_glyphs_.push_back(g);
    }
    std::fclose(f);
    if (!ok) {
        uni_cps_.clear();
        uni_glyphs_.clear();
        if (reason != nullptr)
            *reason = "not a glyph file of this suite (rebuild it with kanji-setup)";
    }
    return ok;
}

const UniGlyph* GlyphStore::unicode(uint32_t cp) {
    if (unicode_ != nullptr) load_unicode(nullptr);
    auto it = std::lower_bound(uni_cps_.begin(), uni_cps_.end(), cp);
    if (it == uni_cps_.end() || *it != cp) return nullptr;
    return &uni_glyphs_[size_t(it - uni_cps_.begin())];
}

namespace {
// Hex digits of 3 x 5 pixels, a row in the low three bits (bit 2 leftmost).
constexpr uint8_t kHexDigits[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {7, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4},
};
void set_ink(Glyph& g, int x, int y) { g.row[2 * y + x / 8] |= uint8_t(1u << (x % 8)); }
}  // namespace

namespace {
// The glyph moved right by dx pixels in its cell.
Glyph shifted(const Glyph& g, int dx) {
    Glyph out{};
    for (int i = 0; i < kGlyphSize; ++i) {
        // Bit 0 is the leftmost pixel, so a left shift moves ink right; what passes column 15 is
        // cut off.
        const unsigned word = (g.row[2 * i] | (unsigned(g.row[2 * i + 1]) << 8)) << dx;
        out.row[2 * i] = uint8_t(word);
        out.row[2 * i + 1] = uint8_t(word >> 8);
    }
    return out;
}
// An 8-pixel glyph in the middle of the cell, a 16-pixel one as it is.
Glyph centred(const UniGlyph& g) {
    return g.width < kGlyphSize ? shifted(g.glyph, (kGlyphSize - g.width) / 2) : g.glyph;
}
}  // namespace

Glyph unicode_cell(const UniGlyph& first, const UniGlyph* second) {
    if (second == nullptr) return centred(first);
    // Two glyphs stand side by side only if both are narrow and the second is no combining mark;
    // otherwise both are centred and overlaid.
    const bool beside = !combining_mark(second->cp) && first.width < kGlyphSize &&
                        second->width < kGlyphSize;
    const Glyph a = beside ? first.glyph : centred(first);
    const Glyph b = beside ? shifted(second->glyph, kGlyphSize / 2) : centred(*second);
    Glyph out{};
    for (int i = 0; i < kGlyphBytes; ++i) out.row[i] = a.row[i] | b.row[i];
    return out;
}

uint32_t extra_box_code(const ExtraChars::Entry& e) {
    if (e.cp != 0) return e.cp;
    uint32_t v = 0;
    for (int i = 0; i < e.len; ++i) v = (v << 8) | e.bytes[i];
    // Keeps six hex digits, the most the box has room for: of four bytes the first is lost.
    return v & 0xFFFFFFu;
}

Glyph code_box_glyph(uint32_t cp) {
    Glyph g{};
    constexpr int last = kGlyphSize - 1;
    for (int i = 0; i <= last; ++i) {
        set_ink(g, i, 0);
        set_ink(g, i, last);
        set_ink(g, 0, i);
        set_ink(g, last, i);
    }
    const int per_row = cp > 0xFFFF ? 3 : 2;
    const int digits = 2 * per_row;
    const int x0 = per_row == 3 ? 2 : 4, y0[2] = {2, 9};
    for (int d = 0; d < digits; ++d) {
        // Highest digit first: for 0x3042, d = 0 shifts by 12 and gives 3, and d = 2 gives 4,
        // which opens the lower row.
        unsigned v = (cp >> (4 * (digits - 1 - d))) & 0xFu;
        int x = x0 + (d % per_row) * 4, y = y0[d / per_row];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if ((kHexDigits[v][r] >> (2 - c)) & 1u) set_ink(g, x + c, y + r);
    }
    return g;
}

void GlyphStore::clear() {
    block1_.clear();
    block2_.clear();
    ring_.clear();
    if (level2_ != nullptr) std::fclose(level2_);
    level2_ = nullptr;
    next_ = filled_ = 0;
    set_unicode(nullptr);
}
