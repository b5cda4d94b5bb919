#include "glyphstore.h"

#include <new>

int GlyphStore::load_level1(FILE* f, size_t read[2]) {
    read[0] = read[1] = 0;
    int block = 1;
    try {
        block1_.assign(kGlyphBlock1, Glyph{});
        block = 2;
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
    if (std::fseek(level2_, long(g - kLevel2FirstGlyph) * kGlyphBytes, SEEK_SET) != 0)
        return nullptr;
    Glyph read;
    if (std::fread(&read, sizeof read, 1, level2_) != 1) return nullptr;
    slot = next_;
    ring_[size_t(slot)] = read;
    ring_glyph_[slot] = g;
    next_ = (next_ + 1) % kGlyphRing;
    if (filled_ < kGlyphRing) ++filled_;
    return &ring_[size_t(slot)];
}

void GlyphStore::clear() {
    block1_.clear();
    block2_.clear();
    ring_.clear();
    if (level2_ != nullptr) std::fclose(level2_);
    level2_ = nullptr;
    next_ = filled_ = 0;
}
