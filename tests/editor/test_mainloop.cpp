// The main loop and cursor mode: movements, insert mode, the commands of the
// table that the main loop owns, what they show and what they write.
#include "bounded.h"
#include "editor_fixture.h"

namespace {

// Plays key scripts through the editor in process and checks the cursor state, the stored lines,
// the drawn screen and the files written. A test writes doc.txt before start opens it, then either
// presses keys and inspects the globals between steps, or queues a whole script and runs the loop
// until the editor leaves. What was on screen in the middle of such a script is read back from the
// pictures its Shot entries save. The globals outlive a session, so a test that runs several
// resets them in between.
class MainLoopTest : public EditorTest {
  protected:
    void doc(const std::string& bytes) { write_file(dir.file("doc.txt"), bytes); }

    // Returns the line handle itself, so it can be compared with a line number only while handles
    // run in file order from 0, as they do for a freshly loaded text. The end position gives -1.
    int line_index(int32_t l) const { return is_text_line(l) ? l : -1; }
};

TEST_F(MainLoopTest, CursorMovements) {
    const std::string k3 = "\xB0\xA1\xB0\xA2\xB0\xA3";
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "l" + std::to_string(i) + "\n";
    struct Case {
        std::string text;
        std::string keys;
        int line, col, row, top;
    } cases[] = {
        {"abc\n", "<Right><Right><Right><Right>#", 0, 2, 0,
         0},  // Right stops on the last character
        {"abc\n", "<Left>#", 0, 0, 0, 0},
        {"abc\nd\n", "<Up>#", 0, 0, 0, 0},         // Up on the first line
        {"abcdef\nxy\n", "e<Down>#", 1, 1, 1, 0},  // onto the shorter line's last character
        {"abcd\n" + k3 + "\n", "<Right><Right><Right><Down>#", 1, 4, 1, 0},
        {"\xA4\xA2\xA4\xA4x\n", "e<Left>#", 0, 2, 0, 0},
        // e goes to the last character; the view scrolls sideways to show it.
        {std::string(100, 'z') + "\n", "e#", 0, 99, 0, 0},
        {"abc\n", "e b#", 0, 0, 0, 0},
        {"a\nb\nc\n", "<PgDn>#", 2, 0, 0, 2},  // short text: the last line on top
        {"a\n", "<PgDn>#", 0, 0, 0, 0},
        {hundred, "<End>#", 85, 0, 0, 85},
        {hundred, "<End><PgUp>#", 71, 0, 0, 71},
        {hundred, "<PgDn><Ctrl-f>#", 28, 0, 0, 28},
        {hundred, "<PgDn><Ctrl-b>#", 0, 0, 0, 0},
        {hundred, "<PgDn><Down><Down><Home>#", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        doc(c.text);
        start({"doc.txt"});
        press(c.keys);
        EXPECT_EQ(line_index(pos.cur_line), c.line) << c.keys;
        EXPECT_EQ(pos.cursor_col, c.col) << c.keys;
        EXPECT_EQ(pos.cursor_row, c.row) << c.keys;
        EXPECT_EQ(line_index(pos.top_line), c.top) << c.keys;
        EXPECT_EQ(pos.caret_x, pos.cursor_col) << c.keys;
        closegraph();
    }
}

// With no lines, the current and the top line both rest on the end position, which is not a text
// line; no movement may take them off it.
TEST_F(MainLoopTest, MovesInAnEmptyTextKeepTheEnd) {
    start();
    press("<Up><Down><PgUp><PgDn><End>#");
    EXPECT_EQ(pos.cur_line, end_line());
    EXPECT_EQ(pos.top_line, end_line());
    press("<Home>#");
    EXPECT_EQ(pos.cur_line, end_line());
}

TEST_F(MainLoopTest, CaretsAndMarkTrail) {
    // The literal is split because b and c are hex digits and would otherwise be read as part of
    // the \xA1 escape.
    doc("a\xB0\xA1"
        "bc\nxyz\n");
    start({"doc.txt"});
    press("<Right>#");
    // Under a two-byte character: two carets, 8 pixels apart.
    EXPECT_TRUE(caret_at(8, 0));
    EXPECT_TRUE(caret_at(16, 0));
    // The caret under column 0 was erased by the move, since no word is marked yet.
    EXPECT_TRUE(blank(0, 16, 7, 19));
    // With a word marked the carets of the positions passed stay.
    set_have_token_index(1);
    press("<Alt-m><Right><Right>#");
    // One more than column 1, where the mark was set, so that 0 can stand for no mark.
    EXPECT_EQ(modes.mark_col, 2);
    EXPECT_TRUE(caret_at(8, 0));
    EXPECT_TRUE(caret_at(24, 0));
    EXPECT_TRUE(caret_at(32, 0));
    // Leaving the line drops the mark and wipes the whole trail under it.
    press("<Down>#");
    EXPECT_EQ(modes.mark_col, 0);
    EXPECT_TRUE(blank(0, 16, 639, 19));
    // Without a token index ALT-m does nothing.
    set_have_token_index(0);
    press("<Alt-m>#");
    EXPECT_EQ(modes.mark_col, 0);
}

// With the cursor on x, i and F4 insert after that character and a inserts before it. The answer y
// is needed because the text was modified.
TEST_F(MainLoopTest, InsertAndAppend) {
    struct Case {
        const char* keys;
        const char* line;
    } cases[] = {
        {"i<F12>Q<Enter><Esc><F9>y", "xQyz"},
        {"a<F12>Q<Enter><Esc><F9>y", "Qxyz"},
        {"<F4><F12>Q<Enter><Esc><F9>y", "xQyz"},
        {"aka<Enter><Esc><F9>y",
         "\xA4\xAB"
         "xyz"},
        {"i<F12>12<F5>34<Enter><Esc><F9>y", "x12"},
    };
    // The F5 case has to stay last: the check after the loop reads the lines it left in the store.
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        doc("xyz\n");
        start({"doc.txt"});
        keys(c.keys);
        EXPECT_EQ(run_until_leave(), 0) << c.keys;
        EXPECT_STREQ(line_text(first_line()), c.line) << c.keys;
        closegraph();
    }
    // F5 moved the rest of the line to a new one.
    EXPECT_EQ(lines(), (std::vector<std::string>{"x12", "34yz"}));
}

TEST_F(MainLoopTest, InsertModeScreen) {
    doc("xyz\n");
    start({"doc.txt"});
    keys("a<Shot:ins.png><F12>ab<Shot:typed.png><Enter><Esc><Shot:back.png><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("ins.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Enter:"));
    EXPECT_TRUE(s.text_at(72, 302, "INSERT MODE"));
    EXPECT_TRUE(s.text_at(180, 310, "F1 Help  F2 Lookup  F3 h/k/a  F5 NewLine  ESC Cursor Mode"));
    // Ink in any one of these pixels is enough, so the test does not fix the exact shape of the
    // mark at the insert position.
    EXPECT_TRUE(s.ink(3, 16) || s.ink(4, 16) || s.ink(3, 17));
    ASSERT_TRUE(s.load(dir.file("typed.png")));
    EXPECT_TRUE(s.text_at(64, 324, "ab"));
    EXPECT_TRUE(s.text_at(72, 311, "ascii"));
    ASSERT_TRUE(s.load(dir.file("back.png")));
    EXPECT_TRUE(s.text_at(72, 302, "CURSOR MODE"));
    EXPECT_TRUE(s.text_at(0, 0, "abxyz"));
}

// The insert position after the only character is column 2; ESC has to go back a whole character
// to 0, not one byte to 1.
TEST_F(MainLoopTest, EscAfterTheLastTwoByteCharacterStepsBack) {
    doc("\xA4\xA2\n");
    start({"doc.txt"});
    keys("i<Esc><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(pos.cursor_col, 0);
}

TEST_F(MainLoopTest, InsertIntoAnEmptyTextOpensTheFirstLine) {
    start({"new.txt"});
    keys("i<F12>hello<Enter><Esc><Alt-z>");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(read_file(dir.file("new.txt")), "hello\n");
}

TEST_F(MainLoopTest, LongLookupInputIsDropped) {
    doc("xyz\n");
    start({"doc.txt"});
    // The final y is needed even though nothing is inserted, because entering insert mode already
    // marks the text as modified.
    keys("a<F12>" + std::string(30, 'k') + "<F2><Esc><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"xyz"});
}

TEST_F(MainLoopTest, LeaveAsksWhenModified) {
    doc("xyz\n");
    start({"doc.txt"});
    // x changes the text; the question is asked until the answer is y.
    keys("x<F9><Shot:ask.png>n<F9><Shot:ask2.png>Y");
    EXPECT_EQ(run_until_leave(), 0);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("ask.png")));
    EXPECT_TRUE(s.text_at(0, 324, "File Modified. Leave anyways? "));
    ASSERT_TRUE(s.load(dir.file("ask2.png")));
    EXPECT_TRUE(s.text_at(0, 324, "File Modified. Leave anyways? "));
    EXPECT_EQ(read_file(dir.file("doc.txt")), "xyz\n");
}

TEST_F(MainLoopTest, AnExtendedKeyAtTheQuestionIsOneAnswer) {
    doc("xyz\n");
    start({"doc.txt"});
    // F10 (scan code 68, the code of D) answers no and clears nothing.
    keys("x<F9><F10><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"yz"});
}

// Modified is what the history says: insert mode entered and left without
// typing changes nothing, and an edit undone is the text of the file again.
TEST_F(MainLoopTest, ModifiedFollowsTheHistory) {
    struct Case {
        const char* keys;
        int modified;
    } cases[] = {
        {"i<Esc>", 0}, {"x", 1},        {"xu", 0},        {"xu<Ctrl-r>", 1}, {"dpu", 1},
        {"dpuu", 0},   {"x<Alt-w>", 0}, {"x<Alt-w>u", 1}, {"s", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        doc("xyz\n");
        start({"doc.txt"});
        press(std::string(c.keys) + "#");
        EXPECT_EQ(text_modified(), c.modified);
        closegraph();
        reset_all();
    }
}

TEST_F(MainLoopTest, UnmodifiedLeavesAtOnce) {
    doc("xyz\n");
    start({"doc.txt"});
    // No answer follows F9, as an unmodified text brings up no question.
    keys("<F9>");
    EXPECT_EQ(run_until_leave(), 0);
}

TEST_F(MainLoopTest, WriteAndLeaveOnlyWhenTheWriteSucceeded) {
    // No file name: ALT-z and ALT-w ask "Write to file: " as F10 does;
    // Esc there, or a name that cannot be written, and the editor stays.
    start();
    keys(
        "i<F12>text<Enter><Esc><Alt-z><Shot:ask.png><Esc><Alt-w><Esc>"
        "<Alt-z>nodir/x.txt<Enter><Shot:fail.png>k<F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("ask.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Write to file: "));
    ASSERT_TRUE(s.load(dir.file("fail.png")));
    EXPECT_TRUE(s.text_at(0, 324, "                  Can't open output file ("));
    EXPECT_EQ(lines(), std::vector<std::string>{"text"});
    // A name given there is written and the editor leaves.
    reset_all();
    set_exit_hook(throw_on_exit);
    start();
    keys("i<F12>text<Enter><Esc><Alt-z>named.txt<Enter>");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(read_file(dir.file("named.txt")), "text\n");
}

TEST_F(MainLoopTest, WriteCommands) {
    doc("abc\n");
    start({"doc.txt"});
    press("<F6>#");
    EXPECT_EQ(settings.file_code, JIS);
    EXPECT_TRUE(text_at(170, 302, "JIS"));
    press("<F6>#");
    EXPECT_TRUE(text_at(170, 302, "EUC"));
    press("x#");
    EXPECT_EQ(text_modified(), 1);
    press("<Alt-w>#");
    EXPECT_EQ(text_modified(), 0);
    press("<F10>copy.txt<Enter>#");
    EXPECT_EQ(read_file(dir.file("copy.txt")), "bc\n");
    press("<Alt-r>doc.txt<Enter>#");
    EXPECT_EQ(lines(), (std::vector<std::string>{"bc", "bc"}));
    EXPECT_EQ(text_modified(), 1);
}

TEST_F(MainLoopTest, MemoryUsageAndWordNotFound) {
    doc("abc\n");
    start({"doc.txt"});
    // Fills the search text directly, so n can search without a prompt.
    append_search_piece("nomatch");
    press("<Alt-s><Shot:mem.png>kn<Shot:nf.png>k#");
    Shot s;
    ASSERT_TRUE(s.load(dir.file("mem.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Memory left is "));
    ASSERT_TRUE(s.load(dir.file("nf.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Word not found"));
    EXPECT_TRUE(blank(0, 324, 639, 340));
}

TEST_F(MainLoopTest, LeaveAnswersAtThePrompt) {
    doc("abc\n");
    start({"doc.txt"});
    // z on a modified text asks as F9 does: n goes back to the input with z
    // in it (here the search for "z" goes on), y leaves without saving.
    keys("i<F12>X<Enter><Esc>/z<Enter><Shot:z.png>n<Shot:back.png><Enter>y");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(read_file(dir.file("doc.txt")), "abc\n");
    {
        Shot s;
        ASSERT_TRUE(s.load(dir.file("z.png")));
        EXPECT_TRUE(s.text_at(0, 324, "File Modified. Leave anyways? "));
        ASSERT_TRUE(s.load(dir.file("back.png")));
        EXPECT_TRUE(s.text_at(0, 324, "Fsearch: "));
        EXPECT_TRUE(s.text_at(80, 324, "z"));
    }
    // Unmodified, z leaves at once.
    reset_all();
    set_exit_hook(throw_on_exit);
    start({"doc.txt"});
    keys("/z<Enter>");
    EXPECT_EQ(run_until_leave(), 0);

    // q whose save fails asks too: n stays, y leaves.
    reset_all();
    set_exit_hook(throw_on_exit);
    start({"doc.txt"});
    keys("i<F12>X<Enter>q<Enter>nodir/x.txt<Enter>k<Shot:qfail.png>n<Esc><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    {
        Shot s;
        ASSERT_TRUE(s.load(dir.file("qfail.png")));
        EXPECT_TRUE(s.text_at(0, 324, "File Modified. Leave anyways? "));
    }
    EXPECT_EQ(read_file(dir.file("doc.txt")), "abc\n");

    reset_all();
    set_exit_hook(throw_on_exit);
    start({"doc.txt"});
    // q asks for a file, writes the text there and leaves.
    keys("i<F12>X<Enter>q<Enter><Shot:q.png>saved.txt<Enter>");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(read_file(dir.file("saved.txt")), "aXbc\n");
    Shot s;
    ASSERT_TRUE(s.load(dir.file("q.png")));
    EXPECT_TRUE(s.text_at(0, 324, "Write to file: "));
}

}  // namespace

namespace {

TEST_F(MainLoopTest, JisFileConvertedToEucWithF6) {
    doc("a\x1b$B\x24\x22\x1b(Jb\n");
    start({"-j", "doc.txt"});
    EXPECT_TRUE(text_at(170, 302, "JIS"));
    // The escape sequences take up no columns: the character follows the a directly, at x = 8.
    EXPECT_TRUE(cell_is_glyph(8, 0, 0x2422));
    keys("<F6><Alt-w><F9>");
    EXPECT_EQ(run_until_leave(), 0);
    // EUC is the JIS code with the high bit set in both bytes: 24 22 becomes A4 A2.
    EXPECT_EQ(read_file(dir.file("doc.txt")),
              "a\xA4\xA2"
              "b\n");
}

}  // namespace

TEST_F(MainLoopTest, AltKShowsTheKanjiCardWithTheLearnerSetting) {
    // 猫 in EUC-JP, and its line as KANJIDIC gives it.
    const std::string neko = "\xC7\xAD";
    const std::string card_line = neko +
                                  " 472D U732b G8 S11 F1702 J2 \xA5\xD3\xA5\xE7\xA5\xA6 "
                                  "\xA4\xCD\xA4\xB3 {cat}\n";
    struct Case {
        const char* what;
        const char* rc;
        bool kanjidic;
        const char* keys;  // from the line's start
        int x;             // where the expected ASCII text begins
        std::string text;  // on the prompt line, "" for nothing at all
    } cases[] = {
        // 猫, two blanks, ビョウ, two blanks, ねこ, two blanks: 9 full widths.
        {"the card", "learner on\n", true, "<Alt-k><Shot:k.png>#", 9,
         "cat  (strokes 11, grade 8, frequency 1702, JLPT 2)"},
        {"no kanji there", "learner on\n", true, "<Right><Right><Alt-k><Shot:k.png>#", 0,
         "No kanji under the cursor"},
        {"no kanjidic", "learner on\n", false, "<Alt-k><Shot:k.png>#", 0, "no kanji cards"},
        {"without the setting", "", true, "<Alt-k><Shot:k.png>#", 0, ""},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", std::string("graphicstype vga\n") + c.rc);
        if (c.kanjidic)
            write_file(kanji + "/kanjidic", card_line);
        else
            std::remove((kanji + "/kanjidic").c_str());
        doc(neko + "x\n");
        start({"doc.txt"});
        press(c.keys);
        Shot s;
        ASSERT_TRUE(s.load(dir.file("k.png"))) << c.what;
        const int y = layout.prompt_y;
        if (c.text.empty()) {
            EXPECT_TRUE(blank(0, y, 639, y + 15)) << c.what;
            continue;
        }
        int x = c.x * layout.full_width;
        if (std::string(c.what) == "no kanjidic") {
            std::string path = kanji + "/kanjidic: ";
            EXPECT_TRUE(s.text_at(0, y, path)) << c.what;
            x = 8 * int(path.size());
        }
        EXPECT_TRUE(s.text_at(x, y, c.text)) << c.what;
    }
}
