// Insertion at the cursor: the line length limit, its message and allocation failures.
#include "bounded.h"
#include "editor_fixture.h"
#include "notice.h"

namespace {

class LineStoreTest : public EditorTest {
  protected:
    // A text of one line holding text, the cursor at col.
    void one_line(const std::string& text, int col) {
        start();
        ASSERT_EQ(insert_line(0, text), EditStatus::Done);
        set_cur_and_top(0);
        set_cursor_col(col);
    }
};

TEST_F(LineStoreTest, InsertText) {
    struct Case {
        const char* before;
        int col;
        const char* bytes;
        int two_byte;
        const char* after;
        int col_after;
    } cases[] = {
        {"", 0, "ab", 0, "ab", 2},
        {"abcd", 2, "XY", 0, "abXYcd", 4},
        {"abcd", 4, "XY", 0, "abcdXY", 6},
        {"", 0, "\x24\x22", 1, "\xA4\xA2", 2},
        {"ab", 1, "\x30\x21", 1,
         "a\xB0\xA1"
         "b",
         3},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        one_line(c.before, c.col);
        insert_text(c.bytes, c.two_byte);
        EXPECT_STREQ(line_text(pos.cur_line), c.after) << c.before << " + " << c.bytes;
        EXPECT_EQ(pos.cursor_col, c.col_after);
        closegraph();
    }
}

TEST_F(LineStoreTest, LinesHaveNoLengthLimit) {
    // Past the 511 bytes a line once stopped at, and at a column past 32767.
    one_line(std::string(505, 'x'), 505);
    insert_text("1234567", 0);
    EXPECT_EQ(std::string(line_text(pos.cur_line)), std::string(505, 'x') + "1234567");
    EXPECT_EQ(pos.cursor_col, 512);
    one_line(std::string(40000, 'y'), 40000);
    insert_text("$\"", 1);
    EXPECT_EQ(std::string(line_text(pos.cur_line)), std::string(40000, 'y') + "\xA4\xA2");
    EXPECT_EQ(pos.cursor_col, 40002);
}

TEST_F(LineStoreTest, TheKeyAfterAMessageDoesWhatItAlwaysDoes) {
    // s without memory, then Left: the message goes and the cursor moves.
    const std::string full(4000, 'x');
    one_line(full, 5);
    store_fail_after(0);
    press("s<Left>#");
    store_fail_after(-1);
    EXPECT_EQ(std::string(line_text(pos.cur_line)), full);
    EXPECT_EQ(pos.cursor_col, 4);
    EXPECT_TRUE(blank(0, layout.prompt_y, 639, layout.prompt_y + 16));
}

TEST_F(LineStoreTest, FailedAllocationsChangeNothing) {
    one_line("abc", 3);
    store_fail_after(0);
    insert_text("de", 0);
    EXPECT_STREQ(line_text(pos.cur_line), "abc");
    EXPECT_EQ(pos.cursor_col, 3);
    notice_after_key();
    EXPECT_TRUE(text_at(0, layout.prompt_y, "alloc() is unable to find memory!"));

    store_fail_after(-1);
}

TEST_F(LineStoreTest, AStartedEmptyTextStandsAtItsEnd) {
    start();
    EXPECT_EQ(store_lines(), 0);
    EXPECT_EQ(pos.cur_line, end_line());
    EXPECT_EQ(pos.top_line, end_line());
    EXPECT_TRUE(text_empty());
}

}  // namespace
