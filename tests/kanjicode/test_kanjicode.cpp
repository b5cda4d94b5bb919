/*
 * Pins down how a two-byte JIS code becomes a glyph number in the packed font layout, and how
 * pixels sit inside a 16 x 16 glyph. A table of boundary codes goes through both forms of the
 * mapping, then a sweep over the 94 x 94 code grid looks for collisions and gaps that the table
 * could miss. The glyph test writes raw bytes by hand and checks the pixel reader and writer
 * against them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kanjicode.h"

namespace {

// The two expected values differ just for unmapped codes, where the editor form gives 380 and the
// viewer form 3489. Kanji rows hold 94 cells: 0x4F53 is row 31 after 0x30 and cell 50 after 0x21,
// so 524 + 31 * 94 + 50 = 3488.
struct MapCase {
    unsigned code;
    int editor;  // jis2index
    int viewer;  // jis2index_viewer with level 2 available
};

// Both ends of every range, the codes just outside them and the examples of
// the font layout.
const MapCase kCases[] = {
    {0x2121, 0, 0},
    {0x217E, 93, 93},
    {0x2221, 94, 94},
    {0x222E, 107, 107},
    {0x222F, 380, 3489},
    {0x223A, 380, 3489},
    {0x232F, 380, 3489},
    {0x2330, 147, 147},
    {0x2339, 156, 156},
    {0x233A, 380, 3489},
    {0x2340, 380, 3489},
    {0x2341, 157, 157},
    {0x235A, 182, 182},
    {0x235B, 380, 3489},
    {0x2360, 380, 3489},
    {0x2361, 183, 183},
    {0x237A, 208, 208},
    {0x237B, 380, 3489},
    {0x2421, 209, 209},
    {0x2422, 210, 210},
    {0x2473, 291, 291},
    {0x2474, 380, 3489},
    {0x2521, 292, 292},
    {0x2576, 377, 377},
    {0x2577, 380, 3489},
    {0x2621, 378, 378},
    {0x2623, 380, 380},
    {0x2638, 401, 401},
    {0x2639, 380, 3489},
    {0x2640, 380, 3489},
    {0x2641, 402, 402},
    {0x2658, 425, 425},
    {0x2659, 380, 3489},
    {0x2721, 426, 426},
    {0x2741, 458, 458},
    {0x2742, 380, 3489},
    {0x2750, 380, 3489},
    {0x2751, 459, 459},
    {0x2771, 491, 491},
    {0x2772, 380, 3489},
    {0x2821, 380, 3489},
    {0x2F7E, 380, 3489},
    {0x3021, 524, 524},
    {0x307E, 617, 617},
    {0x3121, 618, 618},
    {0x4F53, 3488, 3488},
    {0x4F54, 380, 3489},
    {0x4F7E, 380, 3489},
    {0x5021, 3490, 3490},
    {0x5022, 3491, 3491},
    {0x737E, 6873, 6873},
    {0x7421, 380, 3489},
    {0x7424, 380, 3489},
    {0x7E7E, 380, 3489},
    // Cells and rows outside 0x21..0x7E.
    {0x2120, 380, 3489},
    {0x217F, 380, 3489},
    {0x2021, 380, 3489},
    {0x0E21, 380, 3489},
    {0x3000, 380, 3489},
    {0x0000, 380, 3489},
    {0xA4A2, 380, 3489},
    {0x8E21, 380, 3489},
};

TEST(Jis2Index, EditorAndViewerFormsOverEveryRangeBoundary) {
    for (const MapCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "code 0x" << c.code);
        EXPECT_EQ(jis2index(c.code), c.editor);
        EXPECT_EQ(jis2index_viewer(int(c.code >> 8), int(c.code & 0xFF), 1), c.viewer);
    }
}

TEST(Jis2Index, ViewerMapsLevel2OnlyWhileLevel2FontIsPositive) {
    // Zero and negative both count as no level 2 font; level 1 kanji must still map.
    for (int level2 : {0, -1}) {
        EXPECT_EQ(jis2index_viewer(0x50, 0x21, level2), 3489);
        EXPECT_EQ(jis2index_viewer(0x73, 0x7E, level2), 3489);
        EXPECT_EQ(jis2index_viewer(0x30, 0x21, level2), 524);
        EXPECT_EQ(jis2index_viewer(0x4F, 0x53, level2), 3488);
    }
    EXPECT_EQ(jis2index_viewer(0x50, 0x21, 2), 3490);
}

TEST(Jis2Index, EveryMappedCodeHasItsOwnGlyph) {
    // The packed layout gives no two codes the same glyph (except the
    // fallback 380, which is also the glyph of 0x2623), fills 0..523 but
    // the never-addressed 108..146 and 492..523, and stays inside the files.
    std::vector<int> owner(7000, 0);
    for (unsigned row = 0x21; row <= 0x7E; ++row) {
        for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
            int g = jis2index(row << 8 | cell);
            // These bounds end the test before a bad g can index owner.
            ASSERT_GE(g, 0);
            ASSERT_LT(g, kFont1Glyphs - 1 + kFont2Glyphs);
            // Unmapped codes all land on 380, so only 0x2623 may claim it; owner[380] then ends at
            // 1 like its neighbours.
            if (g == 380 && (row << 8 | cell) != 0x2623) continue;
            EXPECT_EQ(owner[g]++, 0) << "glyph " << g << " twice";
        }
    }
    for (int g = 0; g < 524; ++g) {
        bool hole = (g >= 108 && g <= 146) || (g >= 492 && g <= 523);
        EXPECT_EQ(owner[g], hole ? 0 : 1) << "glyph " << g;
    }
    // Level 1 ends at 3488 and level 2 starts at 3490; the number between is the viewer's
    // fallback, which the editor form must not return.
    EXPECT_EQ(owner[3489], 0);
}

TEST(Glyph, BitZeroOfTheLittleEndianRowWordIsTheLeftmostPixel) {
    Glyph g = {};
    g.row[0] = 0x01;           // row 0, column 0
    // Pixel (x, y) is bit x % 8 of byte 2 * y + x / 8, so column 15 of row 0 is bit 7 of byte 1.
    g.row[1] = 0x80;           // row 0, column 15
    g.row[2 * 5] = 0x04;       // row 5, column 2
    g.row[2 * 15 + 1] = 0x01;  // row 15, column 8
    int ink = 0;
    // Counting the whole grid catches stray ink that the four single checks would miss.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ink += glyph_ink(g, x, y);
    EXPECT_EQ(ink, 4);
    EXPECT_TRUE(glyph_ink(g, 0, 0));
    EXPECT_TRUE(glyph_ink(g, 15, 0));
    EXPECT_TRUE(glyph_ink(g, 2, 5));
    EXPECT_TRUE(glyph_ink(g, 8, 15));

    Glyph h = {};
    glyph_set(h, 0, 0, true);
    glyph_set(h, 15, 0, true);
    glyph_set(h, 2, 5, true);
    glyph_set(h, 8, 15, true);
    glyph_set(h, 3, 3, true);
    // Clearing must undo the set exactly, or byte 6 would differ from g in the comparison.
    glyph_set(h, 3, 3, false);
    EXPECT_EQ(0, std::memcmp(g.row, h.row, kGlyphBytes));
}

}  // namespace
