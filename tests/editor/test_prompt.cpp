// Prompt-line input: echo, limits, ESC, recall, the keys that end an input
// and the ones that change the input mode.
#include "editor_fixture.h"
#include "files.h"

namespace {

class PromptTest : public EditorTest {
  protected:
    std::string ask(const std::string& script, int maxlen) {
        keys(script);
        std::vector<char> out(static_cast<size_t>(maxlen) + 1);
        clear_end_key();
        take_lookup();
        set_lookup_key(0);
        promptline("", maxlen, out.data());
        return out.data();
    }
};

TEST_F(PromptTest, InputsAndHowTheyEnd) {
    start();
    struct Case {
        const char* script;
        int maxlen, mode;
        const char* result;
        int end, lookup, altd;
    } cases[] = {
        {"abc<Enter>", 80, 1, "abc", 0, 0, 0},
        {"ab<BS>c<Enter>", 80, 1, "ac", 0, 0, 0},
        {"<BS>x<Enter>", 80, 1, "x", 0, 0, 0},
        {"123456", 5, 1, "12345", 0, 0, 0},
        {"ab<Esc>", 80, 1, "\x1b", 0, 0, 0},
        {"ka ", 80, 0, "ka", 0, 0, 0},          // a blank ends the input in hiragana mode
        {"a b<Enter>", 80, 1, "a b", 0, 0, 0},  // but not in ascii mode
        {"ab<F2>", 80, 1, "ab", 60, 1, 0},
        {"ab<Alt-e>", 80, 1, "ab", 18, 1, 0},
        {"ab<Alt-o>", 80, 1, "ab", 24, 1, 0},
        {"ab<Alt-g>", 80, 1, "ab", 34, 1, 0},
        {"ab<Alt-d>", 80, 0, "ab", 32, 1, 1},  // ALT-d in hiragana mode too
        {"ab<F5>", 80, 1, "ab", 63, 0, 0},
        {"ab<Up>", 80, 1, "ab", 72, 0, 0},
    };
    for (const Case& c : cases) {
        set_input_mode(c.mode);
        EXPECT_EQ(ask(c.script, c.maxlen), c.result) << c.script;
        EXPECT_EQ(prompt_in.end_key, c.end) << c.script;
        EXPECT_EQ(prompt_in.lookup_pending, c.lookup) << c.script;
        if (c.lookup) {
            EXPECT_EQ(prompt_in.lookup_key, c.end);
        }
    }
}

TEST_F(PromptTest, EchoAndBackspace) {
    start();
    set_input_mode(1);
    keys("abc<BS><Shot:e.png><Enter>");
    char out[20];
    promptline("Write to file: ", 19, out);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("e.png")));
    EXPECT_TRUE(s.text_at(128, layout.prompt_y, "ab"));
    EXPECT_FALSE(s.ink(144 + 3, layout.prompt_y + 3));
}

// File names fill the field and no key after runs as a command.
TEST_F(PromptTest, AFullFileNameFieldRefusesKeys) {
    start({}, "");
    const std::string name(kFileAnswerMax, 'n');
    ASSERT_EQ(insert_line(0, "text"), EditStatus::Done);
    // The answer to "Write to file: ", then keys that would edit the text.
    keys(name + "extra keys jjdd<Enter>#");
    EXPECT_EQ(write_text(1), 1);
    EXPECT_EQ(getkey(), '#');
    EXPECT_EQ(read_file(dir.file(name)), "text\n");
}

TEST_F(PromptTest, TheKeyAfterAFullFieldIsLostWhole) {
    start();
    set_input_mode(1);
    keys("12345<F2>6<Enter>x");
    char out[6];
    promptline("", 5, out);
    EXPECT_STREQ(out, "12345");
    EXPECT_EQ(prompt_in.lookup_pending, 0);
    // The F2's scan code was not left over as a typed character.
    promptline("", 5, out);
    EXPECT_STREQ(out, "6");
    EXPECT_EQ(getkey(), 'x');
}

TEST_F(PromptTest, Recall) {
    start();
    set_input_mode(1);
    ask(std::string(30, 'r') + "<Enter>", 512);
    EXPECT_EQ(ask("<F4><Enter>", 19), std::string(19, 'r'));
    EXPECT_EQ(ask("xy<F4>z<Enter>", 80), std::string(19, 'r') + "z");
    ask("<Esc>", 80);
    EXPECT_EQ(ask("<F4><Enter>", 80), "");
    ask("abc<Enter>", 80);
    ask("<Enter>", 80);  // an empty input empties the recall text too
    EXPECT_EQ(ask("<F4><Enter>", 80), "");
}

TEST_F(PromptTest, ModeKeys) {
    start();
    set_input_mode(0);
    ask("<F3><Shot:m.png>x<Enter>", 80);
    EXPECT_EQ(input.input_mode, 1);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("m.png")));
    EXPECT_TRUE(s.text_at(72, 311, "ascii"));
    ask("<F3>x<Enter>", 80);
    EXPECT_EQ(input.input_mode, 2);
    ask("<F11>x<Enter>", 80);
    EXPECT_EQ(input.input_mode, 0);
    ask("<F12>x<Enter>", 80);
    EXPECT_EQ(input.input_mode, 1);
}

TEST_F(PromptTest, HelpKeyStartsTheInputOver) {
    start();
    set_input_mode(1);
    EXPECT_EQ(ask("abc<F1>kde<Enter>", 80), "de");  // k leaves the help screen
}

TEST_F(PromptTest, UpperCaseQIsAnOrdinaryAnswer) {
    start();
    set_input_mode(1);
    EXPECT_EQ(ask("Q<Enter>", 5), "Q");
    EXPECT_EQ(ask("Z<Enter>", 5), "Z");
    keys("z<Enter>");
    char out[6];
    EXPECT_THROW(promptline("", 5, out), Left);
}

}  // namespace
