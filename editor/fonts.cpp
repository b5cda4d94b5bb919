// Kanji font files, the glyph cache and glyph and string drawing.
#include "fonts.h"
#include "bounded.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "files.h"
#include "hostpath.h"
#include "kanjicode.h"
#include "settings.h"

namespace {
FontPaths paths_rec;
}  // namespace
const FontPaths& font_paths = paths_rec;
const char* const level2_font_path = "\\kanji\\k16jis2.fnt";

namespace {

constexpr int kGlyphColour = 3;  // ink of a kanji glyph
constexpr int kCharColour = 2;   // one-byte characters of a mixed string
constexpr const char* kDefaultFont1 = "\\kanji\\k16jis1.fnt";
constexpr const char* kRevFontName = "kjfont16.rev";
static_assert(kBlockGlyphs * kGlyphBytes <= kCacheBlockBytes, "first cache block holds its glyphs");
static_assert((kCacheGlyphs - kBlockGlyphs) * kGlyphBytes <= kCacheBlockBytes,
              "second cache block holds the rest");

// The open font files and the glyph cache.
struct FontFiles {
    FILE* font1_fp = nullptr;
    FILE* font2_fp = nullptr;
    uint8_t* cache_block[2] = {nullptr, nullptr};
};
FontFiles font_files;

}  // namespace

void fonts_reset() {
    if (font_files.font1_fp != nullptr) std::fclose(font_files.font1_fp);
    if (font_files.font2_fp != nullptr) std::fclose(font_files.font2_fp);
    font_files.font1_fp = font_files.font2_fp = nullptr;
    std::free(font_files.cache_block[0]);
    std::free(font_files.cache_block[1]);
    font_files.cache_block[0] = font_files.cache_block[1] = nullptr;
    paths_rec = FontPaths{};
}

void setfontname() {
    const char* dir = std::getenv("KANJI");
    if (dir != nullptr) {
        std::snprintf(paths_rec.font_path, sizeof paths_rec.font_path, "%s\\%s", dir, kRevFontName);
    } else {
        bounded_copy(paths_rec.font_path, kDefaultFont1);
    }
}

int open_fonts(char* missing) {
    font_files.font1_fp = open_start_file(paths_rec.font_path, nullptr);
    if (font_files.font1_fp == nullptr) {
        bounded_copy(std::span<char>(missing, kFontPathMax + 1),
                     host_path(paths_rec.font_path).c_str());
        return 0;
    }
    font_files.font2_fp = open_start_file(level2_font_path, nullptr);
    if (font_files.font2_fp == nullptr) {
        bounded_copy(std::span<char>(missing, kFontPathMax + 1),
                     host_path(level2_font_path).c_str());
        return 0;
    }
    return 1;
}

// Reads the cache from the first font file; 0 when memory runs out.  Short
// reads leave the missing glyphs empty.
static int load_cache() {
    font_files.cache_block[0] = static_cast<uint8_t*>(std::calloc(kCacheBlockBytes, 1));
    font_files.cache_block[1] = static_cast<uint8_t*>(std::calloc(kCacheBlockBytes, 1));
    if (font_files.cache_block[0] == nullptr || font_files.cache_block[1] == nullptr) return 0;
    std::fseek(font_files.font1_fp, 0, SEEK_SET);
    size_t got =
        std::fread(font_files.cache_block[0], kGlyphBytes, kBlockGlyphs, font_files.font1_fp);
    if (got == static_cast<size_t>(kBlockGlyphs))
        got += std::fread(font_files.cache_block[1], kGlyphBytes, kCacheGlyphs - kBlockGlyphs,
                          font_files.font1_fp);
    return 1;
}

void Init_SJIS() {
    setfontname();
    char missing[kFontPathMax + 1];
    if (!open_fonts(missing)) {
        std::printf("Init_SJIS: Font File %s not Found\n", missing);
        // The directory of the missing file, when it is missing too.
        struct stat st;
        std::string dir = missing;
        dir = dir.substr(0, dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
        if (!dir.empty() && stat(dir.c_str(), &st) != 0)
            std::printf(
                "kobri: the kanji directory %s is missing: kanji-setup prepares it "
                "(in a build tree, DOSROOT=build/drive)\n",
                dir.c_str());
        std::fflush(stdout);
        kobri_exit(255);
    }
}

int load_glyph_cache() { return load_cache(); }

int fetch_glyph(int g, uint8_t out[32]) {
    std::memset(out, 0, kGlyphBytes);
    if (g < 0) return 0;
    if (g < kCacheGlyphs) {
        if (font_files.cache_block[0] == nullptr) return 0;
        const uint8_t* src = g < kBlockGlyphs
                                 ? font_files.cache_block[0] + g * kGlyphBytes
                                 : font_files.cache_block[1] + (g - kBlockGlyphs) * kGlyphBytes;
        std::memcpy(out, src, kGlyphBytes);
        return 1;
    }
    if (font_files.font2_fp == nullptr) return 0;
    if (std::fseek(font_files.font2_fp, static_cast<long>(g - kLevel2Base) * kGlyphBytes,
                   SEEK_SET) != 0)
        return 0;
    if (std::fread(out, 1, kGlyphBytes, font_files.font2_fp) != static_cast<size_t>(kGlyphBytes)) {
        std::memset(out, 0, kGlyphBytes);
        return 0;
    }
    return 1;
}
