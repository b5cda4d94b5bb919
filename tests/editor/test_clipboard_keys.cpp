// ALT-y and ALT-p through the headless clipboard file BGI_CLIPBOARD: what
// is copied is iconv's UTF-8 of the line, a paste is one undo step, and a
// character with no JIS X 0208 form refuses the whole paste.
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "undo.h"

namespace {

// Each test puts a document or clipboard text on disk, starts the editor, feeds it a key script
// and compares the resulting lines, clipboard file or cursor state. Expected text is written in
// UTF-8 and converted to EUC, the form the editor holds, while the clipboard file stays UTF-8.
class ClipboardKeys : public ClipboardEditorTest {
  protected:
    // The document must be on disk before start, which is given its name.
    void start_on(const std::string& utf8) {
        write_file(dir.file("doc.txt"), euc(utf8));
        start({"doc.txt"});
    }
    std::vector<std::string> want(std::initializer_list<const char*> utf8) {
        std::vector<std::string> v;
        for (const char* s : utf8) v.push_back(euc(s));
        return v;
    }
};

TEST_F(ClipboardKeys, CopyALineAndPasteItElsewhere) {
    start_on("abc\n漢字かな混じり\nxyz\n");
    press("<Down><Alt-y>#");
    EXPECT_EQ(read_file(clip), "漢字かな混じり");
    // The e puts the cursor on the last character, so the paste lands after "xyz".
    press("<Down>e<Alt-p>#");
    EXPECT_EQ(lines(), want({"abc", "漢字かな混じり", "xyz漢字かな混じり"}));
    press("u#");
    EXPECT_EQ(lines(), want({"abc", "漢字かな混じり", "xyz"}));
}

TEST_F(ClipboardKeys, PasteIntoAnEmptyText) {
    write_file(clip, "一\n二");
    start();
    press("<Alt-p>#");
    EXPECT_EQ(lines(), want({"一", "二"}));
    EXPECT_EQ(pos.cur_line, 1);
    press("u#");
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(pos.cur_line, end_line());
}

// Right puts the mark at column 2, on 字, and two more put the cursor at column 6, on な. The copy
// includes both ends, and the mark is cleared afterwards.
TEST_F(ClipboardKeys, CopyTheMarkedWord) {
    start_on("漢字かな混じり\n");
    set_have_token_index(1);
    press("<Right><Alt-m><Right><Right><Alt-y>#");
    EXPECT_EQ(read_file(clip), "字かな");
    EXPECT_EQ(modes.mark_col, 0);
}

// A paste goes in after the character under the cursor: with the cursor on b of "abcd", the first
// pasted line joins "ab" and the last takes "cd". The trailing "" in the results is the document's
// own second line.
TEST_F(ClipboardKeys, Pastes) {
    struct Case {
        const char* name;
        std::string clipboard;
        std::string keys;
        std::vector<std::string> after;
        const char* message;  // on the prompt line, when set
    } cases[] = {
        {"line ends become new lines", "一行目\n二行目\r\nthree", "<Right><Alt-p>#",
         want({"ab一行目", "二行目", "threecd", ""}), nullptr},
        {"a final line end ends the line", "end\n", "e<Alt-p>#", want({"abcdend", "", ""}),
         nullptr},
        {"into an empty line", "x", "<Down><Alt-p>#", want({"abcd", "x"}), nullptr},
        {"no JIS X 0208 form", "ok\xF0\x9F\x98\x80", "<Alt-p>#", want({"abcd", ""}),
         "Not pasted: U+1F600 has no JIS X 0208 form"},
        {"JIS X 0213 only", "\xF0\xA0\x80\x8B", "<Alt-p>#", want({"abcd", ""}),
         "Not pasted: U+2000B"},
        {"a long line",
         std::string(600, 'z') + "\n" + std::string(70000, 'y'),
         "<Alt-p>#",
         {"a" + std::string(600, 'z'), std::string(70000, 'y') + "bcd", ""},
         nullptr},
        {"an empty clipboard", "", "<Alt-p>#", want({"abcd", ""}), "The clipboard is empty"},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(clip, c.clipboard);
        start_on("abcd\n\n");
        press(c.keys);
        EXPECT_EQ(lines(), c.after) << c.name;
        if (c.message != nullptr) {
            EXPECT_TRUE(text_at(0, layout.prompt_y, c.message)) << c.name;
            // The valid "ok" before the emoji must not get in either, so a refusal leaves no undo
            // step.
            EXPECT_EQ(undo_count(), 0u) << c.name;
        } else {
            // One step takes the whole paste back.
            press("u#");
            EXPECT_EQ(lines(), want({"abcd", ""})) << c.name;
        }
        // Closed only after the prompt line has been read from the screen; the next round starts
        // the editor again.
        closegraph();
    }
}

}  // namespace
