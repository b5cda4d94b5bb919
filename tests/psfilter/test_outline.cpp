// doraku -o: the outline glyphs Ghostscript prints against FreeType's own
// rendering of the same font at 300 dpi.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "filecode.h"
#include "outline.h"
#include "psfixture.h"

namespace {

// Two tests share this fixture and pass files through root: a document is written there, doraku
// turns it into out.ps, and Ghostscript runs that. The first counts the glyph definitions in
// out.ps, then has Ghostscript draw page.png, which png() reads back as gray bytes for a pixel by
// pixel comparison with glyphs rendered in the test itself. The second looks at the form of the
// definitions and at Ghostscript's log. Both need outline fonts installed on the machine and skip
// without them.
class DorakuOutline : public psfix::Drive {
  protected:
    bool png(const std::filesystem::path& path, std::vector<unsigned char>* px, int* w, int* h) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
        // The format is set before PNG_IMAGE_SIZE, which depends on it; libpng then converts the
        // file to one byte a pixel, 0 black and 255 white.
        img.format = PNG_FORMAT_GRAY;
        px->resize(PNG_IMAGE_SIZE(img));
        *w = static_cast<int>(img.width);
        *h = static_cast<int>(img.height);
        // A row stride of 0 packs the rows, so pixel (x, y) is at y * w + x.
        return png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
    }
};

