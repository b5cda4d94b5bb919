// Inline input ("input inline"): kana typed into the text at the caret,
// phrase conversion with Space on anthy, the segment and candidate keys,
// Enter as one undo step, Esc back to the kana and out, F7/F8, F2's word
// look-up on a pending reading, and the learned phrases across a restart.
// The conversions expected are asked of the same converter the editor runs,
// so the tests hold whatever anthy's dictionary ranks first.
#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "inline.h"
#include "lookup.h"
#include "phrase.h"

#include <functional>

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
    // True when the shot shows the fixture glyph of a JIS code at (x, y),
    // above the underline on the cell's last pixel row.
    static bool shot_glyph(const Shot& s, int x, int y, unsigned code) {
        uint8_t g[32];
        fixture_glyph(jis2index(code), g);
        for (int i = 0; i < glyph_size - 1; ++i) {
            unsigned w = g[2 * i] | (unsigned(g[2 * i + 1]) << 8);
            for (int j = 0; j < 16; ++j)
                if (s.ink(x + j, y + i) != (((w >> j) & 1u) != 0)) return false;
        }
        return true;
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

TEST_F(Inline, ThePendingReadingIsDrawnUnderlinedAtTheCaret) {
    const std::string shot = dir.file("pending.png");
    run("eikanj<Shot:" + shot + "><Esc><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"}) << "Esc dropped the reading";
    Shot s;
    ASSERT_TRUE(s.load(shot));
    // か and ん after "ab", the pending j after them, all underlined, and
    // the caret after the j.
    EXPECT_TRUE(shot_glyph(s, 16, 0, 0x242B));
    EXPECT_TRUE(shot_glyph(s, 32, 0, 0x2473));
    EXPECT_TRUE(s.char_at(48, 0, 'j'));  // the 8 x 8 letter, above the underline
    for (int x = 16; x < 55; ++x) EXPECT_TRUE(s.ink(x, glyph_size - 1)) << x;
    EXPECT_FALSE(s.ink(8, glyph_size - 1)) << "the text before is not underlined";
    EXPECT_TRUE(s.char_at(56, glyph_size, '^'));
}

TEST_F(Inline, KeysOnAReading) {
    struct Case {
        const char* keys;  // after "ei" and before the end of the run
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Backspace takes back a pending letter, then whole kana.
        {"ky<BS>a<Enter>", {"ab" + euc("か")}},
        {"kanji<BS><BS>a<Enter>", {"ab" + euc("かあ")}},
        // Esc goes back from the conversion to the kana, a second drops them.
        {"kanji <Esc><Enter>", {"ab" + euc("かんじ")}},
        {"kanji <Esc><Esc>", {"ab"}},
        // F7 and F8: the reading as katakana or hiragana; in katakana mode
        // (F3 twice) the kana come as katakana already.
        {"kanji<F7><Enter>", {"ab" + euc("カンジ")}},
        {"<F3><F3>kanji<Enter>", {"ab" + euc("カンジ")}},
        {"<F3><F3>kanji<F8><Enter>", {"ab" + euc("かんじ")}},
        // Space and Enter with nothing pending: a space, and a new line.
        {" <Enter>", {"ab ", ""}},
        // In ASCII mode letters go in as typed.
        {"<F12>kanji<Enter>", {"abkanji", ""}},
        {"<F3><F3><F3>A1<Enter>", {"ab" + euc("Ａ１"), ""}},
        // F2 on a pending reading: the word look-up in the suite's
        // dictionary, with its chooser (the second candidate taken).
        {"kanji<F2><Right><Right><Enter>", {"ab" + euc("感じ")}},
    };
    for (const Case& c : cases) {
        run(std::string("ei") + c.keys + "<Esc><F9>y");
        EXPECT_EQ(lines(), c.lines) << c.keys;
    }
}

TEST_F(Inline, AReadingStopsGrowingWhereTheConverterStops) {
    // A line has no length limit: typing at the end of a 400-byte line takes
    // it past the 511 bytes a line once held, and the reading stops where the
    // phrase converter's reading ends, no further.
    constexpr size_t kStart = 400, kKana = 300;
    write_file(dir.file("doc.txt"), std::string(kStart, 'x') + "\n");
    std::string typed;
    for (size_t i = 0; i < kKana; ++i) typed += "ka";
    run("ei" + typed + "<Enter><Esc><F9>y");
    ASSERT_EQ(lines().size(), 1u);
    const std::string line = lines()[0];
    EXPECT_LE(line.size(), kStart + kPhraseReadingMax);
    EXPECT_GE(line.size(), kStart + kPhraseReadingMax - 8) << "the kana that fitted went in";
    // The kana, and the letter typed when the reading was full, as it stands.
    std::string tail = line.substr(kStart);
    if (!tail.empty() && tail.back() == 'k') tail.pop_back();
    std::string ka;
    while (ka.size() < tail.size()) ka += euc("か");
    EXPECT_EQ(tail, ka);
}

