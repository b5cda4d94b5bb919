// peldo -t in a real terminal: a tmux pane of the test's own, typed into
// with send-keys and read back with capture-pane.
#include <algorithm>
#include <string>

#include "tmux.h"
#include "viewer_fixture.h"

using vt::euc;

namespace {

class ViewerTerminal : public vt::ViewerTest {
  protected:
    void SetUp() override {
        vt::ViewerTest::SetUp();
        if (!has_tmux()) GTEST_SKIP() << "no tmux";
        vt::write_file("glosa", euc("猫 [ねこ] /(n) cat/Felis catus/\n"
                                    "子猫 [こねこ] /(n) kitten/\n"
                                    "キャット /(n) cat (as in a pet)/CAT scan/\n"
                                    "犬 [いぬ] /(n) dog/\n"));
        vt::write_fonts(".");
    }
};

// The search for "cat" lists its lines; F3 to hiragana and "neko" finds
// 猫 by its reading, at 80x24 and at 160x50, the question on the last line.
TEST_F(ViewerTerminal, SearchesForCatAndNeko) {
    Tmux t(dir, 100, 30, "HOME='" + dir + "'");
    ASSERT_TRUE(t.started());
    t.type_line(std::string(PELDO_BIN) + " -t");
    // The first start asks whether to build the index.
    ASSERT_TRUE(t.wait_text("Create one? (y/n)")) << t.screen();
    t.keys("-l y");
    ASSERT_TRUE(t.wait_text("Enter Search String:")) << t.screen();
    t.keys("-l cat");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_text("(Q)uit or (A)nother search")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find("猫 [ねこ]  (n) cat, Felis catus"), std::string::npos) << s;
    EXPECT_NE(s.find("キャット  (n) cat (as in a pet), CAT scan"), std::string::npos) << s;
    EXPECT_EQ(s.find("kitten"), std::string::npos) << s;
    EXPECT_EQ(s.find("dog"), std::string::npos) << s;

    // The line of the pane at index n (0 the first).
    auto pane_line = [](const std::string& sc, int n) {
        size_t at = 0;
        for (int i = 0; i < n && at != std::string::npos; ++i) {
            at = sc.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        return at == std::string::npos ? std::string() : sc.substr(at, sc.find('\n', at) - at);
    };
    for (auto [cols, rows] : {std::pair{80, 24}, std::pair{160, 50}}) {
        // Resized, the page is drawn again at once, its question on the new last line.
        t.resize(cols, rows);
        EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
            return std::count(sc.begin(), sc.end(), '\n') == rows &&
                   pane_line(sc, rows - 1).rfind("(Q)uit or (A)nother search", 0) == 0 &&
                   sc.find("猫 [ねこ]  (n) cat, Felis catus") != std::string::npos;
        })) << t.screen();
        t.keys("-l a");
        ASSERT_TRUE(t.wait_text("Enter Search String:")) << t.screen();
        // F3 steps the mode to hiragana; the mode stays for the next search.
        if (t.screen().find("(H)") == std::string::npos) t.keys("F3");
        ASSERT_TRUE(t.wait_text("(H)")) << t.screen();
        t.keys("-l neko");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_text("(Q)uit or (A)nother search")) << t.screen();
        s = t.screen();
        EXPECT_NE(s.find("ねこ"), std::string::npos) << s;  // the key's kana
        EXPECT_NE(s.find("猫 [ねこ]  (n) cat, Felis catus"), std::string::npos) << s;
        EXPECT_EQ(s.find("kitten"), std::string::npos) << s;  // こねこ does not begin so
        // The question sits on the terminal's last line.
        EXPECT_EQ(pane_line(s, rows - 1).rfind("(Q)uit or (A)nother search", 0), 0u) << s;
        EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), rows) << s;
    }
    t.keys("-l q");
    EXPECT_TRUE(t.wait_for([](const std::string& sc) {
        return sc.find("$ ") != std::string::npos && sc.find("Enter Search") == std::string::npos;
    })) << t.screen();
}

}  // namespace

namespace {

// The learner's table in the terminal, on the real prepared data, started
// from a directory of its own: the first line each key lists, and the card
// that K shows.
TEST_F(ViewerTerminal, LearnersFirstEntriesOnThePreparedData) {
    const std::string data = VIEWER_DATA_DIR;
    if (!vt::file_exists(data + "/glosa.lex") || !vt::file_exists(data + "/kanjidic"))
        GTEST_SKIP() << "no prepared viewer data in " << data << " (make drive)";
    // A home whose kanji directory holds the setting and the data.
    const std::string home = dir + "/home";
    ASSERT_EQ(run_shell(dir, "mkdir -p home/kanji work && ln -s '" + data +
                                 "' home/kanji/viewer && printf 'learner on\\n' > "
                                 "home/kanji/kobri.rc")
                  .status,
              0);
    Tmux t(dir + "/work", 100, 30, "HOME='" + home + "' DOSROOT=");
    ASSERT_TRUE(t.started());
    t.type_line(std::string(PELDO_BIN) + " -t");
    ASSERT_TRUE(t.wait_text("Enter Search String:")) << t.screen();
    struct Row {
        bool hiragana;
        const char* typed;
        const char* first;  // the start of the first listed line
    } rows[] = {
        {false, "cat", "猫 [ねこ]"},         {false, "dog", "犬 [いぬ]"},
        {true, "taberu", "食べる [たべる]"}, {true, "kuruma", "車 [くるま]"},
        {true, "neko", "猫 [ねこ]"},
    };
    bool in_hiragana = false;
    for (const Row& r : rows) {
        if (r.hiragana && !in_hiragana) {
            t.keys("F3");
            ASSERT_TRUE(t.wait_text("(H)")) << t.screen();
            in_hiragana = true;
        }
        t.keys(std::string("-l ") + r.typed);
        t.keys("Enter");
        ASSERT_TRUE(t.wait_text("(Q)uit")) << t.screen();
        std::string s = t.screen();
        std::string second = s.substr(s.find('\n') + 1);
        second = second.substr(0, second.find('\n'));
        EXPECT_EQ(second.rfind(r.first, 0), 0u) << r.typed << ":\n" << s;
        if (std::string(r.typed) != "neko") {
            t.keys("-l a");
            ASSERT_TRUE(t.wait_text("Enter Search String:")) << t.screen();
        }
    }
    // K: the cards of the page's first headword, 猫.
    t.keys("-l k");
    ASSERT_TRUE(t.wait_text("strokes 11")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find("猫  ビョウ  ねこ"), std::string::npos) << s;
    EXPECT_NE(s.find("strokes 11, grade 8, frequency 1702, JLPT 2"), std::string::npos) << s;
    t.keys("-l q");
}

}  // namespace
