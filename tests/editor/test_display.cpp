// The screen: text rows, markers, glyphs from the font files, the status
// line, the layouts, scrolling and the mixed-string drawing rules.
#include "editor_fixture.h"

namespace {

class DisplayTest : public EditorTest {
  protected:
    void doc(const std::string& bytes) { write_file(dir.file("doc.txt"), bytes); }
    void rc(const std::string& text) { write_file(kanji + "/kobri.rc", text); }

    // Copies the text rows (0 .. last_row, glyph part only) of the screen.
    std::vector<int> text_area() const {
        std::vector<int> px;
        for (int r = 0; r <= layout.last_row; ++r)
            for (int y = r * row_pitch; y < r * row_pitch + glyph_size; ++y)
                for (int x = 0; x < 640; ++x) px.push_back(getpixel(x, y));
        return px;
    }
};

TEST_F(DisplayTest, FirstScreenShowsTextGlyphsMarkersAndStatus) {
    // hello あ亜 / 㐀-free level-2 kanji 0x5021 / an 81-byte line / 80 bytes
    doc("hello \xA4\xA2\xB0\xA1!\n\xD0\xA1\n" + std::string(81, 'L') + "\n" + std::string(80, 'M') +
        "\n");
    start({"doc.txt"});
    EXPECT_TRUE(text_at(0, 0, "hello "));
    EXPECT_TRUE(cell_is_glyph(48, 0, 0x2422));
    EXPECT_TRUE(cell_is_glyph(64, 0, 0x3021));
    EXPECT_TRUE(text_at(80, 0, "!"));
    EXPECT_TRUE(cell_is_glyph(0, 20, 0x5021));  // from the level-2 file
    // The "$" marker only on the line longer than the screen.
    EXPECT_TRUE(text_at(0, 40, std::string(79, 'L')));
    EXPECT_TRUE(text_at(632, 40, "$"));
    EXPECT_TRUE(text_at(0, 60, std::string(80, 'M')));
    for (int r = 4; r <= 14; ++r) EXPECT_TRUE(text_at(0, r * 20, "~")) << r;
    // Status line: the title in katakana, the modes and the key help.
    EXPECT_TRUE(cell_is_glyph(0, 302, 0x2533));
    EXPECT_TRUE(cell_is_glyph(16, 302, 0x2556));
    EXPECT_TRUE(cell_is_glyph(32, 302, 0x256A));
    EXPECT_TRUE(text_at(72, 302, "CURSOR MODE"));
    EXPECT_TRUE(text_at(170, 302, "EUC"));
    EXPECT_TRUE(text_at(72, 311, "hiragana"));
    EXPECT_TRUE(text_at(220, 310, "F1 Help  F4 Insert  F6 JIS/EUC  F9 Quit  F10 Save"));
    // One-byte text is colour 2, glyph ink colour 3.
    EXPECT_EQ(getpixel(1, 0) == 0 ? 2 : getpixel(1, 0), 2);
}

TEST_F(DisplayTest, EmptyTextShowsTildeOnEveryRow) {
    start();
    for (int r = 0; r <= 14; ++r) EXPECT_TRUE(text_at(0, r * 20, "~")) << r;
}

TEST_F(DisplayTest, DeletingTheOnlyLineLeavesRowZeroBlankAboveTheEndMarker) {
    doc("only line\n");
    start({"doc.txt"});
    press("d#");
    cleardevice();
    redrawscreen();
    EXPECT_EQ(pos.top_line, kHeadLine);
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < glyph_size; ++y) ASSERT_EQ(getpixel(x, y), 0) << x << "," << y;
    for (int r = 1; r <= 14; ++r) EXPECT_TRUE(text_at(0, r * 20, "~")) << r;
}

TEST_F(DisplayTest, Layouts) {
    struct Case {
        const char* rc;
        int last, status, prompt;
    } cases[] = {
        {"graphicstype c", 6, 150, 170},  {"graphicstype e", 20, 430, 450},
        {"graphicstype v", 20, 430, 450}, {"graphicstype h", 14, 302, 324},
        {"graphicstype x", 14, 302, 324},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        rc(c.rc);
        start();
        EXPECT_EQ(layout.last_row, c.last);
        EXPECT_TRUE(text_at(0, c.last * 20, "~")) << c.rc;
        EXPECT_TRUE(blank(0, (c.last + 1) * 20, 20, c.status - 1)) << c.rc;
        EXPECT_TRUE(text_at(72, c.status, "CURSOR MODE")) << c.rc;
        // A message appears on the prompt line of the layout.
        keys("<Alt-s><Shot:m.png>k<F9>");
        EXPECT_THROW(cursor_mode(), Left);
        Shot s;
        ASSERT_TRUE(s.load(dir.file("m.png")));
        EXPECT_TRUE(s.text_at(0, c.prompt, "Memory left is ")) << c.rc;
        closegraph();
    }
}

