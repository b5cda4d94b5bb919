// Pictures of text rows in the window, in the fonts the default drive was
// built with from the font packages: one-byte characters on the kanji's
// baseline with "asciifont 16", and the first row of a help topic page
// whole below the window's top edge.
#include <fstream>

#include "editor_fixture.h"
#include "fonts.h"
#include "help.h"
#include "hostpath.h"

namespace {

class RowPictures : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        const std::string from = std::string(DRIVE_DIR) + "/kanji/";
        if (!std::ifstream(from + "a8x16.fnt")) GTEST_SKIP() << "no prepared drive (make drive)";
        for (const char* f : {"k16jis1.fnt", "k16jis2.fnt", "a8x16.fnt"})
            write_file(kanji + "/" + f, read_file(from + f));
    }

    // The first and the last pixel row with ink of the cell of width columns
    // at (x, y) of the picture, 16 rows tall; {-1, -1} when it has none.
    static std::pair<int, int> ink_rows(const Shot& s, int x, int y, int width) {
        int first = -1, last = -1;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < width; ++c)
                if (s.ink(x + c, y + r)) {
                    if (first < 0) first = r;
                    last = r;
                }
        return {first, last};
    }
};

// "Tokyo 東京Ｔ gy": in the 8 x 16 font T and k end on the kanji font's
// baseline, where its own full-width Ｔ ends, and y goes below it; in the 8 x 8 font (no key, or
// the font file missing) the letters stand in the top half of the row.
TEST_F(RowPictures, OneByteCharactersShareTheKanjiBaseline) {
    struct Case {
        const char* what;
        const char* rc;
        bool font_file;
        bool tall;
        const char* message;  // the start's message, "" for none
    } cases[] = {
        {"asciifont 16", "asciifont 16\n", true, true, ""},
        {"no key", "", true, false, ""},
        {"asciifont 8", "asciifont 8\n", true, false, ""},
        {"asciifont 16 without its file", "asciifont 16\n", false, false, "Can't read "},
    };
    const std::string font = read_file(kanji + "/a8x16.fnt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", c.rc);
        if (c.font_file)
            write_file(kanji + "/a8x16.fnt", font);
        else
            std::remove((kanji + "/a8x16.fnt").c_str());
        write_file(dir.file("doc.txt"), "Tokyo \xC5\xEC\xB5\xFE\xA3\xD4 gy\n");
        start({"doc.txt"});
        const std::string shot = dir.file("row.png");
        keys("<Shot:" + shot + ">!");
        EXPECT_EQ(getkey_full(), '!');
        Shot s;
        ASSERT_TRUE(s.load(shot));
        const auto t = ink_rows(s, 0, 0, 8);         // T
        const auto k = ink_rows(s, 16, 0, 8);        // k
        const auto east = ink_rows(s, 48, 0, 16);    // 東
        const auto wide_t = ink_rows(s, 80, 0, 16);  // Ｔ of the kanji font
        const auto y = ink_rows(s, 112, 0, 8);       // y
        ASSERT_GE(t.first, 0);
        ASSERT_GE(east.first, 0);
        ASSERT_GE(wide_t.first, 0);
        EXPECT_EQ(t.second, k.second);  // T and k stand on one line
        if (c.tall) {
            EXPECT_EQ(t.second, wide_t.second);  // one baseline
            EXPECT_GT(t.second - t.first, 8);    // taller than the 8 x 8 font
            EXPECT_GT(y.second, t.second);       // the descender goes below
        } else {
            EXPECT_LE(t.second, 7);
            EXPECT_GT(wide_t.second - t.second, 4);
        }
        const bool said =
            std::string(c.message).empty()
                ? !s.text_at(0, layout.prompt_y, "Can't")
                : s.text_at(0, layout.prompt_y, c.message + host_path(kAsciiFontPath) + ": ");
        EXPECT_TRUE(said);
        closegraph();
    }
}

// The first row of a topic page shows its glyphs whole, as the font file
// holds them, with the window's edge above them left blank.
TEST_F(RowPictures, TheFirstRowOfAHelpTopicIsWhole) {
    write_file(kanji + "/topic.txt", "\xA5\xAB\xA5\xEA (cursor)\nline\n");
    start();
    const std::string shot = dir.file("topic.png");
    keys("<Shot:" + shot + ">q");
    EXPECT_EQ(helptopic("topic.txt"), 'q');
    Shot s;
    ASSERT_TRUE(s.load(shot));
    // カ and リ as the font file holds them, all 16 rows, on one row a few
    // pixels down: none of their ink is on the window's top pixel row.
    int found_at = -1;
    for (int y0 = 0; y0 <= 8 && found_at < 0; ++y0) {
        bool all = true;
        for (unsigned code : {0x252Bu, 0x256Au}) {
            uint8_t g[32];
            ASSERT_EQ(fetch_glyph(jis2index(code), g), 1);
            const int x0 = code == 0x252B ? 0 : 16;
            for (int i = 0; i < 16 && all; ++i) {
                unsigned w = g[2 * i] | (unsigned(g[2 * i + 1]) << 8);
                for (int j = 0; j < 16 && all; ++j)
                    all = s.ink(x0 + j, y0 + i) == (((w >> j) & 1u) != 0);
            }
        }
        if (all) found_at = y0;
    }
    ASSERT_GE(found_at, 0) << "the glyphs of the first row are not whole";
    for (int x = 0; x < kScreenWidth; ++x) EXPECT_FALSE(s.ink(x, 0)) << x;
    // The row's ASCII follows on the same row.
    EXPECT_TRUE(s.text_at(40, found_at, "(cursor)"));
}

}  // namespace
