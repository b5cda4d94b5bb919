// kfontbuild: writes the 16-dot kanji font files of the editor and the viewer,
// or a dot font of the PostScript filter, from any font FreeType can read
// (PCF, BDF, TrueType, OpenType).
//
//   kfontbuild [--map jis|unicode] [--size PX] --kfont SRC OUTDIR
//   kfontbuild [--map jis|unicode] [--size PX] --dot SIZE SRC OUTFILE
//   kfontbuild [--size PX] --half SRC OUTFILE
//   kfontbuild --unifont HEX [UPPER] OUTFILE
//
// --half writes the editor's 8 x 16 font of one-byte characters: 256 cells
// of 16 rows of one byte (the most significant bit the leftmost pixel),
// codes 0x20..0x7E taken from a Unicode font, on the baseline the kanji
// font's cells use (the font's cell centered in the 16 rows).
//
// --unifont writes the glyph file of Unicode characters (glyphstore.h) from
// GNU Unifont: HEX is its .hex file of the BMP (plain or gzipped), UPPER the
// OpenType font of the planes above it, rendered at 16 pixels, the size its
// pixels are drawn on.
//
// A font whose charset is JIS X 0208 (a PCF or BDF font with CHARSET_REGISTRY
// "JISX0208.1983" or "JISX0208.1990") is indexed by JIS codes directly; any
// other font is taken as a Unicode font and each JIS code is converted through
// EUC-JP with iconv.  --map forces one of the two.  --size renders a scalable
// font at another pixel size than the cell (or picks another bitmap strike).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <iconv.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "glyphstore.h"

#include "atomicfile.h"
#include "kanjicode.h"
#include "outfile.h"

namespace {

constexpr int kCodeMin = 0x21;  // rows and cells of the JIS code table run 0x21..0x7E
constexpr int kCodeMax = 0x7E;
constexpr int kCellsPerRow = 94;
constexpr int kMaxDotSize = 256;  // larger dot fonts make no sense for a printer glyph
constexpr int kLevel2FirstRow = 0x50;

// Where the non-kanji rows go in the first font file: each range of cells
// of a row goes, in order, to consecutive glyphs from `first_glyph` on.  Most
// of them are where jis2index puts them; the rest of row 2 and the line
// pieces of row 8 fill the glyphs no code maps to.
struct Placement {
    int row;
    int first_cell;
    int last_cell;
    int first_glyph;
};
constexpr Placement kPlacements[] = {
    {0x21, 0x21, 0x7E, 0},    // row 1 symbols
    {0x22, 0x21, 0x2E, 94},   // the first 14 symbols of row 2
    {0x22, 0x3A, 0x41, 108},  // the other 39 symbols of row 2 ...
    {0x22, 0x4A, 0x50, 116}, {0x22, 0x5C, 0x6A, 123},
    {0x22, 0x72, 0x79, 138}, {0x22, 0x7E, 0x7E, 146},  // ... end at glyph 146
    {0x23, 0x30, 0x39, 147},                           // digits
    {0x23, 0x41, 0x5A, 157},                           // capitals
    {0x23, 0x61, 0x7A, 183},                           // small letters
    {0x24, 0x21, 0x73, 209},                           // hiragana
    {0x25, 0x21, 0x76, 292},                           // katakana
    {0x26, 0x21, 0x38, 378},                           // Greek capitals
    {0x26, 0x41, 0x58, 402},                           // Greek small letters
    {0x27, 0x21, 0x41, 426},                           // Cyrillic capitals
    {0x27, 0x51, 0x71, 459},                           // Cyrillic small letters
    {0x28, 0x21, 0x40, 492},                           // line-drawing pieces, up to glyph 523
};
constexpr int kLevel1FirstRow = 0x30;
constexpr int kLevel1FirstGlyph = 524;
constexpr int kLevel1LastGlyph = 3488;  // 0x4F53; the glyph after it is the extra one

enum class CodeMap { Auto, Jis, Unicode };

struct Options {
    CodeMap map = CodeMap::Auto;
    int render_size = 0;  // 0: the cell size
    bool kfont = false;
    bool half = false;
    int dot_size = 0;
    std::string src;
    std::string out;
};

// The open source font.
struct Source {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::string bytes;  // the font file, read whole (FreeType works from memory)
    bool jis = false;   // charmap codes are JIS codes
    iconv_t conv = (iconv_t)-1;
    int cell = 16;        // output cell size in pixels
    int ascender = 0;     // pixels above the baseline in the font's cell
    int line_height = 0;  // height of the font's cell
};
Source src;

// A glyph in an output cell of any size: one byte a pixel.
struct Bitmap {
    int size = 0;
    std::vector<uint8_t> ink;
    bool at(int x, int y) const { return ink[size_t(y) * size + x] != 0; }
};

// Ends the program with a message; printf-style so that no heap string is
// alive when exit runs.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char* fmt, ...) {
    std::fputs("kfontbuild: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::exit(1);
}

// The usage text: on standard output with status 0 when asked for, else on
// standard error with status 1.
[[noreturn]] void usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: kfontbuild [--map jis|unicode] [--size PX] --kfont SRC OUTDIR\n"
                 "       kfontbuild [--map jis|unicode] [--size PX] --dot SIZE SRC OUTFILE\n"
                 "       kfontbuild [--size PX] --half SRC OUTFILE\n"
                 "       kfontbuild --unifont HEX [UPPER] OUTFILE\n");
    std::exit(asked ? 0 : 1);
}

