// The pages of a listing: where a line wraps, the gap between entries, and
// that nothing is drawn below the last row of a page.  A screen that keeps
// what is drawn as rows of text reads the layout; the window's own picture
// shows the prompt band free of the entries' ink.
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

// A ViewScreen that keeps each page as rows of text (a two-byte character
// as its two bytes in two columns), and the questions asked.
class TextScreen : public ViewScreen {
  public:
    TextScreen(int rows, int cols) : rows_(rows), cols_(cols) {}
    PageSize size() const override { return {rows_, cols_}; }
    void new_page() override { pages.emplace_back(size_t(rows_), std::string(size_t(cols_), ' ')); }
    void search_line(std::string_view, std::string_view, std::string_view,
                     std::string_view) override {}
    void put_text(int row, int col, std::string_view euc) override {
        ASSERT_GE(row, 0);
        ASSERT_LT(row, rows_) << "drawn below the last row: " << euc;
        ASSERT_LE(col + int(euc.size()), cols_ + 1) << euc;
        std::string& r = pages.back()[size_t(row)];
        for (size_t b = 0; b < euc.size() && col + int(b) < cols_; ++b) r[size_t(col) + b] = euc[b];
    }
    void question(std::string_view text) override { questions.emplace_back(text); }
    void notice(std::string_view) override {}
    void refresh() override {}

    // A page's rows without their trailing blanks.
    std::vector<std::string> rows(size_t page) const {
        std::vector<std::string> out;
        for (std::string r : pages[page]) {
            while (!r.empty() && r.back() == ' ') r.pop_back();
            out.push_back(r);
        }
        return out;
    }
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> questions;

  private:
    int rows_, cols_;
};

class Pages : public vt::ViewerTest {
  protected:
    void load(const std::string& text) {
        ASSERT_TRUE(load_text(text));
        ASSERT_TRUE(make_index());
    }
    // One search for key with the keys after Enter; the screen's pages.
    void search(TextScreen& screen, const std::string& key, const std::string& after) {
        bgi_set_key_script(key + "<Enter>" + after);
        one_search(screen);
    }
};

TEST_F(Pages, LearnerLinesWrapBetweenWords) {
    // Each line alone on a page of the width, as rows of text.
    struct Row {
        const char* what;
        std::string line;
        int cols;
        std::vector<std::string> rows;
    } rows[] = {
        {"words go whole to the next row, under the first gloss",
         euc("猫 [ねこ] /domestic house cat kept as a companion/partner in crime/\n"),
         30,
         {euc("猫 [ねこ]") + "  domestic house cat", std::string(11, ' ') + "kept as a",
          std::string(11, ' ') + "companion, partner", std::string(11, ' ') + "in crime"}},
        {"a word wider than a row is cut at the row's end",
         "x /abcdefghijklmnopqrstuvwxyz0123/\n",
         20,
         {"x  abcdefghijklmnopq", "   rstuvwxyz0123"}},
        {"two-byte characters break between any two",
         euc("語 /") + euc("日本語の文章は空白なしで続く") + "/\n",
         20,
         {euc("語  日本語の文章は空"), std::string(4, ' ') + euc("白なしで続く")}},
        {"a gloss starting past the middle goes on at the indent",
         euc("長い見出し語の漢字 [ながいみだしごのかんじ] /one two three/\n"),
         40,
         {euc("長い見出し語の漢字 [ながいみだしごのかん"), "   " + euc("じ]") + "  one two three"}},
    };
    set_learner(true);
    for (const Row& r : rows) {
        peldo_reset();
        set_learner(true);
        ASSERT_TRUE(load_text(r.line));
        TextScreen screen(26, r.cols);
        screen.new_page();
        set_pen(0, 0);
        draw_line(screen, 1);
        std::vector<std::string> got = screen.rows(0);
        got.resize(r.rows.size());
        EXPECT_EQ(got, r.rows) << r.what;
        EXPECT_TRUE(screen.rows(0)[r.rows.size()].empty()) << r.what;
    }
}

TEST_F(Pages, LearnerGapSetsWrappedEntriesApart) {
    std::string wrapped = "catb /" + std::string(50, 'w') + " " + std::string(50, 'v') + "/\n";
    load("cata /one/\n" + wrapped + "catc /two/\ncatd /three/\n");
    for (bool learner : {false, true}) {
        set_learner(learner);
        TextScreen screen(26, 69);
        search(screen, "cat", "q");
        std::vector<std::string> rows = screen.rows(0);
        std::vector<std::string> heads;
        for (const std::string& r : rows) heads.push_back(r.substr(0, 4));
        std::vector<std::string> want =
            learner ? std::vector<std::string>{"cata", "", "catb", "    ", "", "catc", "catd", ""}
                    : std::vector<std::string>{"cata", "catb", "vvvv", "catc", "catd", ""};
        heads.resize(want.size());
        EXPECT_EQ(heads, want) << learner;
    }
}

