// mkicon: draws the programs' icons from a glyph of the suite's own first
// kanji font file, as PNG files of the hicolor icon theme.
//
//   mkicon FONTFILE OUTDIR NAME:JISCODE:RRGGBB ...
//
// writes OUTDIR/SIZExSIZE/apps/NAME.png for every icon size: the glyph of
// JISCODE (hexadecimal, a level-1 code) in dark ink, each font pixel a square
// of whole pixels, on a rounded tile of colour RRGGBB.
#include <png.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kanjicode.h"

namespace {

// The icon sizes and the number of pixels a font pixel takes in each.  The
// small sizes give the whole tile to the glyph, whose own blank border is
// the margin; the large ones leave a margin of 1/16 of the size each side.
struct IconSize {
    int size;
    int scale;
};
constexpr IconSize kSizes[] = {{16, 1}, {32, 2}, {48, 3}, {128, 7}, {256, 14}};

constexpr unsigned kInk = 0x202020;  // the glyph colour

struct Rgba {
    uint8_t r, g, b, a;
};
static_assert(sizeof(Rgba) == 4);

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "mkicon: %s\n", message.c_str());
    std::exit(1);
}

Rgba rgb(unsigned v) { return Rgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

// True when (x, y) of a size x size tile lies outside its rounded corners.
bool outside_corner(int x, int y, int size) {
    int r = size / 8;
    if (r < 2) return false;
    int cx = x < r ? r : x >= size - r ? size - r - 1 : x;
    int cy = y < r ? r : y >= size - r ? size - r - 1 : y;
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > r * r;
}

std::vector<Rgba> draw(const Glyph& g, const IconSize& s, unsigned tile) {
    std::vector<Rgba> px(size_t(s.size) * s.size);
    int margin = (s.size - kGlyphSize * s.scale) / 2;
    for (int y = 0; y < s.size; ++y)
        for (int x = 0; x < s.size; ++x) {
            Rgba& p = px[size_t(y) * s.size + x];
            if (outside_corner(x, y, s.size)) {
                p = Rgba{0, 0, 0, 0};
                continue;
            }
            int gx = (x - margin) / s.scale, gy = (y - margin) / s.scale;
            bool ink = x >= margin && y >= margin && gx < kGlyphSize && gy < kGlyphSize &&
                       glyph_ink(g, gx, gy);
            p = rgb(ink ? kInk : tile);
        }
    return px;
}

void write_png(const std::string& path, const std::vector<Rgba>& px, int size) {
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) fail("cannot create " + tmp + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(tmp.c_str());
        fail("cannot write " + tmp);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&px[size_t(y) * size]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        fail("cannot write " + path + ": " + std::strerror(errno));
    }
}

void make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') {
            std::string d = path.substr(0, i);
            if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST)
                fail("cannot create " + d + ": " + std::strerror(errno));
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mkicon FONTFILE OUTDIR NAME:JISCODE:RRGGBB ...\n");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) fail(std::string("cannot open ") + argv[1] + ": " + std::strerror(errno));
    std::vector<Glyph> font(kFont1Glyphs);
    size_t n = std::fread(font.data(), sizeof(Glyph), font.size(), f);
    std::fclose(f);
    if (n != font.size()) fail(std::string(argv[1]) + " is not a complete first kanji font file");
    for (int i = 3; i < argc; ++i) {
        std::string icon = argv[i];
        size_t a = icon.find(':'), b = icon.rfind(':');
        if (a == std::string::npos || a == b) fail("bad icon " + icon + " (NAME:JISCODE:RRGGBB)");
        std::string name = icon.substr(0, a);
        unsigned code = unsigned(std::strtoul(icon.substr(a + 1, b - a - 1).c_str(), nullptr, 16));
        unsigned tile = unsigned(std::strtoul(icon.substr(b + 1).c_str(), nullptr, 16));
        int index = jis2index(code);
        if (index < 0 || index >= kFont1Glyphs || index == kEditorFallbackGlyph)
            fail("no glyph in the first font file for JIS code " + icon.substr(a + 1, b - a - 1));
        for (const IconSize& s : kSizes) {
            std::string dir = std::string(argv[2]) + "/" + std::to_string(s.size) + "x" +
                              std::to_string(s.size) + "/apps";
            make_dirs(dir);
            write_png(dir + "/" + name + ".png", draw(font[size_t(index)], s, tile), s.size);
        }
    }
    return 0;
}