// Each kanji, shown at 72 points and printed at 300 dpi (one em is 300
// pixels), covers the pixels FreeType covers when it renders the glyph at
// 300 pixels an em without hinting, the em box raised from the baseline as
// doraku places it: both judged at half coverage, they differ only on the
// glyph's edges, on fewer than 5 in 100 of its pixels.  Each glyph is
// defined once.
TEST_F(DorakuOutline, GlyphsMatchFreeTypeAt300Dpi) {
    font("dot24", 24);
    const std::string text = "漢字のかなカナ鬱";
    std::string euc;
    ASSERT_TRUE(utf8_to_euc(text, &euc));
    struct Face {
        const char* option;
        const char* file;
    } faces[] = {{"", outlinegothic}, {"mincho", outlinemincho}};
    for (const Face& f : faces) {
        // The skip leaves the whole test, so a missing first font also keeps the second from being
        // tried.
        if (!std::filesystem::exists(f.file)) GTEST_SKIP() << f.file << " is not installed";
        // The second show repeats the eight glyphs to test that they are not defined again. Its
        // baseline, 300 points or 1250 pixels up, lies above the 800-pixel page, so it is not
        // compared.
        const std::string doc =
            "%!PS-Adobe-2.0\n%%DocumentFonts: dot24\n%%EndComments\n"
            "%%Page: 1 1\n/dot24 findfont 72 scalefont setfont\n"
            "36 108 moveto (" +
            euc + ") show\n36 300 moveto (" + euc + ") show showpage\n%%EOF\n";
        std::ofstream(root / "in.ps", std::ios::binary) << doc;
        ASSERT_EQ(sh(std::string(BIN_DIR) + "/doraku -o " + f.option + " " +
                     (root / "in.ps").string() + " >" + (root / "out.ps").string()),
                  0);
        const std::string out = slurp(root / "out.ps");
        EXPECT_EQ(psfix::count(out, " $kG\n"), 8u) << "each glyph once";
        // Eight ems of 300 pixels after a margin of 150 end at 2550, inside W.
        const int W = 2600, H = 800;
        ASSERT_EQ(sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 "
                     "-dTextAlphaBits=4 -g" +
                     std::to_string(W) + "x" + std::to_string(H) +
                     " -sOutputFile=" + (root / "page.png").string() + " " +
                     (root / "out.ps").string() + " >/dev/null 2>&1"),
                  0);
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        ASSERT_TRUE(png(root / "page.png", &px, &w, &h));

        FT_Library lib;
        FT_Face face;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        ASSERT_EQ(FT_New_Face(lib, f.file, 0, &face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 300, 300), 0);
        const double span = face->ascender - face->descender;
        // FreeType's descender is negative below the baseline. With 1000 units an em, ascender 880
        // and descender -120, the lift is 120 units, or 36 pixels.
        const double lift =
            std::lround(-face->descender * face->units_per_EM / span) * 300.0 / face->units_per_EM;
        const char* p = text.c_str();
        for (int k = 0; *p; ++k) {
            const unsigned char b = static_cast<unsigned char>(*p);
            // This decodes three-byte UTF-8 only, which every character of text is: E6 BC A2 gives
            // 6F22.
            unsigned long cp = (b & 15ul) << 12 | (p[1] & 63ul) << 6 | (p[2] & 63ul);
            p += 3;
            ASSERT_EQ(FT_Load_Char(face, cp, FT_LOAD_NO_HINTING), 0);
            // Outline coordinates are in 64ths of a pixel. Moving the outline before rendering
            // puts the lift into bitmap_top.
            FT_Outline_Translate(&face->glyph->outline, 0, std::lround(lift * 64));
            ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& bm = face->glyph->bitmap;
            // 36 points are 150 pixels at 300 dpi, and each 72-point glyph advances 300. The
            // baseline at 108 points is 450 pixels up, counted from the top as H - 450.
            const int ox = 150 + 300 * k + face->glyph->bitmap_left;
            const int oy = H - 450 - face->glyph->bitmap_top;
            auto ftink = [&](int x, int y) {
                return y >= 0 && x >= 0 && y < static_cast<int>(bm.rows) &&
                       x < static_cast<int>(bm.width) && bm.buffer[y * bm.pitch + x] >= 128;
            };
            int ink = 0, differ = 0, inside = 0;
            // The glyph's box and a margin of 4 pixels around it.
            for (int y = -4; y < static_cast<int>(bm.rows) + 4; ++y)
                for (int x = -4; x < static_cast<int>(bm.width) + 4; ++x) {
                    const bool ft = ftink(x, y);
                    const int gx = ox + x, gy = oy + y;
                    const bool gs = gx >= 0 && gy >= 0 && gx < w && gy < h &&
                                    px[static_cast<size_t>(gy) * w + gx] < 128;
                    ink += ft;
                    if (ft == gs) continue;
                    ++differ;
                    // A pixel away from every edge of FreeType's glyph.
                    bool edge = false;
                    // A differing pixel is on an edge if one of its eight neighbours has the other
                    // value in FreeType's bitmap; outside the bitmap counts as blank.
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) edge |= ftink(x + dx, y + dy) != ft;
                    inside += !edge;
                }
            EXPECT_GT(ink, 2000) << f.file << " glyph " << k;
            EXPECT_EQ(inside, 0) << f.file << " glyph " << k << ": pixels off the edges differ";
            // For 3000 inked pixels, 149 may differ and 150 fail.
            EXPECT_LT(differ * 100, ink * 5)
                << f.file << " glyph " << k << ": " << differ << " of " << ink;
        }
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
}

// -o with -t and a UTF-8 text: the pages print, their kanji from outlines.
TEST_F(DorakuOutline, TextPagesTakeOutlines) {
    if (!std::filesystem::exists(outlinegothic))
        GTEST_SKIP() << outlinegothic << " is not installed";
    font("dot24", 24);
    std::ofstream(root / "letter.txt", std::ios::binary) << "拝啓　outline の文字\n";
    ASSERT_EQ(sh(std::string(BIN_DIR) + "/doraku -t -o " + (root / "letter.txt").string() + " >" +
                 (root / "out.ps").string()),
              0);
    const std::string out = slurp(root / "out.ps");
    // The closing brace marks a path; a bitmap's definition would end in an angle bracket.
    EXPECT_EQ(psfix::count(out, "} $kG\n"), 6u)
        << "a path for each of the six, the ideographic space too";
    EXPECT_EQ(psfix::count(out, "> $kG\n"), 0u) << "no bitmaps";
    ASSERT_EQ(sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage " + (root / "out.ps").string() +
                 " >" + (root / "gs.log").string() + " 2>&1"),
              0)
        << slurp(root / "gs.log");
    EXPECT_EQ(slurp(root / "gs.log").find("Error"), std::string::npos);
}

}  // namespace
