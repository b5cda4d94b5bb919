/*
 * Gives each viewer test its own surroundings and turns pixels back into numbers it can compare.
 * The fixture moves the process into a temporary directory and resets the graphics layer and the
 * program; the font writer then supplies glyphs that carry their own number as pixels. After
 * drawing, the readers decode either the live screen or a saved shot through shared templates that
 * take the pixel source as a parameter. Working directory and environment belong to the whole
 * process, so such tests cannot overlap within one.
 */
#include "viewer_fixture.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bgi_internal.h"
#include "graphics.h"
#include "kanjicode.h"
#include "viewer.h"

namespace vt {

std::string euc(const std::string& utf8) {
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    if (cd == (iconv_t)-1) throw std::runtime_error("no EUC-JP converter");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inleft = utf8.size();
    char* op = out.data();
    size_t outleft = out.size();
    size_t r = iconv(cd, &in, &inleft, &op, &outleft);
    iconv_close(cd);
    if (r == size_t(-1)) throw std::runtime_error("text does not convert to EUC-JP: " + utf8);
    out.resize(out.size() - outleft);
    return out;
}

namespace {

// Two bytes make a row, so bytes 28 and 29 are row 14. Glyph 3490 (0x0DA2) starts with A2, 0D.
std::string glyph_bytes(int g) {
    std::string b(kGlyphBytes, '\0');
    b[0] = char(g & 0xFF);
    b[1] = char((g >> 8) & 0xFF);
    b[28] = char(0xFF);
    b[29] = char(0xFF);
    return b;
}

}  // namespace

void write_fonts(const std::string& dir, int n1, int n2) {
    std::string f1, f2;
    for (int g = 0; g < n1; ++g) f1 += glyph_bytes(g);
    for (int g = 0; g < n2; ++g) f2 += glyph_bytes(kLevel2FirstGlyph + g);
    write_file(dir + "/k16jis1.fnt", f1);
    if (n2 > 0) write_file(dir + "/k16jis2.fnt", f2);
}

namespace {

template <typename Pixel>
int glyph_at_with(Pixel pixel, int x, int y) {
    // The mark is checked first because glyph 0 has an empty top row and would otherwise look like
    // background.
    for (int b = 0; b < 16; ++b)
        if (pixel(x + b, y + 14) != peldo::kKanjiColour) return -1;
    int g = 0;
    for (int b = 0; b < 16; ++b)
        if (pixel(x + b, y) == peldo::kKanjiColour) g |= 1 << b;
    return g;
}

// Both edges are inclusive. On a shot, a pixel outside the image or of no palette colour reads as
// -1 and so counts as ink.
template <typename Pixel>
int ink_with(Pixel pixel, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (pixel(x, y) != 0) ++n;
    return n;
}

}  // namespace

int glyph_at(int x, int y) { return glyph_at_with(getpixel, x, y); }

int Shot::colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const uint8_t* p = &rgb[3 * (size_t(y) * width + x)];
    for (int c = 0; c < kPaletteSize; ++c)
        if (kPalette[c].r == p[0] && kPalette[c].g == p[1] && kPalette[c].b == p[2]) return c;
    return -1;
}

Shot read_shot(const std::string& path) {
    Shot s;
    read_png(path, &s);
    return s;
}

int glyph_at(const Shot& s, int x, int y) {
    return glyph_at_with([&](int px, int py) { return s.colour(px, py); }, x, y);
}

int ink_in(const Shot& s, int left, int top, int right, int bottom) {
    return ink_with([&](int px, int py) { return s.colour(px, py); }, left, top, right, bottom);
}

namespace {

template <typename Glyph>
std::vector<int> glyphs_on_row_with(Glyph glyph, int width, int y) {
    std::vector<int> found;
    // Glyphs may start at any x, so a miss moves one pixel and a hit skips the whole glyph. At
    // width 640 the last start tried is 624.
    for (int x = 0; x + 15 < width;) {
        int g = glyph(x, y);
        if (g >= 0) {
            found.push_back(g);
            x += 16;
        } else {
            ++x;
        }
    }
    return found;
}

}  // namespace

std::vector<int> glyphs_on_row(int y) {
    return glyphs_on_row_with([](int x, int gy) { return glyph_at(x, gy); }, getmaxx() + 1, y);
}

std::vector<int> glyphs_on_row(const Shot& s, int y) {
    return glyphs_on_row_with([&](int x, int gy) { return glyph_at(s, x, gy); }, s.width, y);
}

int ink_in(int left, int top, int right, int bottom) {
    return ink_with(getpixel, left, top, right, bottom);
}

void ViewerTest::SetUp() {
    char tmpl[] = "/tmp/peldo-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The final 1 replaces an inherited value; TearDown does not restore these variables.
    setenv("BGI_DISPLAY", "headless", 1);
    unsetenv("JGRAPHIC");
    unsetenv("BGI_ADAPTER");
    bgi_reset();
    peldo::peldo_reset();
    peldo::load_stop_words();
}

void ViewerTest::TearDown() {
    peldo::peldo_reset();
    bgi_reset();
    // Leaves the directory before deleting it; the error_code overload keeps a failed removal from
    // throwing.
    std::filesystem::current_path(old_cwd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace vt
