#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glyphstore.h"
#include "kanjicode.h"
#include "testfiles.h"

namespace {

// A glyph of a BDF fixture: ink pixels inside a box of w x h.
struct FixtureGlyph {
    // The JIS code; a test that needs other codes for the same shapes passes its own list to
    // bdf_text, which never reads this field.
    unsigned encoding;
    // Box size and offsets go to the BBX line and advance to DWIDTH. With a descent of 2, a 16 x
    // 16 box at yoff -2 fills the whole cell, while yoff 0 puts the box on the baseline.
    int w, h, xoff, yoff, advance;
    std::vector<std::pair<int, int>> ink;  // (x, y) from the box's top left
};

// The glyphs of the fixtures: あ with its two corners, 亜 with a diagonal,
// the level-2 0x5021 with one pixel, and a small full-width zero.
const std::vector<FixtureGlyph> kJisGlyphs = {
    {0x2422, 16, 16, 0, -2, 16, {{0, 0}, {15, 15}}},
    {0x3021,
     16,
     16,
     0,
     -2,
     16,
     {{0, 0},
      {1, 1},
      {2, 2},
      {3, 3},
      {4, 4},
      {5, 5},
      {6, 6},
      {7, 7},
      {8, 8},
      {9, 9},
      {10, 10},
      {11, 11},
      {12, 12},
      {13, 13},
      {14, 14},
      {15, 15}}},
    {0x5021, 16, 16, 0, -2, 16, {{3, 5}}},
    {0x2330, 8, 8, 0, 0, 8, {{0, 0}, {7, 7}}},
    {0x223A, 16, 16, 0, -2, 16, {{1, 1}}},
    {0x2821, 16, 16, 0, -2, 16, {{2, 2}}},
};

// Entry i of encodings is the code of glyph i, so the list must be at least as long as glyphs. The
// registry name is written to both the font name and CHARSET_REGISTRY, and it is what the tests
// vary to select a mapping.
std::string bdf_text(const char* registry, const std::vector<FixtureGlyph>& glyphs,
                     const std::vector<unsigned>& encodings) {
    std::ostringstream s;
    // The number after STARTPROPERTIES must equal the property lines that follow, here four.
    // Ascent 14 and descent 2 add up to the 16-dot cell.
    s << "STARTFONT 2.1\n"
      << "FONT -fixture-test-medium-r-normal--16-160-75-75-c-160-" << registry << "-0\n"
      << "SIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -2\n"
      << "STARTPROPERTIES 4\n"
      << "CHARSET_REGISTRY \"" << registry << "\"\nCHARSET_ENCODING \"0\"\n"
      << "FONT_ASCENT 14\nFONT_DESCENT 2\nENDPROPERTIES\n"
      << "CHARS " << glyphs.size() << "\n";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FixtureGlyph& g = glyphs[i];
        s << "STARTCHAR c" << i << "\nENCODING " << encodings[i] << "\n"
          << "SWIDTH 1000 0\nDWIDTH " << g.advance << " 0\n"
          << "BBX " << g.w << " " << g.h << " " << g.xoff << " " << g.yoff << "\nBITMAP\n";
        // BDF pads each bitmap row to whole bytes: 8 dots take one byte, 16 take two.
        int bytes = (g.w + 7) / 8;
        for (int y = 0; y < g.h; ++y) {
            std::vector<unsigned char> row(size_t(bytes), 0);
            // The leftmost pixel is the top bit: x = 15 sets 0x80 >> 7 = 0x01 in byte 1. The x of
            // an ink pixel must stay below the padded width, since it indexes the row directly; a
            // y outside the box just matches no row.
            for (auto [x, yy] : g.ink)
                if (yy == y) row[size_t(x / 8)] |= (unsigned char)(0x80 >> (x % 8));
            char hex[8];
            for (unsigned char b : row) {
                std::snprintf(hex, sizeof hex, "%02X", b);
                s << hex;
            }
            s << "\n";
        }
        s << "ENDCHAR\n";
    }
    s << "ENDFONT\n";
    return s.str();
}

// A file that cannot be opened gives an empty vector, so a missing output shows up as a wrong
// size.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)),
                                      std::istreambuf_iterator<char>());
}