int parse_int(const char* s, const char* what) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v <= 0 || v > kMaxDotSize)
        fail("bad %s \"%s\" (1..%d)", what, s, kMaxDotSize);
    return int(v);
}

Options parse_args(int argc, char** argv) {
    Options o;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--map" && i + 1 < argc) {
            std::string m = argv[++i];
            if (m == "jis")
                o.map = CodeMap::Jis;
            else if (m == "unicode")
                o.map = CodeMap::Unicode;
            else if (m == "auto")
                o.map = CodeMap::Auto;
            else
                fail("--map takes jis, unicode or auto, not \"%s\"", m.c_str());
        } else if (a == "--size" && i + 1 < argc) {
            o.render_size = parse_int(argv[++i], "--size");
        } else if (a == "--kfont") {
            o.kfont = true;
        } else if (a == "--half") {
            o.half = true;
        } else if (a == "--dot" && i + 1 < argc) {
            o.dot_size = parse_int(argv[++i], "dot font size");
        } else if (a == "-h" || a == "--help") {
            usage(true);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "kfontbuild: unknown option %s\n", a.c_str());
            usage();
        } else {
            rest.push_back(a);
        }
    }
    if (int(o.kfont) + int(o.half) + int(o.dot_size > 0) != 1 || rest.size() != 2) usage();
    o.src = rest[0];
    o.out = rest[1];
    return o;
}

bool is_jis_registry(const char* registry) {
    return registry != nullptr && strncasecmp(registry, "JISX0208", 8) == 0;
}

