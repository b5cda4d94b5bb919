// Loading the kanji fonts, the level-2 glyph cache and the viewer's mapping.
#include <cstring>
#include <string>

#include "graphics.h"
#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;

namespace {

class Fonts : public vt::ViewerTest {
  protected:
    int load(std::string* err) {
        testing::internal::CaptureStderr();
        int r = load_fonts();
        *err = testing::internal::GetCapturedStderr();
        return r;
    }
    // The glyph number the glyph drawn for index i carries.
    static int drawn(int16_t i) {
        const Glyph& g = glyph_for(i);
        return g.row[0] | g.row[1] << 8;
    }
};

TEST_F(Fonts, LoadFailuresEndWithTheirStatus) {
    std::string err;
    EXPECT_EQ(load(&err), 1);
    // The message, the host path tried, and how the data is prepared.
    EXPECT_EQ(err.substr(0, err.find("kanji-setup")),
              "Can't open JIS-1 font file: k16jis1.fnt\npeldo: " + dir +
                  "/k16jis1.fnt: No such file or directory\npeldo reads its files from the "
                  "current directory: run ");

    struct Row {
        int glyphs;
        const char* message;
    } rows[] = {
        {2010, "\nJIS-1 read failure -- 2000 10\n"},
        {1999, "\nJIS-1 read failure -- 1999 0\n"},
        {3489, "\nJIS-1 read failure -- 2000 1489\n"},
    };
    for (const Row& r : rows) {
        peldo_reset();
        vt::write_fonts(".", r.glyphs, 0);
        EXPECT_EQ(load(&err), 4) << r.glyphs;
        EXPECT_EQ(err.substr(0, std::strlen(r.message)), r.message);
        EXPECT_NE(err.find(dir + "/k16jis1.fnt"), std::string::npos);
    }
}

TEST_F(Fonts, WithoutLevelTwoEveryLevelTwoKanjiIsTheFallback) {
    vt::write_fonts(".", 3490, 0);
    std::string err;
    ASSERT_EQ(load(&err), kGoOn);
    EXPECT_EQ(err, "Can't open JIS-2 font file: k16jis2.fnt\npeldo: " + dir +
                       "/k16jis2.fnt: No such file or directory\nOnly JIS level-1 is available.\n");
    EXPECT_EQ(fonts.level2, 0);
    EXPECT_EQ(glyph_index(0x50, 0x21), kViewerFallbackGlyph);
    EXPECT_EQ(glyph_index(0x30, 0x21), 524);  // level-1 kanji still map
    EXPECT_EQ(drawn(3489), 3489);
}

TEST_F(Fonts, MappingOfTheViewer) {
    vt::write_fonts(".");
    std::string err;
    ASSERT_EQ(load(&err), kGoOn);
    EXPECT_EQ(err, "");
    struct Row {
        int row, cell, glyph;
    } rows[] = {
        {0x21, 0x21, 0},
        {0x24, 0x22, 210},
        {0x25, 0x21, 292},
        {0x30, 0x21, 524},
        {0x50, 0x21, 3490},
        {0x73, 0x7E, 6873},
        {0x74, 0x21, 3489},  // rows above 0x73 have no
                             // glyph here
        {0x0E, 0x31, 3489},  // a half-width katakana pair with bit 7 cleared
        {0x21, 0x7F, 3489},
        {0x22, 0x2F, 3489},
        {0x28, 0x21, 3489},
    };
    for (const Row& r : rows)
        EXPECT_EQ(glyph_index(int16_t(r.row), int16_t(r.cell)), r.glyph)
            << std::hex << r.row << r.cell;
}

TEST_F(Fonts, LevelTwoCacheIsARingOf256) {
    vt::write_fonts(".");
    std::string err;
    ASSERT_EQ(load(&err), kGoOn);
    EXPECT_EQ(cache_slot(0), -1);  // the zeros of the empty cache are no glyph 0
    EXPECT_EQ(drawn(10), 10);
    EXPECT_EQ(drawn(2500), 2500);
    EXPECT_EQ(cache_filled(), 0);  // level-1 glyphs do not go through the cache

    for (int k = 0; k < 256; ++k) EXPECT_EQ(drawn(int16_t(3490 + k)), 3490 + k);
    EXPECT_EQ(cache_filled(), 256);
    EXPECT_EQ(cache_next(), 0);
    EXPECT_EQ(cache_slot(3490), 0);
    // A hit does not move anything; the oldest slot is replaced next anyway.
    EXPECT_EQ(drawn(3490), 3490);
    EXPECT_EQ(drawn(4000), 4000);
    EXPECT_EQ(cache_slot(3490), -1);
    EXPECT_EQ(cache_slot(4000), 0);
    EXPECT_EQ(cache_next(), 1);
    // The first glyph is read again from the file when it comes back.
    EXPECT_EQ(drawn(3490), 3490);
    EXPECT_EQ(cache_slot(3490), 1);
    EXPECT_EQ(cache_slot(3491), -1);
}

TEST_F(Fonts, UnreadableLevelTwoGlyphIsTheFallbackAndNotCached) {
    vt::write_fonts(".", 3490, 100);  // level-2 file ends after glyph 3589
    std::string err;
    ASSERT_EQ(load(&err), kGoOn);
    EXPECT_EQ(drawn(3589), 3589);
    EXPECT_EQ(cache_filled(), 1);
    EXPECT_EQ(drawn(3590), 3489);
    EXPECT_EQ(drawn(6877), 3489);
    EXPECT_EQ(cache_filled(), 1);
    EXPECT_EQ(cache_next(), 1);
}

TEST_F(Fonts, GlyphPixelsInKanjiColour) {
    vt::write_fonts(".");
    std::string err;
    ASSERT_EQ(load(&err), kGoOn);
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    ASSERT_EQ(graphresult(), grOk);
    EXPECT_EQ(draw_glyph(100, 50, 0x555), 118);  // bits 0, 2, 4, 6, 8, 10 of the top row
    EXPECT_EQ(vt::glyph_at(100, 50), 0x555);
    EXPECT_EQ(getpixel(100, 50), kKanjiColour);
    EXPECT_EQ(getpixel(101, 50), 0);
    EXPECT_EQ(getpixel(110, 50), kKanjiColour);
    EXPECT_EQ(vt::ink_in(100, 51, 115, 63), 0);
    EXPECT_EQ(vt::ink_in(100, 64, 115, 64), 16);
    EXPECT_EQ(vt::ink_in(116, 50, 117, 65), 0);
}

}  // namespace
