// The search dialogue and the listing, run in-process on the headless screen
// with key scripts; glyphs are read back off the screen.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

const std::string kGlosa =
    euc("猫 [ねこ] /(n) cat/Felis catus/\n"
        "子猫 [こねこ] /(n) kitten/\n"
        "キャット /(n) cat (as in a pet)/CAT scan/\n"
        "catch [キャッチ] /(n) catch; the act of catching/\n"
        "adj. Adjective /FROM fromage/of/Adj/\n");

// The glyph numbers of the two-byte characters of an EUC-JP text.
std::vector<int> glyphs_of(const std::string& e) {
    std::vector<int> g;
    for (size_t b = 0; b + 1 < e.size(); b += 2)
        g.push_back(glyph_index(int16_t(e[b] & 0x7F), int16_t(e[b + 1] & 0x7F)));
    return g;
}

std::vector<int> glyphs_of_utf8(const char* s) { return glyphs_of(euc(s)); }

// Listing row n (0 = first) of a page has its top at this y.
int row_y(int n) { return kListTop + n * kRowAdvance; }

// The kanji of listing line k in the page fixtures.
std::string line_kanji(int k) { return std::string{char(0xB0 + k / 94), char(0xA1 + k % 94)}; }

class Search : public vt::ViewerTest {
  protected:
    WindowScreen screen;
    // Prepares the directory with text and the fonts, loads them (building
    // the index) and opens the screen.
    void start(const std::string& text) {
        vt::write_file("glosa", text);
        vt::write_fonts(".");
        bgi_set_key_script("y");
        testing::internal::CaptureStdout();
        ASSERT_EQ(load_dictionary(ask_index_question), kGoOn);
        ASSERT_EQ(load_fonts(), kGoOn);
        ASSERT_EQ(open_window(), kGoOn);
        testing::internal::GetCapturedStdout();
    }
    // One search with the keys; true when it ended with quit.
    bool search(const std::string& keys) {
        bgi_set_key_script(keys);
        return one_search(screen);
    }
    // Lines of kanji (one a line) that fill pages: n lines, each with one
    // word beginning "dog", in the order of the lines.
    static std::string dog_lines(int n) {
        std::string text;
        for (int k = 0; k < n; ++k)
            text += line_kanji(k) + " /dog" + char('a' + k / 26) + char('a' + k % 26) + "/\n";
        return text;
    }
    static bool no_match_shown() {
        return vt::ink_in(window.maxx / 2 - 80, window.maxy / 2, window.maxx / 2 - 80 + 14 * 8,
                          window.maxy / 2 + 7) > 0;
    }
    static bool end_prompt_shown() {
        return vt::ink_in(20, window.maxy - 14, 20 + 28 * 8, window.maxy - 7) > 0;
    }
};

TEST_F(Search, AlphabeticKeyListsEachLineOnceInKeyOrder) {
    start(kGlosa);
    EXPECT_TRUE(search("cat<Enter>q"));
    EXPECT_EQ(key.mode, 0);
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("キャット"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(1)), glyphs_of_utf8("猫ねこ"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(2)), glyphs_of_utf8("キャッチ"));
    EXPECT_TRUE(vt::glyphs_on_row(row_y(3)).empty());
    EXPECT_FALSE(no_match_shown());
    EXPECT_TRUE(end_prompt_shown());
}