// Opens the source font at the cell size and chooses how codes are looked up.
void open_source(const Options& o, int cell) {
    src.cell = cell;
    if (FT_Init_FreeType(&src.lib) != 0) fail("cannot start FreeType");
    // Read through the guarded open first, so a FIFO or a device given as
    // the font is refused at once instead of blocking the build.
    std::string why;
    if (!read_regular(o.src, &src.bytes, &why))
        fail("cannot read the font %s: %s", o.src.c_str(), why.c_str());
    if (FT_New_Memory_Face(src.lib, reinterpret_cast<const FT_Byte*>(src.bytes.data()),
                           FT_Long(src.bytes.size()), 0, &src.face) != 0)
        fail("cannot read the font %s: %s", o.src.c_str(), "not a font FreeType can read");
    FT_Face f = src.face;
    int want = o.render_size > 0 ? o.render_size : cell;
    if (FT_IS_SCALABLE(f)) {
        if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(want)) != 0)
            fail("cannot render %s at %d pixels", o.src.c_str(), want);
    } else {
        if (f->num_fixed_sizes <= 0) fail("%s has neither outlines nor bitmaps", o.src.c_str());
        int best = 0;
        for (int i = 1; i < f->num_fixed_sizes; ++i)
            if (std::abs(f->available_sizes[i].height - want) <
                std::abs(f->available_sizes[best].height - want))
                best = i;
        if (FT_Select_Size(f, best) != 0) fail("cannot select the bitmaps of %s", o.src.c_str());
        if (f->available_sizes[best].height != want)
            std::fprintf(stderr, "kfontbuild: %s has no %d-pixel bitmaps; using %d pixels\n",
                         o.src.c_str(), want, f->available_sizes[best].height);
    }
    src.ascender = int(f->size->metrics.ascender >> 6);
    src.line_height = int((f->size->metrics.ascender - f->size->metrics.descender) >> 6);
    if (src.line_height <= 0) {
        src.line_height = cell;
        src.ascender = cell;
    }

    const char* encoding = nullptr;
    const char* registry = nullptr;
    bool has_registry = FT_Get_BDF_Charset_ID(f, &encoding, &registry) == 0;
    CodeMap map = o.map;
    if (map == CodeMap::Auto) {
        if (has_registry && is_jis_registry(registry))
            map = CodeMap::Jis;
        else if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) == 0)
            map = CodeMap::Unicode;
        else if (has_registry)
            fail(
                "cannot tell the character set of %s (charset %s-%s); give --map jis or --map "
                "unicode",
                o.src.c_str(), registry ? registry : "?", encoding ? encoding : "?");
        else
            fail("cannot tell the character set of %s; give --map jis or --map unicode",
                 o.src.c_str());
    }
    if (map == CodeMap::Jis) {
        src.jis = true;
        // The font's own charmap carries its native codes.
        if (f->num_charmaps > 0 && FT_Set_Charmap(f, f->charmaps[0]) != 0)
            fail("cannot use the charmap of %s", o.src.c_str());
    } else {
        src.jis = false;
        if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0)
            fail("%s has no Unicode charmap; try --map jis", o.src.c_str());
        src.conv = iconv_open("UTF-32LE", "EUC-JP");
        if (src.conv == (iconv_t)-1) fail("iconv cannot convert EUC-JP: %s", std::strerror(errno));
    }
}

void close_source() {
    if (src.conv != (iconv_t)-1) iconv_close(src.conv);
    if (src.face != nullptr) FT_Done_Face(src.face);
    if (src.lib != nullptr) FT_Done_FreeType(src.lib);
    src = Source();
}