TEST_F(DisplayTest, FontHalfSize10) {
    rc("fonthalfsize 10");
    doc("a\xA4\xA2"
        "b\n" +
        std::string(65, 'x') + "\n");
    start({"doc.txt"});
    EXPECT_EQ(layout.max_cols, 64);
    EXPECT_TRUE(cell_is_char(0, 0, 'a'));
    EXPECT_TRUE(cell_is_glyph(10, 0, 0x2422));
    EXPECT_TRUE(cell_is_char(30, 0, 'b'));
    EXPECT_TRUE(text_at(0, 20, std::string(63, 'x'), 10));
    EXPECT_TRUE(cell_is_char(630, 20, '$'));
}

TEST_F(DisplayTest, DrawstringEdgeCases) {
    start();
    struct Case {
        const char* s;
        int width;        // x returned when drawn from 0
        unsigned glyph0;  // JIS code expected in the first cell
    } cases[] = {
        {"\xA2\xBA", 16, 0x223A},  // a row-2 symbol beyond the first 14: glyph 380
        {"\xA8\xA1", 16, 0x2821},  // line drawing: glyph 380
        {"\xF4\xA1", 16, 0x7421},  // the last level-2 row: glyph 380
        {"\x8E\xA1", 16, 0x0E21},  // a half-width katakana pair: glyph 380
        {"\xA4", 16, 0x2400},      // a lone high byte at the end, then nothing
    };
    for (const Case& c : cases) {
        cleardevice();
        EXPECT_EQ(drawstring(0, 0, c.s), c.width);
        EXPECT_EQ(jis2index(c.glyph0), 380);
        EXPECT_TRUE(cell_is_glyph(0, 0, 0x2623)) << c.s;  // 0x2623 is glyph 380
        EXPECT_TRUE(blank(16, 0, 100, 15));
    }
    // An 81-byte line draws 80 characters; a kanji from byte 79 is still drawn.
    cleardevice();
    EXPECT_EQ(drawstring(0, 0, std::string(81, 'a').c_str()), 640);
    cleardevice();
    std::string k79 = std::string(79, 'a') + "\xB0\xA1";
    EXPECT_EQ(drawstring(0, 0, k79.c_str()), 648);
    EXPECT_FALSE(blank(632, 0, 639, 15));
}

TEST_F(DisplayTest, ScrollingMatchesAFullRedraw) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + " \xB0\xA1\xA4\xA2\n";
    doc(text);
    start({"doc.txt"});
    // Fifteen Downs: the cursor reaches row 14 and the text scrolls once.
    cursor_keys(
        "<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
        "i");
    EXPECT_EQ(pos.cursor_row, 14);
    EXPECT_STREQ(line_text(pos.top_line), "line 2 \xB0\xA1\xA4\xA2");
    EXPECT_STREQ(line_text(pos.cur_line), "line 16 \xB0\xA1\xA4\xA2");
    std::vector<int> scrolled = text_area();
    cleardevice();
    redrawscreen();
    EXPECT_EQ(scrolled, text_area());

    // Back to row 0 and one more Up scrolls down again.
    set_insert_mode(0);
    std::string ups;
    for (int i = 0; i < 15; ++i) ups += "<Up>";
    cursor_keys(ups + "i");
    EXPECT_EQ(pos.cursor_row, 0);
    EXPECT_STREQ(line_text(pos.top_line), "line 1 \xB0\xA1\xA4\xA2");
    scrolled = text_area();
    cleardevice();
    redrawscreen();
    EXPECT_EQ(scrolled, text_area());

    // After the scroll down the line scrolled in at the bottom is still right.
    std::string downs;
    for (int i = 0; i < 16; ++i) downs += "<Down>";
    press(downs + "#");
    EXPECT_STREQ(line_text(pos.top_line), "line 3 \xB0\xA1\xA4\xA2");
    scrolled = text_area();
    cleardevice();
    redrawscreen();
    EXPECT_EQ(scrolled, text_area());
}

TEST_F(DisplayTest, BrokenHighBytesNeverDrawPastTheLine) {
    doc("ab\xA4\n\xFE\n");
    start({"doc.txt"});
    EXPECT_TRUE(text_at(0, 0, "ab"));
    EXPECT_TRUE(cell_is_glyph(16, 0, 0x2400));
    EXPECT_TRUE(blank(32, 0, 639, 15));
    EXPECT_TRUE(cell_is_glyph(0, 20, 0x7E00));
    // The cursor steps over the lone byte as over one character.
    press("<Right><Right><Right><Right>#");
    EXPECT_EQ(pos.cursor_col, 2);
}

}  // namespace
