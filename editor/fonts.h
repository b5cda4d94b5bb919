// The kanji font files, the glyph cache and the drawing of glyphs, one-byte
// characters and mixed strings.
#pragma once
#include <cstdint>
#include <string>
#include "state.h"

constexpr int kCacheGlyphs = 3490;       // glyphs of the first font file kept in memory
constexpr int kBlockGlyphs = 2000;       // glyphs in the first cache block
constexpr int kCacheBlockBytes = 64000;  // each of the two cache blocks
constexpr int kLevel2Base = 3490;        // glyph numbers from here are read from the level-2 file
constexpr int kFontPathMax = 255;        // path of the first font file, NUL not counted

// Closes the font files and frees the cache (test support).
void fonts_reset();
// Builds the path of the first font file in font_paths.font_path:
// KANJI\kjfont16.rev, or \kanji\k16jis1.fnt.
void setfontname();
// The path of the first font file (written only by setfontname and fonts_reset).
struct FontPaths {
    char font_path[kFontPathMax + 1] = {};
};
extern const FontPaths& font_paths;
// The path of the level-2 font file.
extern const char* const level2_font_path;
// Sets the character metrics and opens both font files (missing: fatal,
// status 255).
void Init_SJIS();
// Reads the glyphs of the first font file into memory; 0 when memory ran out.
int load_glyph_cache();
// Opens both font files (font_paths.font_path, set by setfontname, and the level-2 file)
// without touching the screen; returns 0 and names the missing file in
// missing (of kFontPathMax+1 bytes).
int open_fonts(char* missing);

struct UniGlyph;
// The Unifont glyph of a code point from the kanji directory's unifont.fnt
// (read when first asked for); nullptr when the font lacks it or the file
// is missing, and the character is drawn as a box with its code.
const UniGlyph* fetch_unicode_glyph(uint32_t cp);
// The path of the Unicode glyph file.
extern const char* const unicode_font_path;
// The 8 x 16 font of one-byte characters ("asciifont 16"): 256 cells of
// 16 rows of one byte, the most significant bit the leftmost pixel, on the
// kanji font's baseline (kfontbuild --half makes it).
constexpr int kAsciiCells = 256;
constexpr int kAsciiRows = 16;
constexpr const char* kAsciiFontPath = "\\kanji\\a8x16.fnt";
// Reads the 8 x 16 font; false with the message that names the file and
// the reason (the 8 x 8 font then stays).
bool load_ascii_font(std::string* message);
// The 16 rows of c in the 8 x 16 font; nullptr when that font is not loaded
// or has no glyph for c (the 8 x 8 font draws it).
const uint8_t* ascii_glyph(unsigned char c);

// Copies the 32-byte glyph g (0 .. 3489 cache, 3490 and up level-2 file) into
// out; returns 0 (out cleared) when it cannot be read.
int fetch_glyph(int g, uint8_t out[32]);
