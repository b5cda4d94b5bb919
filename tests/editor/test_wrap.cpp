// Lines wider than the screen: wrapped over several rows ("wrap on"), or one
// row scrolled sideways; read back from the headless picture.  The caret
// stays on the character it stands on, on the screen, after every command.
#include "editor_fixture.h"

namespace {

class WrapTest : public EditorTest {
  protected:
    void doc(const std::string& bytes) { write_file(dir.file("doc.txt"), bytes); }
    void rc(const std::string& text) { write_file(kanji + "/kobri.rc", text); }

    // True when the character at byte i of text is drawn at (row, col).
    static bool char_drawn(const std::string& text, size_t i, int row, int col) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int x = col * 8, y = row * row_pitch;
        if (c < 0x80) return cell_is_char(x, y, static_cast<char>(c));
        unsigned code =
            (unsigned(c & 0x7F) << 8) | (static_cast<unsigned char>(text[i + 1]) & 0x7F);
        return cell_is_glyph(x, y, code);
    }

    // The x of the first caret under row, -1 when there is none.
    static int caret_x_on(int row) {
        for (int x = 0; x < 640; x += 8)
            if (caret_at(x, row)) return x;
        return -1;
    }
};

// Where each character of a line stands when it wraps at 80 columns: a
// two-byte character that would pass the last column starts the next row.
std::vector<std::pair<int, int>> wrapped_cells(const std::string& t) {
    std::vector<std::pair<int, int>> cells;
    int row = 0, col = 0;
    for (size_t i = 0; i < t.size();) {
        int w = (static_cast<unsigned char>(t[i]) & 0x80) && i + 1 < t.size() ? 2 : 1;
        if (col + w > 80) {
            ++row;
            col = 0;
        }
        cells.emplace_back(row, col);
        for (int k = 0; k < w; ++k) cells.emplace_back(-1, -1);  // the bytes it covers
        cells.pop_back();
        col += w;
        i += static_cast<size_t>(w);
    }
    return cells;
}

std::string kanji_run(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += static_cast<char>(0xB0 + i % 16);
        s += static_cast<char>(0xA1 + i % 90);
    }
    return s;
}

TEST_F(WrapTest, EveryCharacterOfAWrappedLineIsOnTheScreen) {
    rc("wrap on\n");
    std::string ascii;
    for (int i = 0; i < 390; ++i) ascii += static_cast<char>('!' + i % 90);
    // 79 columns and then a kanji that does not fit on the row, and more.
    const std::string mixed = std::string(79, 'm') + kanji_run(150) + "end";
    doc(ascii + "\n" + mixed + "\nlast\n");
    start({"doc.txt"});
    int row = 0;
    for (const std::string& line : {ascii, mixed}) {
        std::vector<std::pair<int, int>> cells = wrapped_cells(line);
        int rows = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (cells[i].first < 0) continue;
            EXPECT_TRUE(char_drawn(line, i, row + cells[i].first, cells[i].second))
                << "byte " << i << " of a line of " << line.size();
            rows = cells[i].first + 1;
        }
        row += rows;
    }
    // 390 bytes on 5 rows; 79 columns, 300 of kanji and 3 on 5 rows (every
    // kanji row holds 40 of them).
    EXPECT_EQ(row, 5 + 5);
    EXPECT_TRUE(text_at(0, row * row_pitch, "last"));
    EXPECT_TRUE(text_at(0, (row + 1) * row_pitch, "~"));
    // No "$" when lines wrap.
    EXPECT_FALSE(cell_is_char(632, 0, '$'));
}

TEST_F(WrapTest, UpAndDownMoveByRowsAndKeepTheColumn) {
    rc("wrap on\n");
    doc(std::string(190, 'a') + "\nab\n" + std::string(100, 'c') + "\n");
    start({"doc.txt"});
    struct Step {
        const char* keys;
        int line, col, row;
    } steps[] = {
        {"<Right><Right><Right><Right><Right>#", 0, 5, 0},
        {"<Down>#", 0, 85, 1},
        {"<Down>#", 0, 165, 2},
        {"<Down>#", 1, 1, 3},   // a short line: its last character
        {"<Down>#", 2, 5, 4},   // the wanted column again
        {"<Down>#", 2, 85, 5},  // the second row of the line
        {"<Up><Up>#", 1, 1, 3},
        {"<Up>#", 0, 165, 2},  // the last row of the wrapped line above
        {"e#", 0, 189, 2},     // e and b move by lines of the file
        {"b#", 0, 0, 0},
    };
    for (const Step& s : steps) {
        press(s.keys);
        EXPECT_EQ(pos.cur_line, s.line) << s.keys;
        EXPECT_EQ(pos.cursor_col, s.col) << s.keys;
        EXPECT_EQ(pos.cursor_row, s.row) << s.keys;
    }
}