// Runs kfontbuild with the arguments; returns the exit status and the output.
int run_tool(const std::string& args, std::string* output) {
    // The arguments are appended as one unquoted string, so they have to be written as the shell
    // should read them.
    RunResult r = run_shell(".", std::string(KFONTBUILD) + " " + args, true);
    *output = r.out;
    return r.status;
}

// The index is not checked: the file must hold at least (index + 1) * kGlyphBytes bytes. The glyph
// is a copy, so it may outlive a temporary vector.
Glyph glyph_at(const std::vector<unsigned char>& file, int index) {
    Glyph g = {};
    std::memcpy(g.row, file.data() + size_t(index) * kGlyphBytes, kGlyphBytes);
    return g;
}

// The ink pixels of a glyph as (x, y) pairs.
std::vector<std::pair<int, int>> ink_of(const Glyph& g) {
    // Pixels are collected row by row, left to right. The vectors are compared in order, so
    // expected lists must be sorted by y and then x.
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (glyph_ink(g, x, y)) ink.push_back({x, y});
    return ink;
}

std::vector<unsigned> jis_encodings(const std::vector<FixtureGlyph>& glyphs) {
    std::vector<unsigned> e;
    for (const FixtureGlyph& g : glyphs) e.push_back(g.encoding);
    return e;
}

TEST(Kfontbuild, KanjiFontFilesFromAJisBdf) {
    TempDir dir;
    write_file(dir.file("f.bdf"), bdf_text("JISX0208.1983", kJisGlyphs, jis_encodings(kJisGlyphs)));
    std::string out;
    ASSERT_EQ(run_tool("--kfont " + dir.file("f.bdf") + " " + dir.path, &out), 0) << out;
    std::vector<unsigned char> f1 = read_bytes(dir.file("k16jis1.fnt"));
    std::vector<unsigned char> f2 = read_bytes(dir.file("k16jis2.fnt"));
    ASSERT_EQ(f1.size(), 3490u * 32);
    ASSERT_EQ(f2.size(), 3388u * 32);

    using Ink = std::vector<std::pair<int, int>>;
    struct Expect {
        bool level2;
        int index;
        Ink ink;
    };
    Ink diagonal;
    for (int i = 0; i < 16; ++i) diagonal.push_back({i, i});
    // The index counts glyph slots, not code cells: the first row takes 0 to 93 and the 14 symbols
    // 94 to 107, so 0x223A lands at 108. The 8-dot zero moves right by (16 - 8) / 2 = 4 and down
    // by 14 - 8 = 6, taking (0, 0) to (4, 6) and (7, 7) to (11, 13).
    const Expect expects[] = {
        {false, 210, {{0, 0}, {15, 15}}},  // あ: corners in place, bit 0 leftmost
        {false, 524, diagonal},            // 亜
        {true, 0, {{3, 5}}},               // 0x5021 at the start of the second file
        {false, 147, {{4, 6}, {11, 13}}},  // an 8-dot zero centered across, on the baseline
        {false, 108, {{1, 1}}},            // row 2 beyond the first 14 symbols
        {false, 492, {{2, 2}}},            // first line-drawing piece
    };
    int inked1 = 0, inked2 = 0;
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(ink_of(glyph_at(e.level2 ? f2 : f1, e.index)), e.ink);
    }
    // Counting the inked glyphs over both files catches a glyph written to a second, wrong slot,
    // which the lookups above would miss.
    for (int i = 0; i < 3490; ++i) inked1 += !ink_of(glyph_at(f1, i)).empty();
    for (int i = 0; i < 3388; ++i) inked2 += !ink_of(glyph_at(f2, i)).empty();
    EXPECT_EQ(inked1, 5);  // every glyph the fixture lacks is empty
    EXPECT_EQ(inked2, 1);
    // The byte layout itself: row 0 of あ is the word 0x0001, row 15 0x8000.
    EXPECT_EQ(f1[210 * 32 + 0], 0x01);
    // Rows are 16-bit words with the low byte first, so x = 15 of row 15 is the top bit of byte
    // 31.
    EXPECT_EQ(f1[210 * 32 + 1], 0x00);
    EXPECT_EQ(f1[210 * 32 + 30], 0x00);
    EXPECT_EQ(f1[210 * 32 + 31], 0x80);
    EXPECT_FALSE(file_exists(dir.file("k16jis1.fnt.tmp")));
    // No temporary file of either output is left beside them.
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(Kfontbuild, DotFontCellsInCodeOrder) {
    TempDir dir;
    write_file(dir.file("f.bdf"), bdf_text("JISX0208.1990", kJisGlyphs, jis_encodings(kJisGlyphs)));
    struct Case {
        int size;
        // Bytes per dot row, that is size / 8; the byte for row y and byte b is at y * column + b.
        int column;
        // Expected byte at (row y, byte b) of the cell of あ, which has ink
        // at its two corners.
        int y0, b0, v0, y1, b1, v1;
    };
    // Here the leftmost dot is the high bit, the reverse of the kanji font files. In 24 dots the
    // glyph shifts by 4 both ways: (0, 0) becomes (4, 4), byte 0 bit 0x08, and (15, 15) becomes
    // (19, 19), byte 2 bit 0x10.
    const Case cases[] = {
        {16, 2, 0, 0, 0x80, 15, 1, 0x01},
        {24, 3, 4, 0, 0x08, 19, 2, 0x10},  // the 16-dot glyph centered in 24 dots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string file = dir.file("dot" + std::to_string(c.size));
        std::string out;
        ASSERT_EQ(run_tool("--dot " + std::to_string(c.size) + " " + dir.file("f.bdf") + " " + file,
                           &out),
                  0)
            << out;
        std::vector<unsigned char> d = read_bytes(file);
        size_t cell_bytes = size_t(c.size) * c.column;
        // All 94 x 94 cells are present, assigned or not, so a cell's place follows from its code
        // alone.
        ASSERT_EQ(d.size(), 94u * 94u * cell_bytes);
        // 0x2422 gives 3 * 94 + 1 = cell 283.
        size_t cell = size_t(0x24 - 0x21) * 94 + (0x22 - 0x21);
        const unsigned char* g = d.data() + cell * cell_bytes;
        // The two corners fall in different bytes, so exactly two non-zero bytes means no stray
        // ink elsewhere in the cell.
        int ink_bytes = 0;
        for (size_t i = 0; i < cell_bytes; ++i) ink_bytes += g[i] != 0;
        EXPECT_EQ(ink_bytes, 2);
        EXPECT_EQ(g[c.y0 * c.column + c.b0], c.v0);
        EXPECT_EQ(g[c.y1 * c.column + c.b1], c.v1);
        // 0x5021 with its pixel at (3, 5) lies in cell (0x50 - 0x21) * 94.
        const unsigned char* k = d.data() + size_t(0x50 - 0x21) * 94 * cell_bytes;
        // The centering shift is 0 for 16 dots and 4 for 24, where (3, 5) becomes (7, 9): byte 9 *
        // 3 + 0 = 27, value 0x01.
        int off = (c.size - 16) / 2;
        EXPECT_EQ(k[(5 + off) * c.column + (3 + off) / 8], 0x80 >> ((3 + off) % 8));
        // The unassigned cell 0x2244 stays empty (the filter draws the
        // ideographic space with it).
        const unsigned char* e = d.data() + size_t(1 * 94 + 0x44 - 0x21) * cell_bytes;
        for (size_t i = 0; i < cell_bytes; ++i) ASSERT_EQ(e[i], 0);
    }
}

