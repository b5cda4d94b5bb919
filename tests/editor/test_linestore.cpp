// The line store: stepping over two-byte characters, insertion, the line
// length limit and allocation failures.
#include "editor_fixture.h"

namespace {

TEST(LineStoreStepping, LastCharIndexAndWidths) {
    struct Case {
        const char* text;
        int last;
    } cases[] = {
        {"", -1},
        {"ab", 1},
        {"a\xA4\xA2", 1},
        {"\xA4\xA2\xA4\xA4", 2},
        // A lone high byte at the end is a character of its own.
        {"a\xA4", 1},
        {"\xA4\xA2\xA4", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(last_char_index(c.text), c.last) << c.text;

    EXPECT_EQ(forward_width("\xA4\xA2", 0), 2);
    EXPECT_EQ(forward_width("a\xA4", 1), 1);  // never steps over the NUL
    EXPECT_EQ(backward_width("a\xA4\xA2", 3), 2);
    EXPECT_EQ(backward_width("a\xA4\xA2", 1), 1);
    EXPECT_EQ(backward_width("\xA4", 1), 1);  // never steps before the line
}

class LineStoreTest : public EditorTest {
  protected:
    // A text of one line holding text, the cursor at col.
    void one_line(const std::string& text, int col) {
        start();
        Line* rec = new_line_record(static_cast<int>(text.size()));
        ASSERT_NE(rec, nullptr);
        std::memcpy(rec->text, text.c_str(), text.size() + 1);
        link_after(list_head, rec);
        line_count = 1;
        cur_line = top_line = rec;
        cursor_col = static_cast<int16_t>(col);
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
        EXPECT_STREQ(cur_line->text, c.after) << c.before << " + " << c.bytes;
        EXPECT_EQ(cursor_col, c.col_after);
        EXPECT_GE(cur_line->capacity, static_cast<int>(std::strlen(c.after)) + 1);
        closegraph();
    }
}

TEST_F(LineStoreTest, LineOf511BytesIsTheLimit) {
    one_line(std::string(505, 'x'), 505);
    insert_text("123456", 0);
    EXPECT_EQ(std::strlen(cur_line->text), 511u);
    EXPECT_EQ(cur_line->capacity, 512);

    // One byte more is refused with "Line too long", which waits for a key.
    cur_line->text[505] = '\0';
    cursor_col = 505;
    keys("<Shot:msg.png>k");
    insert_text("1234567", 0);
    EXPECT_EQ(std::string(cur_line->text), std::string(505, 'x'));
    EXPECT_EQ(cursor_col, 505);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("msg.png")));
    EXPECT_TRUE(s.text_at(0, prompt_y, "Line too long"));
    EXPECT_TRUE(blank(0, prompt_y, 639, prompt_y + 16));  // cleared after the key
}

TEST_F(LineStoreTest, AMessageTakesAnExtendedKeyWhole) {
    // "Line too long" dismissed with F10: its scan code 68 is the code of D
    // (clear to end of line) and must not run as the next command.
    const std::string full(511, 'x');
    one_line(full, 0);
    press("s<F10>#");
    EXPECT_EQ(std::string(cur_line->text), full);
}

TEST_F(LineStoreTest, BufferGrowsByTenBytes) {
    one_line("abc", 3);
    ASSERT_EQ(cur_line->capacity, 4);
    insert_text("de", 0);
    EXPECT_EQ(cur_line->capacity, 6 + 10);
    EXPECT_STREQ(cur_line->text, "abcde");
}

TEST_F(LineStoreTest, FailedAllocationsChangeNothing) {
    one_line("abc", 3);
    store_fail_after(0);
    keys("<Shot:alloc.png>kk");
    insert_text("de", 0);
    EXPECT_STREQ(cur_line->text, "abc");
    EXPECT_EQ(cursor_col, 3);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("alloc.png")));
    EXPECT_TRUE(s.text_at(0, prompt_y, "alloc() is unable to find memory!"));

    keys("k");
    EXPECT_EQ(new_line_record(10), nullptr);
    store_fail_after(-1);
}

TEST_F(LineStoreTest, CreateStoreLinksTheSentinels) {
    start();
    EXPECT_EQ(list_head->next, list_tail);
    EXPECT_EQ(list_tail->prev, list_head);
    EXPECT_EQ(list_tail->next, nullptr);
    EXPECT_EQ(line_count, 0);
    EXPECT_EQ(cur_line, list_tail);
    EXPECT_EQ(top_line, list_tail);
    EXPECT_TRUE(text_empty());
}

TEST(CopyBounded, CutsAtTheBuffer) {
    char buf[5];
    EXPECT_EQ(copy_bounded(buf, sizeof buf, "abcdefgh"), 4u);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(copy_bounded_n(buf, sizeof buf, "abcdefgh", 2), 2u);
    EXPECT_STREQ(buf, "ab");
}

}  // namespace
