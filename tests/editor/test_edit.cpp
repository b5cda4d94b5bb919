// Editing commands: their effect on the text, the cursor, the top line and
// the yank buffer, and (through the kobri binary) on the written file.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "fixtures/edit_session.h"
#include "notice.h"

namespace {

class Edit : public EditSession {};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// One command on a small text.  Fields set to -1 are not checked.
struct EditCase {
    const char* name;
    std::vector<std::string> lines;
    int cur, row, col, insert;
    std::function<void()> run;
    std::vector<std::string> want;
    int want_cur, want_row, want_col, want_top;
    const char* want_yank;  // nullptr: not checked
    int want_modified;
    int want_insert;
};

TEST_F(Edit, Commands) {
    std::vector<EditCase> cases = {
        // o in the middle of the screen: a new empty line below, insert mode on it.
        {"o middle",
         {"a", "b", "c", "d"},
         1,
         1,
         0,
         0,
         open_line_command,
         {"a", "b", "", "c", "d"},
         2,
         2,
         0,
         0,
         nullptr,
         1,
         1},
        // o on the last line.
        {"o last",
         {"a", "b"},
         1,
         1,
         0,
         0,
         open_line_command,
         {"a", "b", ""},
         2,
         2,
         0,
         0,
         nullptr,
         1,
         1},
        // o in an empty text: the first line, current and on top.
        {"o empty", {}, -1, 0, 0, 0, open_line_command, {""}, 0, 0, 0, 0, nullptr, 1, 1},
        // F5 in insert mode splits the line at the cursor.
        {"split",
         {"abcdef", "z"},
         0,
         0,
         3,
         1,
         [] { open_line(); },
         {"abc", "def", "z"},
         1,
         1,
         0,
         0,
         nullptr,
         1,
         1},
        {"split end",
         {"abc"},
         0,
         0,
         3,
         1,
         [] { open_line(); },
         {"abc", ""},
         1,
         1,
         0,
         0,
         nullptr,
         1,
         1},
        {"split kana",
         {"\xA4\xA2\xA4\xA4"},
         0,
         0,
         2,
         1,
         [] { open_line(); },
         {"\xA4\xA2", "\xA4\xA4"},
         1,
         1,
         0,
         0,
         nullptr,
         1,
         1},
        // In cursor mode a new line is never a split.
        {"open cursor mode",
         {"abcdef"},
         0,
         0,
         3,
         0,
         [] { open_line(); },
         {"abcdef", ""},
         1,
         1,
         0,
         0,
         nullptr,
         1,
         0},

        // d on the only line leaves an empty text with list_head current and on top.
        {"d only", {"x"}, 0, 0, 0, 0, delete_line_command, {}, -1, 0, 0, -1, "x", 1, 0},
        // d on the last line of a longer text: the line above, one row higher.
        {"d last",
         {"a", "b", "c"},
         2,
         2,
         1,
         0,
         delete_line_command,
         {"a", "b"},
         1,
         1,
         0,
         0,
         "c",
         1,
         0},
        // d on the top row: the following line becomes the top line.
        {"d top",
         {"a", "b", "c", "d"},
         1,
         0,
         0,
         0,
         delete_line_command,
         {"a", "c", "d"},
         1,
         0,
         0,
         1,
         "b",
         1,
         0},
        // d on the top row that is also the last line: the line above becomes the top line.
        {"d top last",
         {"a", "b", "c"},
         2,
         0,
         0,
         0,
         delete_line_command,
         {"a", "b"},
         1,
         0,
         0,
         1,
         "c",
         1,
         0},
        {"d middle",
         {"a", "b", "c"},
         1,
         1,
         0,
         0,
         delete_line_command,
         {"a", "c"},
         1,
         1,
         0,
         0,
         "b",
         1,
         0},
        {"d empty text", {}, -1, 0, 0, 0, delete_line_command, {}, 0, 0, 0, 0, "", 0, 0},

        // j appends the next line; the yank buffer then holds the joined line.
        {"j", {"ab", "cd", "ef"}, 0, 0, 1, 0, join_lines, {"abcd", "ef"}, 0, 0, 0, 0, "cd", 1, 0},
        // j of the last two lines keeps the cursor row.
        {"j last two", {"a", "b", "c"}, 1, 1, 0, 0, join_lines, {"a", "bc"}, 1, 1, 0, 0, "c", 1, 0},
        {"j on last", {"a", "b"}, 1, 1, 0, 0, join_lines, {"a", "b"}, 1, 1, 0, 0, "", 0, 0},
        {"j reaching 511",
         {repeat('a', 300), repeat('b', 211)},
         0,
         0,
         0,
         0,
         join_lines,
         {repeat('a', 300) + repeat('b', 211)},
         0,
         0,
         0,
         0,
         nullptr,
         1,
         0},

        {"y", {"ab", "cd"}, 1, 1, 1, 0, yank_line, {"ab", "cd"}, 1, 1, 1, 0, "cd", 0, 0},
        {"p empty yank", {"ab"}, 0, 0, 0, 0, put_line_command, {"ab"}, 0, 0, 0, 0, "", 0, 0},

        // D at 0 empties the line; in the middle the cursor lands on the new last character.
        {"D at 0", {"abc"}, 0, 0, 0, 0, clear_to_eol, {""}, 0, 0, 0, 0, nullptr, 1, 0},
        {"D middle", {"abcdef"}, 0, 0, 3, 0, clear_to_eol, {"abc"}, 0, 0, 2, 0, nullptr, 1, 0},
        {"D after kana",
         {"\xA4\xA2\xA4\xA4"},
         0,
         0,
         2,
         0,
         clear_to_eol,
         {"\xA4\xA2"},
         0,
         0,
         0,
         0,
         nullptr,
         1,
         0},

        // x removes one character; on the last one the cursor steps back onto the new last.
        {"x last", {"ab"}, 0, 0, 1, 0, delete_char, {"a"}, 0, 0, 0, 0, nullptr, 1, 0},
        {"x first", {"ab"}, 0, 0, 0, 0, delete_char, {"b"}, 0, 0, 0, 0, nullptr, 1, 0},
        {"x kana",
         {"a\xA4\xA2"
          "b"},
         0,
         0,
         1,
         0,
         delete_char,
         {"ab"},
         0,
         0,
         1,
         0,
         nullptr,
         1,
         0},
        {"x last kana",
         {"\xA4\xA2\xA4\xA4"},
         0,
         0,
         2,
         0,
         delete_char,
         {"\xA4\xA2"},
         0,
         0,
         0,
         0,
         nullptr,
         1,
         0},
        {"x only char", {"a"}, 0, 0, 0, 0, delete_char, {""}, 0, 0, 0, 0, nullptr, 1, 0},
        {"x empty line", {""}, 0, 0, 0, 0, delete_char, {""}, 0, 0, 0, 0, nullptr, 0, 0},
        // A lone high byte at the end of a broken line goes alone.
        {"x broken", {"ab\xA4"}, 0, 0, 2, 0, delete_char, {"ab"}, 0, 0, 1, 0, nullptr, 1, 0},
        {"x broken only", {"\xA4"}, 0, 0, 0, 0, delete_char, {""}, 0, 0, 0, 0, nullptr, 1, 0},

        // s adds a blank before the character under the cursor, which stays on it.
        {"s", {"ab"}, 0, 0, 0, 0, add_space, {" ab"}, 0, 0, 0, 0, nullptr, 1, 0},
        {"s middle", {"ab"}, 0, 0, 1, 0, add_space, {"a b"}, 0, 0, 1, 0, nullptr, 1, 0},
        {"s empty", {""}, 0, 0, 0, 0, add_space, {""}, 0, 0, 0, 0, nullptr, 0, 0},
        {"s reaching 511",
         {repeat('a', 510)},
         0,
         0,
         0,
         0,
         add_space,
         {" " + repeat('a', 510)},
         0,
         0,
         0,
         0,
         nullptr,
         1,
         0},
    };
    for (EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        linestore_reset();
        edit_reset();
        create_store();
        set_lines(c.lines);
        if (c.cur >= 0) go(c.cur, c.row, c.col);
        set_insert_mode(c.insert);
        c.run();
        draw_requests();  // the view places the top line and the row
        EXPECT_EQ(text(), c.want);
        expect_links();
        EXPECT_EQ(index_of(pos.cur_line), c.want_cur);
        EXPECT_EQ(pos.cursor_row, c.want_row);
        EXPECT_EQ(pos.cursor_col, c.want_col);
        EXPECT_EQ(index_of(pos.top_line), c.want_top);
        if (c.want_yank != nullptr) {
            EXPECT_EQ(yank.yank_buf, c.want_yank);
        }
        // Modified exactly when the text changed.
        EXPECT_EQ(text_modified(), c.want_modified);
        EXPECT_EQ(modes.insert_mode, c.want_insert);
    }
}

// No length limit: j and s make lines far past 511 bytes.  A command whose
// memory runs out shows the memory messages and leaves the lines and the
// yank buffer as they were.
TEST_F(Edit, LongLinesAndNoMemory) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        void (*run)();
        bool fail;
        std::vector<std::string> want;
    } cases[] = {
        {"j 300+250",
         {repeat('a', 300), repeat('b', 250)},
         join_lines,
         false,
         {repeat('a', 300) + repeat('b', 250)}},
        {"j 511+1", {repeat('a', 511), "b"}, join_lines, false, {repeat('a', 511) + "b"}},
        {"s on 511", {repeat('a', 511)}, add_space, false, {" " + repeat('a', 511)}},
        {"j without memory",
         {repeat('a', 3000), repeat('b', 2500)},
         join_lines,
         true,
         {repeat('a', 3000), repeat('b', 2500)}},
        {"s without memory", {repeat('a', 4000)}, add_space, true, {repeat('a', 4000)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        linestore_reset();
        edit_reset();
        create_store();
        set_lines(c.lines);
        keys("kk!");
        if (c.fail) store_fail_after(0);
        c.run();
        store_fail_after(-1);
        EXPECT_EQ(text(), c.want);
        EXPECT_EQ(text_modified(), c.fail ? 0 : 1);
        // j yanks the joined line; one refused keeps the buffer as it was.
        EXPECT_EQ(yank.yank_buf, c.run == join_lines && !c.fail ? c.lines[1] : "");
        // A refusal's message stays until the next key, which it does not take.
        notice_after_key();
        EXPECT_EQ(row_lit(layout.prompt_y / row_pitch) > 0, c.fail);
        EXPECT_EQ(getkey(), 'k');
    }
}

// The store never holds more than 9999 lines that the editor opened: o, p and
// a split do nothing further once a loaded file has 9999 lines.
TEST_F(Edit, OpenRefusedAt9999Lines) {
    char path[] = "/tmp/edit9999XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* fp = fdopen(fd, "w+b");
    for (int i = 0; i < kMaxNewLines; ++i) std::fprintf(fp, "line %d\n", i);
    std::rewind(fp);
    load_text(fp, 1);
    std::fclose(fp);
    std::remove(path);
    ASSERT_EQ(store_lines(), kMaxNewLines);
    go(5, 5, 2);
    int32_t before = pos.cur_line;

    open_line_command();
    EXPECT_EQ(store_lines(), kMaxNewLines);
    EXPECT_EQ(pos.cur_line, before);
    EXPECT_EQ(modes.insert_mode, 0);
    EXPECT_EQ(modes.cmd_row, 5);

    yank_line();
    put_line_command();
    EXPECT_EQ(store_lines(), kMaxNewLines);
    EXPECT_EQ(pos.cur_line, before);

    set_insert_mode(1);
    EXPECT_EQ(open_line(), 0);
    EXPECT_STREQ(line_text(pos.cur_line), "line 5");
    expect_links();

    // One line fewer and o works again.
    set_insert_mode(0);
    delete_line_command();
    open_line_command();
    EXPECT_EQ(store_lines(), kMaxNewLines);
    EXPECT_EQ(modes.insert_mode, 1);
}

// o and p on the bottom row scroll the text up by one line.
TEST_F(Edit, BottomRowScrolls) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("l" + std::to_string(i));
    set_lines(lines);

    go(14, layout.last_row);
    open_line_command();
    draw_requests();
    EXPECT_EQ(index_of(pos.cur_line), 15);
    EXPECT_EQ(index_of(pos.top_line), 1);
    EXPECT_EQ(modes.cmd_row, layout.last_row);
    EXPECT_EQ(pos.cursor_row, layout.last_row);
    EXPECT_EQ(modes.insert_mode, 1);
    // The new empty line is drawn on the bottom row, the old one above it.
    EXPECT_EQ(row_lit(layout.last_row), 0);
    EXPECT_GT(row_lit(layout.last_row - 1), 0);

    set_insert_mode(0);
    linestore_reset();
    create_store();
    set_lines(lines);
    go(14, layout.last_row);
    yank_line();
    put_line_command();
    draw_requests();
    EXPECT_EQ(index_of(pos.cur_line), 15);
    EXPECT_STREQ(line_text(pos.cur_line), "l14");
    EXPECT_EQ(index_of(pos.top_line), 1);
    EXPECT_EQ(modes.cmd_row, layout.last_row);
    EXPECT_EQ(pos.cursor_row, layout.last_row);
    EXPECT_GT(row_lit(layout.last_row), 0);

    // Above the bottom row p only redraws the new line.
    go(3, 3);
    put_line_command();
    draw_requests();
    EXPECT_EQ(index_of(pos.cur_line), 4);
    EXPECT_EQ(modes.cmd_row, 4);
    EXPECT_EQ(index_of(pos.top_line), 0);
}