TEST(Kfontbuild, UnicodeFontsAreMappedThroughEucJp) {
    TempDir dir;
    // The same glyphs under their Unicode code points.
    std::vector<FixtureGlyph> glyphs = {kJisGlyphs[0], kJisGlyphs[1], kJisGlyphs[2]};
    // In the order of glyphs above: the code points of 0x2422, 0x3021 and 0x5021. The tool gets no
    // --map option, so the registry name alone has to lead it to the same slots as the JIS font.
    std::vector<unsigned> unicode = {0x3042, 0x4E9C, 0x5F0C};
    write_file(dir.file("u.bdf"), bdf_text("ISO10646", glyphs, unicode));
    std::string out;
    ASSERT_EQ(run_tool("--kfont " + dir.file("u.bdf") + " " + dir.path, &out), 0) << out;
    std::vector<unsigned char> f1 = read_bytes(dir.file("k16jis1.fnt"));
    std::vector<unsigned char> f2 = read_bytes(dir.file("k16jis2.fnt"));
    ASSERT_EQ(f1.size(), 3490u * 32);
    // Ink counts of 2, 16 and 1 tell the three glyphs apart, so a swapped mapping fails.
    EXPECT_EQ(ink_of(glyph_at(f1, 210)).size(), 2u);
    EXPECT_EQ(ink_of(glyph_at(f1, 524)).size(), 16u);
    EXPECT_EQ(ink_of(glyph_at(f2, 0)).size(), 1u);
}