TEST_F(Search, HiraganaModeConvertsAndDrawsTheKey) {
    start(kGlosa);
    EXPECT_TRUE(search("<F3>NEKO<Enter>q"));
    EXPECT_EQ(key.mode, 1);
    EXPECT_EQ(std::string(key.text), euc("ねこ"));
    // The kana follow the typed key 16 pixels on, at y = 4.
    EXPECT_EQ(vt::glyph_at(kKeyX + 4 * kCharAdvance + kKanaKeyGap, kKanaKeyY),
              glyphs_of_utf8("ね")[0]);
    EXPECT_EQ(vt::glyphs_on_row(kKanaKeyY), glyphs_of_utf8("ねこ"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("猫ねこ"));
    EXPECT_TRUE(vt::glyphs_on_row(row_y(1)).empty());
}

TEST_F(Search, KatakanaModeFindsHiraganaAndKatakana) {
    start(kGlosa + euc("きゃく [きゃく] /guest/\n"));
    EXPECT_TRUE(search("<F3><F3>kya<Enter>q"));
    EXPECT_EQ(key.mode, 2);
    EXPECT_EQ(vt::glyphs_on_row(kKanaKeyY), glyphs_of_utf8("キャ"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("きゃくきゃく"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(1)), glyphs_of_utf8("キャッチ"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(2)), glyphs_of_utf8("キャット"));
}

TEST_F(Search, ThirdF3ReturnsToAlphabetic) {
    start(kGlosa);
    EXPECT_TRUE(search("<F3><F3><F3>neko<Enter>q"));
    EXPECT_EQ(key.mode, 0);
    EXPECT_STREQ(key.text, "neko");
    EXPECT_TRUE(no_match_shown());
    // The mark shows (A) again: it looks as on a fresh search line.
    std::vector<int> mark;
    for (int y = 7; y < 15; ++y)
        for (int x = 10; x < 39; ++x) mark.push_back(getpixel(x, y));
    EXPECT_TRUE(search("<F3><F3><F3><Enter>q"));
    std::vector<int> again;
    for (int y = 7; y < 15; ++y)
        for (int x = 10; x < 39; ++x) again.push_back(getpixel(x, y));
    EXPECT_EQ(mark, again);
}

TEST_F(Search, NoMatchShowsTheMessageAndTheEndPrompt) {
    start(kGlosa);
    for (const char* keys : {"zzz<Enter>q", "aaa<Enter>q", "<F3>lemon<Enter>q"}) {
        EXPECT_TRUE(search(keys)) << keys;
        EXPECT_TRUE(no_match_shown()) << keys;
        EXPECT_TRUE(end_prompt_shown()) << keys;
        EXPECT_TRUE(vt::glyphs_on_row(row_y(0)).empty()) << keys;
    }
    EXPECT_STREQ(key.text, "lemon'");
}

TEST_F(Search, EnterAloneRepeatsTheLastKey) {
    start(kGlosa);
    EXPECT_FALSE(search("cat<Enter>a"));
    EXPECT_TRUE(search("<Enter>q"));
    EXPECT_STREQ(key.text, "cat");
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("キャット"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(2)), glyphs_of_utf8("キャッチ"));

    // A kana key stays kana: in mode (H) Enter finds the same line again.
    EXPECT_FALSE(search("<F3>koneko<Enter>a"));
    EXPECT_TRUE(search("<Enter>q"));
    EXPECT_EQ(std::string(key.text), euc("こねこ"));
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("子猫こねこ"));

    // A shorter new key ends at its own last character.
    EXPECT_TRUE(search("<F3><F3>ki<Enter>q"));
    EXPECT_STREQ(key.text, "ki");
}

TEST_F(Search, EditingKeysAndIgnoredKeys) {
    start(kGlosa);
    EXPECT_TRUE(search("<BS>c a<Tab>x<BS><Left><F1><Down>t<Byte:E9><Enter>q"));
    EXPECT_STREQ(key.text, "cat");
    EXPECT_EQ(vt::glyphs_on_row(row_y(0)), glyphs_of_utf8("キャット"));
}

TEST_F(Search, KeyTakesAtMost29Characters) {
    start(kGlosa);
    EXPECT_TRUE(search(std::string(35, 'b') + "<Enter>q"));
    EXPECT_EQ(std::strlen(key.text), 29u);
    // Backspace then works on the 29th character.
    EXPECT_TRUE(search(std::string(35, 'c') + "<BS>d<Enter>q"));
    EXPECT_EQ(std::string(key.text), std::string(28, 'c') + "d");
}

TEST_F(Search, PagePromptMoreAnotherQuit) {
    start(dog_lines(60));
    // 26 lines fill a 480-line page; m goes on with a cleared page.
    EXPECT_TRUE(search("dog<Enter>mmq"));
    EXPECT_EQ(vt::glyph_at(kLeftMargin, row_y(0)), glyphs_of(line_kanji(52))[0]);
    EXPECT_EQ(vt::glyph_at(kLeftMargin, row_y(7)), glyphs_of(line_kanji(59))[0]);
    EXPECT_EQ(vt::glyph_at(kLeftMargin, row_y(8)), -1);
    EXPECT_TRUE(end_prompt_shown());

    // q at the page prompt ends the program's loop at once.
    EXPECT_TRUE(search("dog<Enter>q"));
    EXPECT_EQ(vt::glyph_at(kLeftMargin, row_y(25)), glyphs_of(line_kanji(25))[0]);

    // a at the page prompt starts the next search without the end prompt.
    EXPECT_FALSE(search("dog<Enter>a"));
    EXPECT_TRUE(search("zzz<Enter>q"));
    EXPECT_TRUE(no_match_shown());
}

