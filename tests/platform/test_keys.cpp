/*
 * Checks key scripts in two layers: parse_key_script, which turns text into a list of items, and
 * getch, which hands those items out one by one. The parser reports failure through its result and
 * a message, while the calls built on it end the process, so those cases run in a child through
 * EXPECT_EXIT. The script comes from bgi_set_key_script or from the file named in BGI_KEYS.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bgi_internal.h"
#include "graphics.h"
#include "test_support.h"

namespace {

std::vector<int> keys_of(const std::vector<ScriptItem>& items) {
    std::vector<int> k;
    for (const ScriptItem& i : items) k.push_back(i.key);
    return k;
}

TEST(KeyScript, TokensGiveTheirBytesAndScanCodes) {
    struct Case {
        const char* text;
        std::vector<int> keys;
    };
    // An extended key makes two items, a 0 and its scan code, so F1 is 0, 59. The codes do not run
    // on from F10 (68) to F11 (133). Line ends in the text give no key, which is why Enter needs a
    // token, and a lone > stands for itself.
    const Case cases[] = {
        {"ab", {'a', 'b'}},
        {"a\nb\r\nc", {'a', 'b', 'c'}},
        {"<Enter><Esc><BS><Tab><LF><lt>", {13, 27, 8, 9, 10, '<'}},
        {"a>b", {'a', '>', 'b'}},
        {"<F1><F10><F11><F12>", {0, 59, 0, 68, 0, 133, 0, 134}},
        {"<Home><Up><PgUp><Left><Right><End><Down><PgDn><Ins><Del>",
         {0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83}},
        {"<Alt-q><Alt-p><Alt-a><Alt-l><Alt-z><Alt-m><Alt-w><Alt-s>",
         {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50, 0, 17, 0, 31}},
        {"<Ctrl-a><Ctrl-z><Ctrl-l>", {1, 26, 12}},
        {"<Byte:00><Byte:a4><Byte:FF>", {0, 0xA4, 0xFF}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptItem> items;
        std::string error;
        ASSERT_TRUE(parse_key_script(c.text, &items, &error)) << error;
        EXPECT_EQ(keys_of(items), c.keys);
    }
}

TEST(KeyScript, ShotTokenKeepsItsFileAndPlace) {
    std::vector<ScriptItem> items;
    std::string error;
    ASSERT_TRUE(parse_key_script("x<Shot:out/a b.png>y", &items, &error)) << error;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key, 'x');
    // -1 marks a shot, as no key byte has that value; its place between x and y sets when it is
    // taken.
    EXPECT_EQ(items[1].key, -1);
    EXPECT_EQ(items[1].shot, "out/a b.png");
    EXPECT_EQ(items[2].key, 'y');
}

TEST(KeyScript, BadTokensAreRefusedByName) {
    struct Case {
        const char* text;
        const char* named;  // must appear in the message
    };
    // Names are matched by case, and Byte takes two hex digits. A token left open is reported as
    // far as it goes, and a line end breaks it off even if a > follows.
    const Case cases[] = {
        {"a<Foo>b", "<Foo>"},
        {"<enter>", "<enter>"},
        {"<F13>", "<F13>"},
        {"<Alt-1>", "<Alt-1>"},
        {"<Ctrl-ab>", "<Ctrl-ab>"},
        {"<Byte:G1>", "<Byte:G1>"},
        {"<Byte:1>", "<Byte:1>"},
        {"<Shot:>", "<Shot:>"},
        {"a<b", "<b"},
        {"<Enter\n>", "<Enter"},
        {"<>", "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_FALSE(parse_key_script(c.text, &items, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

// Clears both script variables before the reset, so a test reads only the keys it supplies itself.
class KeyRead : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BGI_DISPLAY", "headless", 1);
        unsetenv("BGI_KEYS");
        unsetenv("BGI_SHOT");
        bgi_reset();
    }
    void TearDown() override { bgi_reset(); }
};

TEST_F(KeyRead, GetchHandsOutExtendedKeysAsZeroThenScanCode) {
    bgi_set_key_script("a<F2><Alt-w><Enter>");
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 60);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 17);
    EXPECT_EQ(getch(), 13);
}

TEST_F(KeyRead, ExhaustedScriptEndsWithStatus120) {
    EXPECT_EXIT(
        {
            bgi_set_key_script("q");
            getch();
            getch();
        },
        ::testing::ExitedWithCode(120), "key script exhausted");
}

TEST_F(KeyRead, UnknownTokenEndsWithStatus2) {
    // The call itself ends the process, before any getch asks for the valid a and b ahead of the
    // bad token.
    EXPECT_EXIT(bgi_set_key_script("ab<Bogus>"), ::testing::ExitedWithCode(2),
                "unknown token <Bogus>");
}

TEST_F(KeyRead, KeysComeFromTheBgiKeysFile) {
    TempDir dir;
    std::string path = dir.file("keys");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("y<Del>\nn\n", f);
    std::fclose(f);
    // Set after the reset in SetUp and before the first getch, which then reads the file without a
    // call to bgi_set_key_script.
    setenv("BGI_KEYS", path.c_str(), 1);
    EXPECT_EQ(getch(), 'y');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 83);
    EXPECT_EQ(getch(), 'n');
    unsetenv("BGI_KEYS");
}

TEST_F(KeyRead, MissingBgiKeysFileIsNamed) {
    // The variable is set inside the child, so the parent's environment stays as it was. The
    // missing file shows at the first getch, with status 2 as for a bad token.
    EXPECT_EXIT(
        {
            setenv("BGI_KEYS", "/nonexistent/keys", 1);
            getch();
        },
        ::testing::ExitedWithCode(2), "/nonexistent/keys");
}

}  // namespace