TEST(Kfontbuild, FailuresEndWithStatus1AndWriteNothing) {
    TempDir dir;
    write_file(dir.file("f.bdf"), bdf_text("JISX0208.1983", kJisGlyphs, jis_encodings(kJisGlyphs)));
    write_file(dir.file("odd.bdf"), bdf_text("FOO", kJisGlyphs, jis_encodings(kJisGlyphs)));
    write_file(dir.file("junk"), "not a font\n");
    struct Case {
        std::string args;
        std::string message;  // part of the message
        std::string absent;   // a file that must not appear
    };
    // Where the output directory is missing, the absent path is that directory itself, which shows
    // that the tool does not create it.
    const Case cases[] = {
        {"--kfont " + dir.file("missing.bdf") + " " + dir.path,
         dir.file("missing.bdf") + ": No such file or directory", dir.file("k16jis1.fnt")},
        {"--kfont " + dir.file("junk") + " " + dir.path, "junk", dir.file("k16jis1.fnt")},
        {"--kfont " + dir.file("f.bdf") + " " + dir.file("nodir"),
         "cannot create " + dir.file("nodir") + "/k16jis1.fnt: the directory " + dir.file("nodir") +
             "/ does not exist",
         dir.file("nodir")},
        {"--kfont " + dir.file("odd.bdf") + " " + dir.path, "--map", dir.file("k16jis1.fnt")},
        {"--dot 0 " + dir.file("f.bdf") + " " + dir.file("dot0"), "size", dir.file("dot0")},
        {"--dot 16 " + dir.file("f.bdf"), "usage", dir.file("dot16")},
        {"--dot 16 " + dir.file("f.bdf") + " " + dir.file("no/dot16"),
         "cannot create " + dir.file("no/dot16") + ": the directory " + dir.file("no") +
             "/ does not exist",
         dir.file("no")},
        {"--kfont --dot 16 " + dir.file("f.bdf") + " " + dir.file("x"), "usage", dir.file("x")},
        {"--map ebcdic --kfont " + dir.file("f.bdf") + " " + dir.path, "ebcdic",
         dir.file("k16jis1.fnt")},
    };
    // The cases share one directory, so a file wrongly left by one case also fails later cases
    // that name it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(run_tool(c.args, &out), 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(file_exists(c.absent));
    }
    // A charset it cannot tell is fine once the mapping is forced.
    std::string out;
    // This run has to follow the loop, because it creates the k16jis1.fnt that the cases expect to
    // be absent.
    EXPECT_EQ(run_tool("--map jis --kfont " + dir.file("odd.bdf") + " " + dir.path, &out), 0)
        << out;
    EXPECT_EQ(ink_of(glyph_at(read_bytes(dir.file("k16jis1.fnt")), 524)).size(), 16u);
}

