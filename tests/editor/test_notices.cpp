// Notices that do not wait: the confirmation of a write, gone at the next
// key; and a typed line with no conversion, named on the prompt line and
// brought back by F4.
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"

namespace {

class Notices : public EditorTest {};

TEST_F(Notices, AWriteIsConfirmedUntilTheNextKey) {
    struct Case {
        const char* key;
        const char* rc;
        const char* name;  // the file written, as the message names it
        const char* code;
    } cases[] = {
        {"<Alt-w>", "", "doc.txt", "EUC"},
        {"<F10>out.txt<Enter>", "codetype jis\n", "out.txt", "JIS"},
        {"<Alt-w>", "codetype utf8\n", "doc.txt", "UTF8"},
        {"<Alt-w>", "codetype sjis\n", "doc.txt", "SJIS"},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", c.rc);
        write_file(dir.file("doc.txt"), "one\ntwo\n");
        start({"doc.txt"});
        press(std::string(c.key) + "#");
        const std::string msg = std::string("Wrote ") + c.name + ": 2 lines, " + c.code;
        EXPECT_TRUE(text_at(0, layout.prompt_y, msg)) << c.key << ": " << msg;
        // The key after the write is a command of its own: nothing waits,
        // and the message goes.
        press("x#");
        EXPECT_EQ(lines(), (std::vector<std::string>{"ne", "two"})) << c.key;
        EXPECT_TRUE(blank(0, layout.prompt_y, 639, layout.prompt_y + glyph_size - 1)) << c.key;
        closegraph();
    }
}

TEST_F(Notices, AnUnconvertedLineIsNamedAndF4BringsItBack) {
    write_file(dir.file("doc.txt"), "\n");
    const std::string shot = dir.file("notice.png");
    start({"doc.txt"}, "ikiqte<Enter><Shot:" + shot + "><F4><BS><BS><BS>tte<Enter><Esc><F9>y");
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{euc("きって")});
    Shot s;
    ASSERT_TRUE(s.load(shot));
    EXPECT_TRUE(
        s.text_at(0, layout.prompt_y, "No conversion for \"q\" at 3: F4 brings the line back"));
}

}  // namespace

namespace {

class RescueNotice : public EditorTest {};

// A text written aside by a signal is named at the next start on its file.
TEST_F(RescueNotice, TheNextStartSaysTheSaveFileExists) {
    write_file(dir.file("doc.txt"), "one\n");
    write_file(dir.file("doc.txt.save"), "one more\n");
    start({"doc.txt"});
    press("#");
    EXPECT_TRUE(text_at(0, layout.prompt_y,
                        "doc.txt.save exists: the text of a session ended by a signal"));
    closegraph();
}

}  // namespace
