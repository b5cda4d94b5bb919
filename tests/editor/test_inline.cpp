// Inline input ("input inline"): kana typed into the text at the caret,
// phrase conversion with Space on anthy, the segment and candidate keys,
// Enter as one undo step, Esc back to the kana and out, F7/F8, F2's word
// look-up on a pending reading, and the learned phrases across a restart.
// The conversions expected are asked of the same converter the editor runs,
// so the tests hold whatever anthy's dictionary ranks first.
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "inline.h"

namespace {

class Inline : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        DictFiles f;
        f.main = "!! /x/\nかんじ /漢字/感じ/幹事/\n";
        write_dict_files(kanji, f);
        write_file(dir.file("doc.txt"), "ab\n");
        rc("input inline\n");
    }
    void rc(const std::string& text) { write_file(kanji + "/kobri.rc", text); }
    // One run of the editor on doc.txt with a key script that leaves it.
    void run(const std::string& script) {
        reset_all();
        set_exit_hook(throw_on_exit);
        start({"doc.txt"}, script);
        EXPECT_EQ(run_until_leave(), 0) << script;
    }
    // The first choice of the converter for a reading (EUC-JP).
    static std::vector<PhraseSegment> engine(const std::string& reading) {
        PhraseConverter c;
        std::string m;
        EXPECT_TRUE(c.open(&m)) << m;
        return c.convert(reading);
    }
    static std::string text_of(const std::vector<PhraseSegment>& segs) {
        std::string t;
        for (const PhraseSegment& s : segs) t += s.text();
        return t;
    }
};

TEST_F(Inline, TypedKanaGoInAsTheyAreWithEnter) {
    // "ei" inserts after the b; kanji is pending until Enter puts it in.
    run("eikanji<Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + euc("かんじ")});
}

TEST_F(Inline, SpaceConvertsAndEnterAccepts) {
    std::string reading = euc("わたしのなまえはなかのです");
    std::vector<PhraseSegment> want = engine(reading);
    ASSERT_GE(want.size(), 2u);
    run("eiwatashinonamaehanakanodesu <Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + text_of(want)});
}

}  // namespace