TEST_F(Pages, NothingBelowTheLastRow) {
    // 24 one-row lines, then one of three or more rows: it does not fit in the two
    // rows left and starts the next page whole, with or without the
    // learner's pages.
    std::string text;
    for (int k = 0; k < 24; ++k) text += "dog" + std::string(1, char('a' + k)) + "x /x/\n";
    std::string gloss;
    for (int k = 0; k < 30; ++k) gloss += "word" + std::to_string(k) + " ";
    text += "dogzz /" + gloss + "/\n";
    load(text);
    for (bool learner : {false, true}) {
        set_learner(learner);
        TextScreen screen(26, 69);
        search(screen, "dog", "mq");  // TextScreen fails on a row past the last
        ASSERT_EQ(screen.pages.size(), 2u) << learner;
        EXPECT_EQ(screen.questions.front(),
                  learner ? "(Q)uit, (M)ore of this search, (A)nother search or (K)anji: "
                          : "(Q)uit or (M)ore of this search or (A)nother search: ");
        EXPECT_EQ(screen.rows(1)[0].find("dogzz"), 0u) << learner;
        EXPECT_FALSE(screen.rows(1)[2].empty()) << learner;
    }
}

TEST_F(Pages, WindowPictureKeepsThePromptBandClear) {
    // The same listing in the window: no ink of an entry between the last
    // row and the frame, beside or below the page prompt.
    std::string text;
    for (int k = 0; k < 24; ++k) text += "dog" + std::string(1, char('a' + k)) + "x /x/\n";
    std::string gloss;
    for (int k = 0; k < 30; ++k) gloss += "word" + std::to_string(k) + " ";
    vt::write_file("glosa", text + "dogzz /" + gloss + "/\n");
    vt::write_fonts(".");
    bgi_set_key_script("y");
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_dictionary(ask_index_question), kGoOn);
    ASSERT_EQ(load_fonts(), kGoOn);
    ASSERT_EQ(open_window(), kGoOn);
    testing::internal::GetCapturedStdout();
    const int band = window.maxy - kQuestionUp, right = window.maxx - 5;
    for (bool learner : {false, true}) {
        const char* prompt = learner
                                 ? "(Q)uit, (M)ore of this search, (A)nother search or (K)anji: "
                                 : "(Q)uit or (M)ore of this search or (A)nother search: ";
        const int prompt_end = kQuestionX + 8 * int(std::strlen(prompt));
        set_learner(learner);
        WindowScreen screen;
        bgi_set_key_script("dog<Enter><Shot:page.png>q");
        one_search(screen);
        vt::Shot shot = vt::read_shot("page.png");
        ASSERT_TRUE(shot.ok());
        const int last_row_end = WindowScreen::y_of(screen.size().rows);
        EXPECT_EQ(vt::ink_in(shot, 3, last_row_end, right, band - 1), 0) << learner;
        EXPECT_EQ(vt::ink_in(shot, prompt_end, band, right, window.maxy - 4), 0) << learner;
        EXPECT_GT(vt::ink_in(shot, kQuestionX, band, prompt_end, band + 7), 0) << learner;
    }
}

TEST_F(Pages, KanjiCardsFromAKeyAndFromTheListing) {
    vt::write_file("kanjidic", euc("子 3B52 U5b50 G1 S3 F60 J4 シ ス ツ こ -こ ね T1 し {child}\n"
                                   "猫 472D U732b G8 S11 F1702 J2 ビョウ ねこ {cat}\n"));
    load(euc(
        "子猫 [こねこ] /(n) kitten/(P)/\n猫 [ねこ] /(n) cat/(P)/\n猫背 [ねこぜ] /(n) stoop/\n"));
    set_learner(true);
    struct Row {
        const char* keys;
        std::vector<std::string> first_rows;  // of the cards' page
    } rows[] = {
        // A key of kanji, typed as its bytes: its cards at once.
        {"<Byte:C7><Byte:AD><Enter>q",
         {euc("猫  ビョウ  ねこ"), "  cat", "  strokes 11, grade 8, frequency 1702, JLPT 2",
          euc("  子猫 [こねこ]"), euc("  猫 [ねこ]"), euc("  猫背 [ねこぜ]"), ""}},
        // K at the end prompt: the cards of the page's first entry, each kanji once.
        {"kitten<Enter>kq",
         {euc("子  シ ス ツ  こ -こ ね"), "  child", "  strokes 3, grade 1, frequency 60, JLPT 4",
          euc("  子猫 [こねこ]"), "", euc("猫  ビョウ  ねこ")}},
    };
    for (const Row& r : rows) {
        TextScreen screen(26, 69);
        bgi_set_key_script(r.keys);
        EXPECT_TRUE(one_search(screen)) << r.keys;
        ASSERT_FALSE(screen.pages.empty());
        std::vector<std::string> got = screen.rows(screen.pages.size() - 1);
        got.resize(r.first_rows.size());
        EXPECT_EQ(got, r.first_rows) << r.keys;
    }
    // Without the setting a kanji byte is not taken and K is no answer.
    set_learner(false);
    TextScreen screen(26, 69);
    bgi_set_key_script("<Byte:C7><Byte:AD>cat<Enter>kq");
    EXPECT_TRUE(one_search(screen));
    EXPECT_EQ(std::string(key.text), "cat");
    EXPECT_EQ(screen.pages.size(), 1u);
}

}  // namespace