TEST_F(Search, ListingEndingOnAFullPage) {
    start(dog_lines(52));
    EXPECT_TRUE(search("dog<Enter>mmq"));
    EXPECT_EQ(vt::glyph_at(kLeftMargin, row_y(0)), -1);  // the empty third page
    EXPECT_TRUE(end_prompt_shown());
}

TEST_F(Search, EveryLineIsShownOnceHoweverManyMatch) {
    // Each line holds two words that follow each other in key order, more
    // lines than any fixed table of shown lines would hold.
    std::string text;
    for (int k = 0; k < 1100; ++k) {
        std::string w =
            std::string("owl") + char('a' + k / 676) + char('a' + k / 26 % 26) + char('a' + k % 26);
        text += w + " " + w + "z\n";
    }
    start(text);
    set_key("owl");
    std::vector<uint32_t> lines = listing_lines();
    ASSERT_EQ(lines.size(), 1100u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    // The same on the screen, page after page.
    EXPECT_TRUE(search("owl<Enter>" + std::string(60, 'm') + "q"));
    EXPECT_EQ(shown_lines().size(), 1100u);
}

TEST_F(Search, ScreenAndListingShowTheSameLines) {
    // Two words of each line follow each other in key order, over three pages.
    std::string text;
    for (int k = 0; k < 60; ++k) {
        std::string w = std::string("dog") + char('a' + k / 26) + char('a' + k % 26);
        text += line_kanji(k) + " /" + w + "/" + w + "s/\n";
    }
    start(text);
    EXPECT_TRUE(search("dog<Enter>mmq"));
    std::vector<uint32_t> shown = shown_lines().in_order();
    set_key("dog");
    std::vector<uint32_t> lines = listing_lines();
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines, shown);
}

TEST_F(Search, DrawingOneLine) {
    start(kGlosa);
    std::string line = euc("漢字 [かんじ] /Chinese character/kanji/\n");
    ASSERT_TRUE(load_text(line));
    set_pen(4, 0);
    draw_line(screen, 1);
    // Glyphs 18 apart; the first gloss starts 27 pixels after the last glyph;
    // the first "/" is a blank, the next a comma and a blank, the last two
    // blanks.
    const int y = row_y(4);
    EXPECT_EQ(vt::glyphs_on_row(y), glyphs_of_utf8("漢字かんじ"));
    EXPECT_EQ(vt::glyph_at(10, y), glyphs_of_utf8("漢")[0]);
    EXPECT_EQ(vt::glyph_at(64, y), glyphs_of_utf8("か")[0]);
    EXPECT_EQ(pen.wrap_col, 15);                   // x 145
    EXPECT_EQ(pen.col, 41);                        // x 379
    EXPECT_EQ(vt::ink_in(136, y, 144, y + 7), 0);  // first "/"
    EXPECT_GT(vt::ink_in(298, y, 305, y + 7), 0);  // the comma
    EXPECT_EQ(vt::ink_in(307, y, 315, y + 7), 0);  // its blank
    EXPECT_EQ(vt::ink_in(361, y, 378, y + 7), 0);  // last "/"
    EXPECT_GT(vt::ink_in(145, y, 152, y + 7), 0);  // C of Chinese under the wrap column
}

TEST_F(Search, LongLineWrapsUnderTheFirstGloss) {
    start(kGlosa);
    std::string gloss;
    for (int k = 0; k < 12; ++k) gloss += "word" + std::to_string(k) + "/";
    ASSERT_TRUE(load_text(euc("猫 /") + gloss + "\r\n"));
    set_pen(4, 0);
    draw_line(screen, 1);
    EXPECT_EQ(pen.wrap_col, 2 + 3);  // x 10 + 18 + 27
    EXPECT_EQ(pen.row, 5);
    EXPECT_GE(pen.col, pen.wrap_col);
    const int x = WindowScreen::x_of(pen.wrap_col), y = row_y(5);
    EXPECT_GT(vt::ink_in(x, y, x + 7, y + 7), 0);  // the continuation row
}

}  // namespace
