// The kanji font files, the glyph cache and the drawing of glyphs, one-byte
// characters and mixed strings.
#pragma once
#include <cstdint>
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
// Sets the character metrics, opens both font files (missing: fatal, status
// 255), opens the screen (initscreen) and loads the glyph cache.
void Init_SJIS();
// Opens both font files (font_paths.font_path, set by setfontname, and the level-2 file)
// without touching the screen; returns 0 and names the missing file in
// missing (of kFontPathMax+1 bytes).
int open_fonts(char* missing);
// Derives half_width, full_width and max_cols from settings.fonthalfsize.
void set_metrics();

// Draws the glyph of a JIS code with its top-left corner at (x, y) in colour 3.
void drawglyph(int x, int y, unsigned code);
// Draws a NUL-terminated mixed string of one-byte and EUC two-byte characters
// from (x, y), clipped at max_cols byte positions; returns x after the last
// character drawn.
int drawstring(int x, int y, const char* s);
// One one-byte character in colour 2 at (x, y).
void drawchar(int x, int y, const char* s);
// Clears the 16 x 16 cell at (x, y).
void erasecell(int x, int y);
// Clears the cells of n characters half_width apart from (x, y), as n
// erasecell calls would.
void erasecells(int x, int y, int n);
// Copies the 32-byte glyph g (0 .. 3489 cache, 3490 and up level-2 file) into
// out; returns 0 (out cleared) when it cannot be read.
int fetch_glyph(int g, uint8_t out[32]);