// The character code of the font for a JIS code, or 0 when there is none.
unsigned long font_code(int row, int cell) {
    if (src.jis) return static_cast<unsigned long>(row) << 8 | static_cast<unsigned long>(cell);
    char in[2] = {char(row | 0x80), char(cell | 0x80)};
    uint8_t out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = sizeof in, ol = sizeof out;
    iconv(src.conv, nullptr, nullptr, nullptr, nullptr);
    if (iconv(src.conv, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 4) return 0;
    return static_cast<unsigned long>(out[0]) | static_cast<unsigned long>(out[1]) << 8 |
           static_cast<unsigned long>(out[2]) << 16 | static_cast<unsigned long>(out[3]) << 24;
}

// Renders the glyph of a JIS code into a cell of src.cell pixels: the font's
// cell (advance by line height) is centered in it, a larger one is cropped.
// An empty bitmap when the font lacks the character.
Bitmap render_code(unsigned long code, int cell_width);
Bitmap render(int row, int cell) { return render_code(font_code(row, cell), src.cell); }

// Renders the glyph of the font's code into a cell of src.cell pixels, its
// advance centered in the first cell_width columns.
Bitmap render_code(unsigned long code, int cell_width) {
    Bitmap b;
    b.size = src.cell;
    b.ink.assign(size_t(b.size) * b.size, 0);
    if (code == 0) return b;
    FT_UInt gi = FT_Get_Char_Index(src.face, code);
    if (gi == 0) return b;
    if (FT_Load_Glyph(src.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return b;
    FT_GlyphSlot g = src.face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    // A BDF glyph with a bounding box but no BITMAP lines has no pixel buffer.
    if (bm.buffer == nullptr) return b;
    int advance = int(g->advance.x >> 6);
    if (advance <= 0) advance = int(bm.width);
    int ox = (cell_width - advance) / 2 + g->bitmap_left;
    int oy = (b.size - src.line_height) / 2 + src.ascender - g->bitmap_top;
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* line = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) {
            bool on;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                on = (line[x / 8] >> (7 - x % 8)) & 1;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                on = line[x] >= 128;
            else
                on = false;
            int px = ox + int(x), py = oy + int(y);
            if (on && px >= 0 && py >= 0 && px < b.size && py < b.size)
                b.ink[size_t(py) * b.size + px] = 1;
        }
    }
    return b;
}

Glyph to_glyph(const Bitmap& b) {
    Glyph g = {};
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
            if (b.at(x, y)) glyph_set(g, x, y, true);
    return g;
}

// A dot font cell: size rows of (size + 7) / 8 bytes, most significant bit
// the leftmost pixel.
void append_dot_cell(const Bitmap& b, std::vector<uint8_t>* out) {
    int column = (b.size + 7) / 8;
    for (int y = 0; y < b.size; ++y) {
        size_t base = out->size();
        out->resize(base + size_t(column), 0);
        for (int x = 0; x < b.size; ++x)
            if (b.at(x, y)) (*out)[base + size_t(x / 8)] |= uint8_t(0x80u >> (x % 8));
    }
}

// Writes the bytes to a temporary file beside path and renames it when it is
// complete; the program ends with a message on any failure.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    OutFile out;
    if (!out_create(&out, path.c_str())) {
        int e = errno;
        size_t slash = path.find_last_of('/');
        int dir_len = slash == std::string::npos ? 1 : int(slash + 1);
        const char* dir = slash == std::string::npos ? "." : path.c_str();
        if (e == ENOENT)
            fail("cannot create %s: the directory %.*s does not exist", path.c_str(), dir_len, dir);
        fail("cannot create %s: %s", path.c_str(), std::strerror(e));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.fp) != bytes.size()) out.failed = true;
    std::string tmp = out.temp_name;
    if (!out_commit(&out)) fail("cannot write %s: %s", tmp.c_str(), std::strerror(errno));
}

void put_glyph(std::vector<uint8_t>* file, int index, const Glyph& g) {
    assert(index >= 0 && size_t(index + 1) * kGlyphBytes <= file->size());
    std::memcpy(file->data() + size_t(index) * kGlyphBytes, g.row, kGlyphBytes);
}

// The two 16-dot files of the editor and the viewer.  Returns the number of
// glyphs with ink.
int build_kfont(const std::string& outdir) {
    std::vector<uint8_t> f1(size_t(kFont1Bytes), 0), f2(size_t(kFont2Bytes), 0);
    int inked = 0;
    auto place = [&](std::vector<uint8_t>* file, int index, int row, int cell) {
        Glyph g = to_glyph(render(row, cell));
        for (uint8_t byte : g.row)
            if (byte != 0) {
                ++inked;
                break;
            }
        put_glyph(file, index, g);
    };
    for (const Placement& p : kPlacements)
        for (int c = p.first_cell; c <= p.last_cell; ++c) {
            int index = p.first_glyph + (c - p.first_cell);
            // Every glyph a code reaches is where jis2index looks for it.
            int mapped = jis2index(unsigned(p.row) << 8 | unsigned(c));
            assert(mapped == index ||
                   (mapped == kEditorFallbackGlyph && index != kEditorFallbackGlyph));
            (void)mapped;
            place(&f1, index, p.row, c);
        }
    // Level 1 runs in full rows of 94 from 0x3021 to its last kanji 0x4F53.
    for (int i = kLevel1FirstGlyph; i <= kLevel1LastGlyph; ++i) {
        int n = i - kLevel1FirstGlyph;
        place(&f1, i, kLevel1FirstRow + n / kCellsPerRow, kCodeMin + n % kCellsPerRow);
    }
    for (int i = 0; i < kFont2Glyphs; ++i)
        place(&f2, i, kLevel2FirstRow + i / kCellsPerRow, kCodeMin + i % kCellsPerRow);
    if (inked == 0) return 0;
    write_file(outdir + "/k16jis1.fnt", f1);
    write_file(outdir + "/k16jis2.fnt", f2);
    return inked;
}