// Renders a JIS code of the source font directly with FreeType, placed in
// the 16 x 16 cell by the font's ascent.
bool render_source(unsigned code, Glyph* out) {
    FT_Library lib;
    FT_Face face;
    // False means there is nothing to compare; out is written only once the glyph has been loaded.
    if (FT_Init_FreeType(&lib) != 0) return false;
    bool ok = false;
    if (FT_New_Face(lib, JIS_FONT, 0, &face) == 0) {
        // The font must have a fixed bitmap size. Its first charmap is selected explicitly so that
        // the JIS code can be looked up as it is, without conversion to Unicode.
        if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0 && face->num_charmaps > 0 &&
            FT_Set_Charmap(face, face->charmaps[0]) == 0) {
            FT_UInt gi = FT_Get_Char_Index(face, code);
            // Glyph index 0 is FreeType's missing glyph, so a code the font lacks counts as a
            // failure and is not drawn as a placeholder.
            if (gi != 0 && FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
                *out = Glyph{};
                // The bitmap belongs to the face, so its pixels must be copied out before
                // FT_Done_Face.
                const FT_Bitmap& bm = face->glyph->bitmap;
                // FreeType metrics are in 1/64 pixel; the shift gives whole pixels.
                int ascent = int(face->size->metrics.ascender >> 6);
                for (unsigned y = 0; y < bm.rows; ++y)
                    for (unsigned x = 0; x < bm.width; ++x)
                        if ((bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1) {
                            int px = face->glyph->bitmap_left + int(x);
                            // bitmap_top is the height of the top row above the baseline: with
                            // ascent 14, a top of 8 starts the bitmap at row 6. Pixels outside the
                            // cell are dropped below.
                            int py = ascent - face->glyph->bitmap_top + int(y);
                            if (px >= 0 && px < 16 && py >= 0 && py < 16)
                                glyph_set(*out, px, py, true);
                        }
                ok = true;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

TEST(DefaultDrive, FontGlyphsMatchTheSourceFont) {
    std::string kanji = std::string(DRIVE_DIR) + "/kanji/";
    // Skips only when both files are missing; with just one of them, the size checks below fail.
    if (!file_exists(kanji + "k16jis1.fnt") && !file_exists(kanji + "k16jis2.fnt"))
        GTEST_SKIP() << "no prepared drive at " << DRIVE_DIR << " (make drive builds it)";
    std::vector<unsigned char> f1 = read_bytes(kanji + "k16jis1.fnt");
    std::vector<unsigned char> f2 = read_bytes(kanji + "k16jis2.fnt");
    ASSERT_EQ(f1.size(), 3490u * 32)
        << kanji << "k16jis1.fnt is missing or has the wrong size; run make drive";
    ASSERT_EQ(f2.size(), 3388u * 32)
        << kanji << "k16jis2.fnt is missing or has the wrong size; run make drive";
    struct Case {
        unsigned code;
        bool level2;
        int index;
    };
    // The codes sit at the edges of the index ranges: 0x4F53 is 524 + 31 * 94 + 50 = 3488, and
    // 0x7424 is 36 * 94 + 3 = 3387, the last slot of the second file.
    const Case cases[] = {
        {0x3021, false, 524}, {0x2422, false, 210}, {0x2122, false, 1},   {0x4F53, false, 3488},
        {0x2821, false, 492}, {0x223A, false, 108}, {0x227E, false, 146}, {0x5021, true, 0},
        {0x737E, true, 3383}, {0x7424, true, 3387},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << c.code);
        Glyph want;
        // Has to stop the test on failure, since want is not initialized until a glyph is
        // rendered.
        ASSERT_TRUE(render_source(c.code, &want)) << "cannot render from " << JIS_FONT;
        Glyph got = glyph_at(c.level2 ? f2 : f1, c.index);
        // Without this, two empty glyphs would count as a match.
        EXPECT_FALSE(ink_of(want).empty());
        EXPECT_EQ(ink_of(got), ink_of(want));
    }
    // The slot after 0x4F53, the last of the first file, holds no glyph.
    EXPECT_TRUE(ink_of(glyph_at(f1, 3489)).empty());
}

}  // namespace

namespace {

constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";
constexpr const char* kUnifontOtf = "/usr/share/fonts/opentype/unifont/unifont.otf";

// The records of a Unicode glyph file by code point, with their width.
std::map<uint32_t, std::pair<int, Glyph>> uni_records(const std::string& path) {
    std::vector<unsigned char> f = read_bytes(path);
    std::map<uint32_t, std::pair<int, Glyph>> m;
    if (f.size() < sizeof kUniMagic || std::memcmp(f.data(), kUniMagic, sizeof kUniMagic) != 0)
        return m;
    for (size_t at = sizeof kUniMagic; at + kUniRecord <= f.size(); at += kUniRecord) {
        uint32_t w = f[at] | (uint32_t(f[at + 1]) << 8) | (uint32_t(f[at + 2]) << 16) |
                     (uint32_t(f[at + 3]) << 24);
        Glyph g;
        std::memcpy(g.row, &f[at + 4], kGlyphBytes);
        m[w & ~kUniWide] = {(w & kUniWide) != 0 ? 16 : 8, g};
    }
    return m;
}

}  // namespace

// The glyph file of Unifont: the .hex file's glyphs as they stand, and a
// character the .hex file lacks rendered from the OpenType font to the very
// pixels the .hex file has for it (Unifont's own BMP font is the oracle of
// the rendering the upper planes go through); a file that is no .hex file
// refused.
TEST(Kfontbuild, UnifontGlyphsFromTheHexFileAndTheOpenTypeFont) {
    if (access(kUnifontHex, R_OK) != 0 || access(kUnifontOtf, R_OK) != 0)
        GTEST_SKIP() << "unifont and fonts-unifont are not installed";
    TempDir dir("kanji-unifont");
    std::ifstream in(kUnifontHex);
    std::string line, small;
    // A .hex file of one glyph (A) and the lines of ① あ 漢 é, kept aside.
    std::map<uint32_t, std::string> wanted = {
        {0x41, ""}, {0x2460, ""}, {0x3042, ""}, {0x6F22, ""}, {0xE9, ""}};
    while (std::getline(in, line)) {
        uint32_t cp = uint32_t(std::stoul(line.substr(0, line.find(':')), nullptr, 16));
        if (wanted.count(cp) != 0) wanted[cp] = line;
    }
    write_file(dir.file("one.hex"), wanted[0x41] + "\n");
    std::string out;
    ASSERT_EQ(
        run_tool("--unifont " + dir.file("one.hex") + " " + kUnifontOtf + " " + dir.file("u.fnt"),
                 &out),
        0)
        << out;
    auto from_otf = uni_records(dir.file("u.fnt"));
    write_file(dir.file("some.hex"), wanted[0x2460] + "\n" + wanted[0x3042] + "\n" +
                                         wanted[0x6F22] + "\n" + wanted[0xE9] + "\n");
    ASSERT_EQ(run_tool("--unifont " + dir.file("some.hex") + " " + dir.file("h.fnt"), &out), 0)
        << out;
    auto from_hex = uni_records(dir.file("h.fnt"));
    ASSERT_EQ(from_hex.size(), 4u);
    for (auto& [cp, line] : wanted) {
        if (cp == 0x41) continue;
        SCOPED_TRACE(line);
        // The .hex file's pixels, read here: the leftmost pixel the top bit.
        const std::string hex = line.substr(line.find(':') + 1);
        const int width = int(hex.size()) / 16 * 4;
        ASSERT_EQ(from_hex.at(cp).first, width);
        ASSERT_EQ(from_otf.count(cp), 1u);
        EXPECT_EQ(from_otf.at(cp).first, width);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool want = false;
                if (x < width) {
                    unsigned v = unsigned(
                        std::stoul(hex.substr(size_t(y * width / 4 + x / 4), 1), nullptr, 16));
                    want = ((v >> (3 - x % 4)) & 1u) != 0;
                }
                EXPECT_EQ(glyph_ink(from_hex.at(cp).second, x, y), want) << "hex " << x << "," << y;
                EXPECT_EQ(glyph_ink(from_otf.at(cp).second, x, y), want) << "otf " << x << "," << y;
            }
    }
    write_file(dir.file("bad.hex"), "this is no hex file\n");
    EXPECT_EQ(run_tool("--unifont " + dir.file("bad.hex") + " " + dir.file("bad.fnt"), &out), 1);
    EXPECT_NE(out.find("holds no Unifont glyph"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.fnt")));
}

// make drive's and kanji-setup's script of the Unifont glyphs: without the
// packages it names them and goes on (the characters are drawn as boxes);
// with the BMP's file alone it builds the glyphs and names the package of
// the upper planes.
TEST(DriveScripts, UnifontMissingNamesThePackages) {
    if (access(kUnifontHex, R_OK) != 0) GTEST_SKIP() << "unifont is not installed";
    TempDir dir("kanji-unifont-drive");
    const std::string tool = KFONTBUILD;
    const std::string build = tool.substr(0, tool.rfind("/bin/"));
    const struct {
        const char* what;
        std::string places;
        bool built;
        const char* names;  // a package the message names
    } cases[] = {
        {"no font", "", false, "install the package kanjisuite-no-hex"},
        {"the BMP alone", kUnifontHex, true, "install the package kanjisuite-no-upper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string drive = dir.file(c.built ? "built" : "none");
        RunResult r = run_shell(
            dir.path,
            "KANJI_UNIFONT_PACKAGES='kanjisuite-no-hex kanjisuite-no-upper' KANJI_UNIFONT_PATHS='" +
                c.places + "' sh " SOURCE_DIR "/data/drive.d/15-unifont.sh " SOURCE_DIR " '" +
                build + "' '" + drive + "'",
            true);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
        EXPECT_EQ(std::filesystem::exists(drive + "/kanji/unifont.fnt"), c.built) << r.out;
    }
}
