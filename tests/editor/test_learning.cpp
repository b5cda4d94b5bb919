// Learned conversions: with "learn on" the candidate chosen with F2 comes
// first for its reading the next time the editor runs, in insert mode and
// in searches; "learn" off learns nothing; a damaged file is set aside with
// a message and the editor goes on.
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"

namespace {

class Learning : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        DictFiles f;
        f.main = "!! /x/\nかんじ /漢字/感じ/幹事/監事/完治/\n";
        write_dict_files(kanji, f);
        write_file(dir.file("doc.txt"), "\n");
    }
    void rc(const std::string& text) { write_file(kanji + "/kobri.rc", text); }
    std::string learned() { return read_file(kanji + "/learned"); }
    // One run of the editor on doc.txt with a key script that leaves it.
    void run(const std::string& script) {
        reset_all();
        set_exit_hook(throw_on_exit);
        start({"doc.txt"}, script);
        EXPECT_EQ(run_until_leave(), 0) << script;
    }
};

TEST_F(Learning, TheChoiceComesFirstNextTime) {
    const std::string fifth = "<Right><Right><Right><Right><Right><Enter>";
    rc("learn on\n");
    run("ikanji<F2>" + fifth + "<Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{euc("完治")});
    EXPECT_EQ(learned(), euc("かんじ\t完治\n"));

    // Started again: the first candidate is the one learned, in insert mode
    // and at the search prompt.
    run("ikanji<F2><Right><Enter><Esc>/kanji<F2><Right><Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{euc("完治")});
    EXPECT_STREQ(search.search_text, euc("完治").c_str());

    // Off (the default): the dictionary's order, nothing written.
    unlink((kanji + "/learned").c_str());
    rc("");
    run("ikanji<F2>" + fifth + "<Esc>ikanji<F2><Right><Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{euc("完治漢字")});
    EXPECT_EQ(access((kanji + "/learned").c_str(), F_OK), -1);
}

TEST_F(Learning, ADamagedFileIsSetAsideWithAMessage) {
    rc("learn on\n");
    const std::string damaged = "no tab on this line\n\x01\x02\n";
    write_file(kanji + "/learned", damaged);
    reset_all();
    set_exit_hook(throw_on_exit);
    start({"doc.txt"}, "ikanji<F2><Right><Right><Enter><Esc><F9>y");
    const std::string path = kanji + "/learned";
    EXPECT_TRUE(text_at(0, layout.prompt_y, path.substr(0, 60))) << "the message names " << path;
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{euc("感じ")});
    EXPECT_EQ(learned(), euc("かんじ\t感じ\n"));
    EXPECT_EQ(read_file(path + ".bad"), damaged);
}

}  // namespace