// After every command the caret is under the character at the cursor, on
// the screen, with wrap on and off.
TEST_F(WrapTest, TheCaretIsOnTheScreenAfterEachCommand) {
    // Lines taller than the screen when they wrap (15 rows of 80 columns).
    const std::string kanji_line = "k" + kanji_run(700);
    std::string text;
    for (int i = 0; i < 20; ++i) text += "short " + std::to_string(i) + "\n";
    text += std::string(2500, 'w') + "\n" + kanji_line + "\n";
    for (int i = 0; i < 20; ++i) text += "tail " + std::to_string(i) + "\n";
    const char* keys[] = {"<Down>",  "<PgDn>", "<Down>", "<Down>", "<Down>", "e",    "<Up>",
                          "<Down>",  "<Down>", "<Down>", "e",      "<Left>", "x",    "b",
                          "<Right>", "<Down>", "<Down>", "e",      "<Down>", "<Up>", "<Up>",
                          "D",       "<End>",  "<Up>",   "<Home>", "j",      "e",    "<PgDn>",
                          "<PgDn>",  "<Up>",   "e",      "<Up>",   "e"};
    for (const char* wrap : {"wrap on\n", "wrap off\n"}) {
        SCOPED_TRACE(wrap);
        reset_all();
        set_exit_hook(throw_on_exit);
        rc(wrap);
        doc(text);
        start({"doc.txt"});
        for (const char* k : keys) {
            press(std::string(k) + "#");
            const int row = pos.cursor_row;
            ASSERT_GE(row, 0) << k;
            ASSERT_LE(row, layout.last_row) << k;
            const int x = caret_x_on(row);
            ASSERT_GE(x, 0) << k << ": no caret on row " << row;
            const std::string line(line_view(pos.cur_line));
            if (static_cast<size_t>(pos.cursor_col) < line.size()) {
                EXPECT_TRUE(char_drawn(line, static_cast<size_t>(pos.cursor_col), row, x / 8))
                    << k << ": line " << pos.cur_line << " col " << pos.cursor_col;
            }
        }
    }
}

TEST_F(WrapTest, WithWrapOffTheRowScrollsSidewaysToTheCaret) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += static_cast<char>('A' + i % 26);
    doc(line + "\nshort\n");
    start({"doc.txt"});
    EXPECT_TRUE(cell_is_char(632, 0, '$'));
    press("e#");
    EXPECT_EQ(pos.cursor_col, 99);
    // The row shows the line's end: its last 80 columns, no "$".
    for (int c = 0; c < 80; ++c) EXPECT_TRUE(char_drawn(line, 20 + c, 0, c)) << c;
    EXPECT_TRUE(caret_at(79 * 8, 0));
    // The other lines move with it: "short" is off to the left.
    EXPECT_TRUE(blank(0, row_pitch, 639, row_pitch + glyph_size - 1));
    press("b#");
    EXPECT_TRUE(text_at(0, 0, line.substr(0, 79)));
    EXPECT_TRUE(cell_is_char(632, 0, '$'));
    EXPECT_TRUE(text_at(0, row_pitch, "short"));
    // x at the end deletes the character shown under the caret.
    press("ex#");
    EXPECT_EQ(std::string(line_view(0)), line.substr(0, 99));
}

TEST_F(WrapTest, TheStatusLineNamesTheFileAndMarksAChange) {
    doc("abc\n");
    start({"doc.txt"});
    EXPECT_TRUE(text_at(224, layout.status_y, "doc.txt"));
    EXPECT_FALSE(cell_is_char(208, layout.status_y, '*'));
    EXPECT_TRUE(text_at(72, layout.status_y, "CURSOR MODE"));  // the fields stay where they were
    EXPECT_TRUE(text_at(170, layout.status_y, "EUC"));
    press("x#");
    EXPECT_TRUE(cell_is_char(208, layout.status_y, '*'));
    press("u#");
    EXPECT_FALSE(cell_is_char(208, layout.status_y, '*'));

    // A long name is cut from the left, so its end shows.
    const std::string name = std::string(60, 'd') + "/the-file.txt";
    mkdir(dir.file(std::string(60, 'd')).c_str(), 0755);
    write_file(dir.file(name), "x\n");
    reset_all();
    set_exit_hook(throw_on_exit);
    start({name});
    EXPECT_TRUE(text_at(224, layout.status_y, "..."));
    EXPECT_TRUE(text_at(640 - 8 * 12, layout.status_y, "the-file.txt"));
}

}  // namespace