// j followed by p inserts a second copy of the joined line; d then p moves a line.
TEST_F(Edit, YankBufferRoundTrips) {
    set_lines({"ab", "cd", "ef"});
    join_lines();
    put_line_command();
    EXPECT_EQ(text(), (std::vector<std::string>{"abcd", "cd", "ef"}));
    put_line_command();
    EXPECT_EQ(text(), (std::vector<std::string>{"abcd", "cd", "cd", "ef"}));
    go(0);
    delete_line_command();
    go(2, 2);
    put_line_command();
    EXPECT_EQ(text(), (std::vector<std::string>{"cd", "cd", "ef", "abcd"}));

    std::string longest = repeat('x', 100000);
    linestore_reset();
    create_store();
    set_lines({longest});
    yank_line();
    put_line_command();
    EXPECT_EQ(text(), (std::vector<std::string>{longest, longest}));
}

// d on the only line leaves an empty text; p puts the line back, also after
// a y in the empty text, which has no line to yank.
TEST_F(Edit, DeleteOnlyLineAndPutBack) {
    set_lines({"only"});
    delete_line_command();
    draw_requests();
    EXPECT_TRUE(text_empty());
    EXPECT_EQ(pos.cur_line, kHeadLine);
    EXPECT_EQ(pos.top_line, kHeadLine);
    yank_line();
    EXPECT_EQ(yank.yank_buf, "only");
    put_line_command();
    EXPECT_EQ(text(), (std::vector<std::string>{"only"}));
    EXPECT_EQ(pos.cur_line, first_line());
    EXPECT_EQ(pos.top_line, first_line());
    EXPECT_EQ(pos.cursor_row, 0);
    expect_links();
}