TEST_F(Inline, SegmentsAndCandidates) {
    const std::string reading = euc("わたしのなまえはなかのです");
    const std::string typed = "eiwatashinonamaehanakanodesu ";
    std::vector<PhraseSegment> base = engine(reading);
    ASSERT_GE(base.size(), 3u);
    ASSERT_GE(base[1].candidates.size(), 2u);

    struct Case {
        const char* keys;  // after the converting Space
        std::function<std::string()> want;
    };
    PhraseConverter conv;
    std::string m;
    ASSERT_TRUE(conv.open(&m));
    auto resized = [&](size_t i, int by) {
        std::vector<PhraseSegment> segs = conv.convert(reading);
        EXPECT_TRUE(conv.resize(segs, i, by));
        return text_of(segs);
    };
    auto chosen = [&](size_t i, size_t k) {
        std::vector<PhraseSegment> segs = base;
        segs[i].chosen = k;
        return text_of(segs);
    };
    const Case cases[] = {
        {"<Enter>", [&] { return text_of(base); }},
        {"<Right><Down><Enter>", [&] { return chosen(1, 1); }},
        {"<Right> <Enter>", [&] { return chosen(1, 1); }},
        {"<Right><Down><Down><Up><Enter>", [&] { return chosen(1, 1); }},
        {"<Right><Right><Left><Down><Enter>", [&] { return chosen(1, 1); }},
        {"<Up><Enter>", [&] { return chosen(0, base[0].candidates.size() - 1); }},
        {"<Right><S-Right><Enter>", [&] { return resized(1, 1); }},
        {"<S-Left><Enter>", [&] { return resized(0, -1); }},
        // The third Space on a segment lists its candidates in the chooser
        // (on the first segment the converting Space is the first); Right
        // twice and Enter take the second.
        {"<Right>   <Right><Right><Enter><Enter>", [&] { return chosen(1, 1); }},
    };
    for (const Case& c : cases) {
        run(typed + c.keys + "<Esc><F9>y");
        EXPECT_EQ(lines(), std::vector<std::string>{"ab" + c.want()}) << c.keys;
    }
}

TEST_F(Inline, TheThirdSpaceOpensTheChooser) {
    const std::string shot = dir.file("chooser.png");
    run("eikanji   <Shot:" + shot + "><Enter><Esc><Esc><Esc><F9>y");
    Shot s;
    ASSERT_TRUE(s.load(shot));
    EXPECT_TRUE(s.text_at(kChooserQuestionCol * layout.half_width, layout.prompt_y, "?"));
    EXPECT_TRUE(
        s.char_at(kChooserQuestionCol * layout.half_width, layout.prompt_y + glyph_size, '^'));
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"}) << "? chose nothing; Esc dropped the rest";
}

TEST_F(Inline, AnAcceptedConversionIsOneUndoStep) {
    run("eiwatashinonamaehanakanodesu <Enter><Esc>u<F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab"});
    run("eiwatashinonamaehanakanodesu <Enter><Esc>u<Ctrl-r><F9>y");
    EXPECT_EQ(lines(),
              std::vector<std::string>{"ab" + text_of(engine(euc("わたしのなまえはなかのです")))});
}

TEST_F(Inline, LearnedPhrasesComeFirstAfterARestart) {
    rc("input inline\nlearn on\n");
    std::vector<PhraseSegment> segs = engine(euc("かんじ"));
    ASSERT_EQ(segs.size(), 1u);
    ASSERT_GE(segs[0].candidates.size(), 2u);
    const std::string second = segs[0].candidates[1];
    run("eikanji <Down><Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + second});
    EXPECT_EQ(read_file(kanji + "/phrases"), euc("かんじ") + "\t" + second + "\n");

    write_file(dir.file("doc.txt"), "ab\n");
    run("eikanji <Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + second});

    // "learn" off: anthy's order, and the file is left alone.
    rc("input inline\n");
    write_file(dir.file("doc.txt"), "ab\n");
    run("eikanji <Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + segs[0].candidates[0]});
    EXPECT_EQ(read_file(kanji + "/phrases"), euc("かんじ") + "\t" + second + "\n");
}

TEST_F(Inline, ADamagedPhrasesFileIsSetAsideWithAMessage) {
    rc("input inline\nlearn on\n");
    const std::string damaged = "no tab here\n";
    const std::string path = kanji + "/phrases";
    write_file(path, damaged);
    reset_all();
    set_exit_hook(throw_on_exit);
    start({"doc.txt"}, "eikanji <Enter><Esc><F9>y");
    EXPECT_TRUE(text_at(0, layout.prompt_y, path.substr(0, 60))) << "the message names " << path;
    EXPECT_EQ(run_until_leave(), 0);
    EXPECT_EQ(read_file(path + ".bad"), damaged);
    EXPECT_EQ(read_file(path), euc("かんじ") + "\t" + text_of(engine(euc("かんじ"))) + "\n");
}

TEST_F(Inline, WithoutTheSettingInsertModeReadsThePromptLine) {
    rc("");
    run("eikanji<Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + euc("かんじ")});
    // On the prompt line a space in hiragana mode ends the input: the two
    // words go in one after the other, with no conversion.
    run("eikanji kana<Enter><Esc><F9>y");
    EXPECT_EQ(lines(), std::vector<std::string>{"ab" + euc("かんじかな")});
}

}  // namespace