// A dot font of the PostScript filter: all 94 x 94 cells from 0x2121 on.
int build_dot(const std::string& outfile) {
    std::vector<uint8_t> bytes;
    int column = (src.cell + 7) / 8;
    bytes.reserve(size_t(kCellsPerRow) * kCellsPerRow * size_t(src.cell) * size_t(column));
    int inked = 0;
    for (int r = kCodeMin; r <= kCodeMax; ++r)
        for (int c = kCodeMin; c <= kCodeMax; ++c) {
            Bitmap b = render(r, c);
            for (uint8_t v : b.ink)
                if (v) {
                    ++inked;
                    break;
                }
            append_dot_cell(b, &bytes);
        }
    if (inked > 0) write_file(outfile, bytes);
    return inked;
}

constexpr int kHalfWidth = 8;     // a one-byte character is half a kanji wide
constexpr int kHalfCells = 256;   // one cell a byte value
constexpr int kHalfFirst = 0x20;  // the printable ASCII characters are drawn from the font
constexpr int kHalfLast = 0x7E;

// The 8 x 16 font of one-byte characters.  Returns the number of glyphs with ink.
int build_half(const std::string& source, const std::string& outfile) {
    if (src.jis) fail("%s is a JIS X 0208 font; --half takes a font of ASCII", source.c_str());
    std::vector<uint8_t> bytes(size_t(kHalfCells) * kGlyphSize, 0);
    int inked = 0;
    for (int c = kHalfFirst; c <= kHalfLast; ++c) {
        Bitmap b = render_code(static_cast<unsigned long>(c), kHalfWidth);
        bool any = false;
        for (int y = 0; y < kGlyphSize; ++y)
            for (int x = 0; x < kHalfWidth; ++x)
                if (b.at(x, y)) {
                    bytes[size_t(c) * kGlyphSize + size_t(y)] |= uint8_t(0x80u >> x);
                    any = true;
                }
        inked += any ? 1 : 0;
    }
    if (inked > 0) write_file(outfile, bytes);
    return inked;
}

}  // namespace

// The pixel rows of Unifont's .hex lines ("XXXX:" and 32 or 64 hex digits,
// the leftmost pixel the top bit), in the glyph layout of the kanji fonts.
bool parse_hex_line(const char* line, UniGlyph* g) {
    char* end = nullptr;
    unsigned long cp = std::strtoul(line, &end, 16);
    if (end == line || *end != ':' || cp > 0x10FFFF) return false;
    const char* hex = end + 1;
    size_t n = std::strspn(hex, "0123456789ABCDEFabcdef");
    if (n != 32 && n != 64) return false;
    const int bytes_a_row = int(n / 32);
    *g = UniGlyph{};
    g->cp = uint32_t(cp);
    g->width = bytes_a_row * 8;
    for (int y = 0; y < kGlyphSize; ++y)
        for (int b = 0; b < bytes_a_row; ++b) {
            char two[3] = {hex[(y * bytes_a_row + b) * 2], hex[(y * bytes_a_row + b) * 2 + 1], 0};
            unsigned v = unsigned(std::strtoul(two, nullptr, 16));
            uint8_t rev = 0;
            for (int k = 0; k < 8; ++k)
                if ((v >> (7 - k)) & 1u) rev |= uint8_t(1u << k);
            g->glyph.row[2 * y + b] = rev;
        }
    return true;
}

