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
        if (run_shell("/", "command -v tmux").status != 0) GTEST_SKIP() << "no tmux";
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

    for (auto [cols, rows] : {std::pair{80, 24}, std::pair{160, 50}}) {
        t.resize(cols, rows);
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
        std::string last = s.substr(0, s.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last.rfind("(Q)uit or (A)nother search", 0), 0u) << s;
        EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), rows) << s;
    }
    t.keys("-l q");
    EXPECT_TRUE(t.wait_for([](const std::string& sc) {
        return sc.find("$ ") != std::string::npos && sc.find("Enter Search") == std::string::npos;
    })) << t.screen();
}

}  // namespace
