// Goto and the searches: the line chosen, the cursor column, the kept match
// position for n and N, the pieces of the search text and its limit.
#include "bounded.h"
#include "fixtures/edit_session.h"

namespace {

class Search : public EditSession {};

TEST_F(Search, Goto) {
    struct Case {
        const char* keys;
        int want;
    } cases[] = {
        {"0<Enter>", 0},
        {"1<Enter>", 1},
        {"3<Enter>", 3},
        {"4<Enter>", 4},
        {"5<Enter>", 4},
        {"99999<Enter>", 4},
        // Nine digits fill the field; further digits are refused until Enter.
        {"0000000012<Enter>", 1},
        {"0000000003<Enter>", 0},
        {"-3<Enter>", 0},
        {"<Esc>", 0},
        {"<Enter>", 0},
        {"x<Enter>", 0},
        {"2x<Enter>", 2},
        {"+2<Enter>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        linestore_reset();
        create_store();
        set_lines({"l0", "l1", "l2", "l3", "l4"});
        go(2, 2, 1);
        keys(c.keys);
        gotoline();
        EXPECT_EQ(index_of(pos.cur_line), c.want);
        EXPECT_EQ(pos.top_line, pos.cur_line);
    }
}

// Goto reaches lines past 99,999.
TEST_F(Search, GotoFarLines) {
    LineBatch batch;
    for (int i = 0; i < 150000; ++i) {
        std::string l = "l" + std::to_string(i);
        ASSERT_TRUE(batch.add(l.data(), l.size()));
    }
    ASSERT_EQ(insert_batch(0, batch), EditStatus::Done);
    keys("123456<Enter>");
    gotoline();
    EXPECT_STREQ(line_text(pos.cur_line), "l123456");
}

// A text without lines: goto and the searches change nothing.
TEST_F(Search, EmptyText) {
    set_lines({});
    keys("3<Enter>");
    gotoline();
    EXPECT_EQ(pos.cur_line, end_line());
    EXPECT_EQ(pos.top_line, end_line());
    EXPECT_EQ(findnext(kSearchForward), 0);
    EXPECT_EQ(findnext(kSearchBackward), 0);
}

// A sequence of searches from one position; each step gives the line and
// column of the match (or -1 for none).
TEST_F(Search, FindNext) {
    const std::vector<std::string> lines = {"abc abc", "xyz", "Abc", "end abc"};
    struct Step {
        int dir;
        int move_to;  // line to move the cursor to first, -1: stay
        int want_line, want_col;
    };
    struct Case {
        const char* name;
        const char* text;
        int start_line;
        std::vector<Step> steps;
    } cases[] = {
        {"forward then n on the same line",
         "abc",
         0,
         {{'/', -1, 0, 0}, {'/', -1, 0, 4}, {'/', -1, 3, 4}, {'/', -1, -1, -1}}},
        // Backward looks at the current line right of the last match, then at
        // each earlier line from its start, taking the first occurrence.
        {"backward",
         "abc",
         3,
         {{'?', -1, 3, 4}, {'?', -1, 0, 0}, {'?', -1, 0, 4}, {'?', -1, -1, -1}}},
        {"case matters", "Abc", 0, {{'/', -1, 2, 0}, {'/', -1, -1, -1}}},
        {"only on the last line, from it", "end", 3, {{'/', -1, 3, 0}, {'/', -1, -1, -1}}},
        // After moving to another line n starts at that line's beginning.
        {"after moving", "abc", 0, {{'/', -1, 0, 0}, {'/', 3, 3, 4}, {'/', 0, 0, 0}}},
        // The empty text matches at the start offset of the current line.
        {"empty", "", 1, {{'/', -1, 1, 0}, {'/', -1, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linestore_reset();
        create_store();
        set_lines(lines);
        search_reset();
        append_search_piece(c.text);
        go(c.start_line, 0, 0);
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            if (s.move_to >= 0) go(s.move_to, 0, 0);
            int32_t before = pos.cur_line;
            int16_t col = pos.cursor_col;
            int found = findnext(s.dir);
            if (s.want_line < 0) {
                EXPECT_EQ(found, 0);
                EXPECT_EQ(pos.cur_line, before);
                EXPECT_EQ(pos.cursor_col, col);
            } else {
                EXPECT_EQ(found, 1);
                EXPECT_EQ(index_of(pos.cur_line), s.want_line);
                EXPECT_EQ(pos.top_line, pos.cur_line);
                EXPECT_EQ(pos.cursor_col, s.want_col);
                EXPECT_EQ(search.match_end, s.want_col + static_cast<int>(std::strlen(c.text)));
            }
        }
    }
}

// A match on a deleted line is forgotten: n on a new line in its place
// searches that line from its start.
TEST_F(Search, DeletedMatchLineForgotten) {
    set_lines({"abc abc", "x"});
    append_search_piece("abc");
    ASSERT_EQ(findnext(kSearchForward), 1);
    ASSERT_EQ(findnext(kSearchForward), 1);
    EXPECT_EQ(search.match_line, first_line());
    delete_line();
    EXPECT_EQ(search.match_line, -1);
}

// The search text is built from answers converted in the current input mode;
// ESC starts the search.
TEST_F(Search, SearchInput) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int dir;
        const char* keys;
        const char* want_text;
        int want_found, want_line, want_col;
    } cases[] = {
        {"hiragana",
         {"xx", "\xA5\xAB\xA5\xCA", "a\xA4\xAB\xA4\xCA"},
         '/',
         "kana<Enter><Esc>",
         "\xA4\xAB\xA4\xCA",
         1,
         2,
         1},
        {"katakana marker",
         {"xx", "\xA4\xAB\xA4\xCA", "\xA5\xAB\xA5\xCA"},
         '/',
         "|kana<Enter><Esc>",
         "\xA5\xAB\xA5\xCA",
         1,
         2,
         0},
        // Pieces: ascii after F12, then kana after F11.
        {"pieces",
         {"ab\xA4\xAB", "zz"},
         '/',
         "<F12>ab<Enter><F11>ka<Enter><Esc>",
         "ab\xA4\xAB",
         1,
         0,
         0},
        // A blank ends a hiragana answer; a rejected answer adds nothing.
        {"rejected piece", {"q", "\xA4\xAB"}, '/', "kk<Enter>ka<Enter><Esc>", "\xA4\xAB", 1, 1, 0},
        {"jascii", {"\xA3\xC1", "x"}, '?', "<F3><F3><F3>A<Enter><Esc>", "\xA3\xC1", 1, 0, 0},
        {"not found", {"abc"}, '/', "<F12>zz<Enter><Esc>", "zz", 0, 0, 0},
        {"at once ESC", {"abc", "d"}, '/', "<Esc>", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linestore_reset();
        create_store();
        set_lines(c.lines);
        romaji_reset();
        search_reset();
        keys(c.keys);
        EXPECT_EQ(searchinput(c.dir), c.want_found);
        EXPECT_STREQ(search.search_text, c.want_text);
        EXPECT_EQ(index_of(pos.cur_line), c.want_line);
        EXPECT_EQ(pos.cursor_col, c.want_col);
    }
}

// The search text stays within 79 bytes: a piece that would pass the limit
// is refused with a message, and the text is kept.
TEST_F(Search, SearchTextLimit) {
    set_lines({std::string(79, 'a')});
    std::string answer(40, 'a');
    // 40 + 39 bytes fit exactly; a further piece of 1 does not.
    keys("<F12>" + answer + "<Enter>" + std::string(39, 'a') + "<Enter>a<Enter>!<Esc>");
    EXPECT_EQ(searchinput(kSearchForward), 1);
    EXPECT_EQ(std::string(search.search_text), std::string(79, 'a'));

    search_reset();
    EXPECT_EQ(append_search_piece(std::string(79, 'b').c_str()), 1);
    EXPECT_EQ(append_search_piece("c"), 0);
    EXPECT_EQ(std::string(search.search_text), std::string(79, 'b'));
    search_reset();
    EXPECT_EQ(append_search_piece(std::string(80, 'b').c_str()), 0);
    EXPECT_STREQ(search.search_text, "");
}

}  // namespace

namespace {

class SearchBinary : public KobriBinary {};

// A piece ended by F2 is a word chosen from the dictionary: 山 is the first
// candidate of やま, and the search finds it on the second line, where x
// deletes it.
TEST_F(SearchBinary, PieceFromTheDictionary) {
    ASSERT_EQ(run("xx\n\xBB\xB3\n", "/yama<F2><Right><Enter><Esc>x<Alt-z>"), 0);
    EXPECT_EQ(written(), "xx\n\n");
    // Chosen nothing (q): the piece is the reading, not found here; the
    // cursor stays and x deletes the first x.
    ASSERT_EQ(run("xx\n\xBB\xB3\n", "/yama<F2>q<Esc> x<Alt-z>"), 0);
    EXPECT_EQ(written(), "x\n\xBB\xB3\n");
}

}  // namespace