// The characters the .hex file lacks (the planes above the BMP) from
// Unifont's OpenType font: each glyph
// rendered in one bit at 16 pixels, its top 14 pixels over the baseline as
// the .hex glyphs stand; wide when it advances 16 pixels.
void read_upper(const char* path, std::map<uint32_t, UniGlyph>* out) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) fail("cannot start FreeType");
    if (FT_New_Face(lib, path, 0, &face) != 0) fail("cannot read the font %s", path);
    FT_Set_Pixel_Sizes(face, 0, kGlyphSize);
    constexpr int kAscent = 14;  // pixel rows of a Unifont glyph above its baseline
    FT_UInt index = 0;
    for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0;
         cp = FT_Get_Next_Char(face, cp, &index)) {
        if (cp > 0x10FFFF || out->count(uint32_t(cp)) != 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
            0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        UniGlyph g;
        g.cp = uint32_t(cp);
        g.width = (slot->advance.x >> 6) > kGlyphSize / 2 ? kGlyphSize : kGlyphSize / 2;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                if (((bm.buffer[r * unsigned(bm.pitch) + c / 8] >> (7 - c % 8)) & 1u) == 0)
                    continue;
                int x = slot->bitmap_left + int(c), y = kAscent - slot->bitmap_top + int(r);
                if (x < 0 || x >= kGlyphSize || y < 0 || y >= kGlyphSize) continue;
                g.glyph.row[2 * y + x / 8] |= uint8_t(1u << (x % 8));
            }
        (*out)[g.cp] = g;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

int build_unifont(const char* hex, const char* upper, const std::string& outfile) {
    gzFile in = gzopen(hex, "rb");
    if (in == nullptr) fail("cannot read %s: %s", hex, std::strerror(errno));
    std::map<uint32_t, UniGlyph> glyphs;
    char line[256];
    while (gzgets(in, line, sizeof line) != nullptr) {
        UniGlyph g;
        if (parse_hex_line(line, &g)) glyphs[g.cp] = g;
    }
    gzclose(in);
    if (glyphs.empty()) fail("%s holds no Unifont glyph", hex);
    if (upper != nullptr) read_upper(upper, &glyphs);
    std::vector<uint8_t> bytes(kUniMagic, kUniMagic + sizeof kUniMagic);
    for (const auto& [cp, g] : glyphs) {
        uint32_t word = cp | (g.width == kGlyphSize ? kUniWide : 0);
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(word >> (8 * k)));
        bytes.insert(bytes.end(), g.glyph.row, g.glyph.row + kGlyphBytes);
    }
    write_file(outfile, bytes);
    return int(glyphs.size());
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--unifont") == 0) {
        if (argc != 4 && argc != 5) usage();
        int n = build_unifont(argv[2], argc == 5 ? argv[3] : nullptr, argv[argc - 1]);
        std::printf("kfontbuild: %d Unifont glyphs from %s%s%s\n", n, argv[2],
                    argc == 5 ? " and " : "", argc == 5 ? argv[3] : "");
        return 0;
    }
    Options o = parse_args(argc, argv);
    open_source(o, o.kfont || o.half ? kGlyphSize : o.dot_size);
    int inked = o.kfont ? build_kfont(o.out) : o.half ? build_half(o.src, o.out) : build_dot(o.out);
    close_source();
    if (inked == 0)
        fail(o.half ? "no glyph of %s matched an ASCII code; nothing written"
                    : "no glyph of %s matched a JIS X 0208 code; nothing written (try --map)",
             o.src.c_str());
    std::printf("kfontbuild: %d glyphs from %s\n", inked, o.src.c_str());
    return 0;
}
