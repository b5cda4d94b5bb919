// Editing, goto, search and the prompt line on a Screen kept in memory: no
// graphics is ever opened, and what the rows show is read back as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display.h"
#include "edit.h"
#include "graphics.h"
#include "linestore.h"
#include "mainloop.h"
#include "memory_screen.h"
#include "modes.h"
#include "prompt.h"
#include "romaji.h"
#include "search.h"
#include "startup.h"

namespace {

class MemoryScreenTest : public ::testing::Test {
  protected:
    MemoryScreen mem{5, 20};

    void SetUp() override {
        kobri_reset();
        set_screen(&mem);
        create_store();
        set_input_mode(1);  // ascii: typed answers stay as they are
    }
    void TearDown() override {
        set_screen(nullptr);
        kobri_reset();
    }
    void lines(const std::vector<std::string>& ls) {
        for (const std::string& l : ls) insert_line(store_lines(), l);
        set_cur_and_top(first_line());
        redrawscreen();
    }
    // Runs cursor-mode keys ("<Down>", "<Enter>" and "<Esc>" spelled so) as the main loop does.
    void press(const std::string& script) {
        for (size_t i = 0; i < script.size(); ++i) {
            if (script.compare(i, 6, "<Down>") == 0) {
                mem.keys.push_back(kKeyExt + kScanDown);
                i += 5;
            } else if (script.compare(i, 7, "<Enter>") == 0) {
                mem.keys.push_back(13);
                i += 6;
            } else if (script.compare(i, 5, "<Esc>") == 0) {
                mem.keys.push_back(27);
                i += 4;
            } else {
                mem.keys.push_back(static_cast<unsigned char>(script[i]));
            }
        }
        while (!mem.keys.empty()) {
            run_command_key(getkey_full());
            after_command();
        }
    }
};

TEST_F(MemoryScreenTest, RowsCaretAndCommandsWithoutGraphics) {
    lines({"one", "two", "three", "four", "five", "six", "seven"});
    EXPECT_EQ(mem.rows()[0], "one");
    EXPECT_EQ(mem.rows()[4], "five");
    // Down past the bottom row scrolls: the rows move up by one.
    press("<Down><Down><Down><Down><Down>");
    EXPECT_EQ(mem.rows()[0], "two");
    EXPECT_EQ(mem.rows()[4], "six");
    EXPECT_EQ(mem.caret_row, 4);
    // Edits: x on "six", d of it.
    press("x");
    EXPECT_EQ(mem.rows()[4], "ix");
    press("d");
    EXPECT_EQ(mem.rows()[4], "seven");
    // goto and search through the prompt line.
    press("g1<Enter>");
    EXPECT_EQ(mem.rows()[0], "two");
    EXPECT_EQ(mem.caret_row, 0);
    press("/ev<Enter><Esc>");  // the search text is built until Esc
    EXPECT_EQ(std::string(line_view(pos.cur_line)), "seven");
    EXPECT_EQ(mem.caret_col, 1);
    EXPECT_NE(mem.status_text().find("CURSOR MODE"), std::string::npos);
    EXPECT_EQ(getmaxx(), -1) << "graphics was opened";
}

TEST_F(MemoryScreenTest, PromptLineShowsLabelAndAnswer) {
    mem.keys = {'a', 'b', 'c', 8};
    char out[10];
    EXPECT_THROW(promptline("Goto Line: ", 9, out), MemoryScreen::NoKeys);
    EXPECT_EQ(mem.prompt_text_line(), "Goto Line: ab");
}

TEST_F(MemoryScreenTest, WrappedAndSidewaysRows) {
    set_wrap(true);
    lines({std::string(45, 'w'), "x"});
    EXPECT_EQ(mem.rows()[0], std::string(20, 'w'));
    EXPECT_EQ(mem.rows()[2], std::string(5, 'w'));
    EXPECT_EQ(mem.rows()[3], "x");
    set_wrap(false);
    redrawscreen();
    EXPECT_EQ(mem.rows()[0], std::string(19, 'w') + "$");
    press("e");
    EXPECT_EQ(mem.rows()[0], std::string(20, 'w'));
    EXPECT_EQ(mem.caret_col, 19);
    EXPECT_EQ(mem.rows()[1], "");  // "x" is off to the left
}

// The rows of a wrapped line, kept through edits of its bytes and found
// further only when asked for, are the rows found by reading the line again
// from its start.
TEST_F(MemoryScreenTest, RowsFollowTheEditsOfALine) {
    set_wrap(true);
    std::string line;
    for (int i = 0; i < 150; ++i) line += i % 3 == 0 ? "a" : "\xB0\xA1";
    lines({line});
    const std::string pieces[] = {"x", "\xA4\xA2", "\xA4", "yz", "\xB0\xA1\xB0\xA1q"};
    uint32_t r = 12345;
    for (int step = 0; step < 300; ++step) {
        r = r * 1103515245u + 12345u;
        const int32_t len = line_len(0);
        const int32_t at = static_cast<int32_t>((r >> 8) % static_cast<uint32_t>(len + 1));
        if ((r >> 4) % 3 == 0 && len > 0)
            delete_range(0, at, 1 + static_cast<int32_t>((r >> 20) % 5));
        else
            insert_bytes(0, at, pieces[(r >> 16) % 5]);
        // Mostly the view asks only for the rows up to the edit, as it
        // does while typing; now and then for all of them.
        LineRows(0).of(at);
        if (step % 7 != 6) continue;
        std::vector<int32_t> kept = line_rows(0);
        display_reset();
        set_wrap(true);
        ASSERT_EQ(kept, line_rows(0)) << "step " << step;
    }
}

// With wrap off each row shows its line from the first character that
// starts at or after the columns scrolled off (the view keeps where the last
// cut of each line started), as a walk over the line from its start finds
// it: after edits before, at and after that start, on the caret's line and
// the one below, in lines of kanji with one-byte characters and broken
// bytes among them.
TEST_F(MemoryScreenTest, SidewaysRowsStartWhereTheirCharactersStart) {
    set_wrap(false);
    auto starts_of = [](const std::string& t) {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < static_cast<int32_t>(t.size());) {
            v.push_back(i);
            i += (static_cast<unsigned char>(t[static_cast<size_t>(i)]) & 0x80) != 0 &&
                         static_cast<size_t>(i) + 1 < t.size()
                     ? 2
                     : 1;
        }
        return v;
    };
    // The row a line shows from column left, as the view should draw it.
    auto row_of_line = [&](const std::string& t, int32_t left, int cols) {
        const std::vector<int32_t> st = starts_of(t);
        const int32_t len = static_cast<int32_t>(t.size());
        int32_t s = len;
        for (int32_t k : st)
            if (k >= left) {
                s = k;
                break;
            }
        if (left >= len) return std::string();
        const int lead = static_cast<int>(s - left);
        int room = cols - lead;
        const bool more = len - s > room;
        if (more) room = cols - 1 - lead;
        int32_t e = s;
        for (int used = 0; e < len;) {
            const int w =
                (static_cast<unsigned char>(t[static_cast<size_t>(e)]) & 0x80) != 0 && e + 1 < len
                    ? 2
                    : 1;
            if (used + w > room) break;
            used += w;
            e += w;
        }
        std::string row = std::string(static_cast<size_t>(lead), ' ') +
                          t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
        if (more) row = row + std::string(static_cast<size_t>(cols - 1) - row.size(), ' ') + "$";
        return row;
    };
    std::string kanji;
    for (int i = 0; i < 300; ++i) kanji += "\xB4\xC1";
    lines({kanji, kanji.substr(1)});
    const std::string pieces[] = {"\xA4\xA2", "\xA4\xA2\xA4\xA4", "a", "\xB4", " q"};
    uint32_t r = 777;
    for (int step = 0; step < 400; ++step) {
        r = r * 1103515245u + 12345u;
        const int32_t line = (r >> 24) % 5 == 0 ? 1 : 0;
        const std::vector<int32_t> st = starts_of(std::string(line_view(line)));
        const int32_t at = st.empty() ? 0 : st[(r >> 8) % st.size()];
        switch ((r >> 4) % 4) {
            case 0:
                insert_bytes(line, at, pieces[(r >> 16) % 5]);
                break;
            case 1:
                delete_range(line, at, 1 + static_cast<int32_t>((r >> 20) % 3));
                break;
            default:
                break;  // the caret moves
        }
        const std::vector<int32_t> now = starts_of(std::string(line_view(0)));
        set_cur_line(0);
        set_cursor_col(now.empty() ? 0 : now[(r >> 12) % now.size()]);
        view_draw();
        const int32_t left = pos.cursor_col - mem.caret_col;
        for (int32_t l = 0; l < 2; ++l)
            ASSERT_EQ(mem.rows()[static_cast<size_t>(l)],
                      row_of_line(std::string(line_view(l)), left, 20))
                << "step " << step << ", line " << l << ", left " << left;
        // Left goes to the character before, found from the row's start.
        const auto k = std::find(now.begin(), now.end(), pos.cursor_col);
        if (k != now.begin() && k != now.end()) {
            ASSERT_EQ(char_before(0, pos.cursor_col), *(k - 1)) << "step " << step;
        }
    }
    // The same from the rows of the wrapped line.
    set_wrap(true);
    redrawscreen();
    const std::vector<int32_t> now = starts_of(std::string(line_view(0)));
    for (size_t k = 1; k < now.size(); k += 7) ASSERT_EQ(char_before(0, now[k]), now[k - 1]);
}

}  // namespace
