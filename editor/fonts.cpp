// Kanji font files and the glyph cache, in the suite's glyph store (shared
// with the viewer), and glyph and string drawing.
#include "fonts.h"
#include "bounded.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "atomicfile.h"
#include "files.h"
#include "glyphstore.h"
#include "hostpath.h"
#include "kanjicode.h"
#include "settings.h"

namespace {
FontPaths paths_rec;
}  // namespace
const FontPaths& font_paths = paths_rec;
const char* const level2_font_path = "\\kanji\\k16jis2.fnt";
const char* const unicode_font_path = "\\kanji\\unifont.fnt";

namespace {

constexpr const char* kDefaultFont1 = "\\kanji\\k16jis1.fnt";
constexpr const char* kRevFontName = "kjfont16.rev";
static_assert(kBlockGlyphs == kGlyphBlock1 && kCacheGlyphs == kFont1Glyphs,
              "the glyph store holds the cache's blocks");

// The open first font file and the glyphs, in the suite's glyph store
// (which holds the open level-2 file).
struct FontFiles {
    FILE* font1_fp = nullptr;
    GlyphStore glyphs;
    bool unicode_opened = false;  // unifont.fnt was looked for
    std::string ascii;            // the 8 x 16 font of one-byte characters, empty when not loaded
};
FontFiles font_files;

}  // namespace

void fonts_reset() {
    if (font_files.font1_fp != nullptr) std::fclose(font_files.font1_fp);
    font_files.font1_fp = nullptr;
    font_files.glyphs.clear();
    font_files.unicode_opened = false;
    font_files.ascii.clear();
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
    FILE* level2 = open_start_file(level2_font_path, nullptr);
    font_files.glyphs.set_level2(level2);
    if (level2 == nullptr) {
        bounded_copy(std::span<char>(missing, kFontPathMax + 1),
                     host_path(level2_font_path).c_str());
        return 0;
    }
    return 1;
}

// Reads the cache from the first font file; 0 when memory runs out.  Short
// reads leave the missing glyphs empty.
static int load_cache() {
    size_t got[2];
    return font_files.glyphs.load_level1(font_files.font1_fp, got) == 0 ? 1 : 0;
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

const UniGlyph* fetch_unicode_glyph(uint32_t cp) {
    if (!font_files.unicode_opened) {
        font_files.unicode_opened = true;
        font_files.glyphs.set_unicode(open_start_file(unicode_font_path, nullptr));
    }
    return font_files.glyphs.unicode(cp);
}

bool load_ascii_font(std::string* message) {
    font_files.ascii.clear();
    const std::string path = host_path(kAsciiFontPath);
    std::string bytes, reason;
    if (!read_regular(path, &bytes, &reason)) {
        *message = "Can't read " + path + ": " + reason + "; kanji-setup prepares it";
        return false;
    }
    if (bytes.size() != static_cast<size_t>(kAsciiCells) * kAsciiRows) {
        *message = path + " is not an 8 x 16 font (" + std::to_string(bytes.size()) +
                   " bytes); kanji-setup prepares it";
        return false;
    }
    font_files.ascii = std::move(bytes);
    return true;
}

const uint8_t* ascii_glyph(unsigned char c) {
    if (font_files.ascii.empty()) return nullptr;
    const auto* g = reinterpret_cast<const uint8_t*>(font_files.ascii.data()) +
                    static_cast<size_t>(c) * kAsciiRows;
    // A cell without ink is a character the font lacks, unless it is the blank.
    if (c != ' ' && std::all_of(g, g + kAsciiRows, [](uint8_t r) { return r == 0; }))
        return nullptr;
    return g;
}

int fetch_glyph(int g, uint8_t out[32]) {
    std::memset(out, 0, kGlyphBytes);
    if (g < 0) return 0;
    const Glyph* glyph =
        g < kCacheGlyphs ? font_files.glyphs.level1(g) : font_files.glyphs.level2(g);
    if (glyph == nullptr) return 0;
    std::memcpy(out, glyph->row, kGlyphBytes);
    return 1;
}