class EditBinary : public KobriBinary {};

// o on a line longer than the old 199-byte piece opens a line after the
// whole line: the file keeps the line and gets the typed one after it.
TEST_F(EditBinary, OpenAfterALongLineKeepsItWhole) {
    const std::string line = std::string(199, 'a') + "b";
    ASSERT_EQ(run(line + "\n", "oka<Enter><Esc><Alt-w><F9>"), 0);
    EXPECT_EQ(written(), line + "\n\xA4\xAB\n");
}

TEST_F(EditBinary, LineCommandsReachTheFile) {
    // a at column 2, F5 splits there; d moves the second half below line2; j joins.
    ASSERT_EQ(run("abcdef\nline2\n", "<Right><Right>a<F5><Esc>dp<Home>j<Alt-z>"), 0);
    EXPECT_EQ(written(), "abline2\ncdef\n");
    // o and typed romaji, x, D and s.
    ASSERT_EQ(run("xyz\nabc\n", "oka<Enter><Esc><Down><Right>x<Right>Ds<Alt-z>"), 0);
    EXPECT_EQ(written(), "xyz\n\xA4\xAB\n a\n");
}

TEST_F(EditBinary, OpenDoesNothingAt9999Lines) {
    std::string content;
    for (int i = 0; i < kMaxNewLines; ++i) content += "line " + std::to_string(i) + "\n";
    // With o refused, k does nothing and a starts insert with an empty input.
    ASSERT_EQ(run(content, "oka<Enter><Esc><Alt-z>"), 0);
    EXPECT_EQ(written(), content);
}

}  // namespace
