// The phrase converter on anthy: the editor's layers over the engine (the
// punctuation typed, the dictionaries' words, the learned phrases and the
// segmentation they correct), resizing, and the kana swaps of F7 and F8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/dict_fixture.h"
#include "phrase.h"

namespace {

struct Converter {
    PhraseConverter c;
    explicit Converter(bool learn) {
        std::string m;
        EXPECT_TRUE(c.open(&m)) << m;
        if (learn) {
            EXPECT_TRUE(c.start_learning("phrases", "", LearnFiles{}, &m)) << m;
        }
    }
    // Teaches reading -> word as an accepted one-segment conversion.
    void teach(const char* reading, const char* word) {
        std::string m;
        EXPECT_TRUE(c.accept({PhraseSegment{euc(reading), {euc(word)}, 0}}, &m)) << m;
    }
    std::string text(const char* reading) {
        std::string t;
        for (const PhraseSegment& s : c.convert(euc(reading))) t += s.text();
        return t;
    }
};

TEST(Phrase, LearnedWordsAndTheSegmentationTheyCorrect) {
    struct Case {
        const char* reading;
        const char* learned_reading;  // taught first
        const char* learned_word;
        const char* want;  // the whole first choice, or a part of it
    };
    const Case cases[] = {
        // A word learned alone comes first when typed with a particle after
        // it, in the same segment or across the engine's segments.
        {"せくしょんをさんしょうすること", "さんしょう", "参照", "参照すること"},
        // A particle the engine took into the next word goes back.
        {"すてーたすはいかのとおり", "いか", "以下", "は以下の"},
        // Kana the engine keeps stay kana.
        {"していません", "してい", "指定", "していません"},
    };
    for (const Case& c : cases) {
        Converter learned(true);
        learned.teach(c.learned_reading, c.learned_word);
        std::string got = learned.text(c.reading);
        EXPECT_NE(got.find(euc(c.want)), std::string::npos) << c.reading << ": " << got;
        // The reading is the same whatever the segments.
        std::string joined;
        for (const PhraseSegment& s : learned.c.convert(euc(c.reading))) joined += s.reading;
        EXPECT_EQ(joined, euc(c.reading)) << c.reading;
    }
}

TEST(Phrase, PunctuationStaysAsTypedAndDictionaryWordsAreOffered) {
    Converter conv(false);
    conv.c.set_word_source([](std::string_view r) {
        return r == euc("かんじ") ? std::vector<std::string>{euc("漢字"), euc("感字")}
                                  : std::vector<std::string>{};
    });
    std::vector<PhraseSegment> segs = conv.c.convert(euc("かんじ、かな。"));
    std::string text;
    bool offered = false;
    for (const PhraseSegment& s : segs) {
        text += s.text();
        for (const std::string& w : s.candidates) offered |= w == euc("感字");
    }
    EXPECT_NE(text.find(euc("、")), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), euc("。"));
    EXPECT_TRUE(offered) << "the word source's word is among the candidates";
}

TEST(Phrase, ResizeKeepsTheReadingAndItsBounds) {
    Converter conv(false);
    const std::string reading = euc("わたしのなまえはなかのです");
    std::vector<PhraseSegment> segs = conv.c.convert(reading);
    ASSERT_GE(segs.size(), 2u);
    auto joined = [&] {
        std::string r;
        for (const PhraseSegment& s : segs) r += s.reading;
        return r;
    };
    const std::string first = segs[0].reading;
    EXPECT_FALSE(conv.c.resize(segs, segs.size() - 1, 1)) << "the last segment cannot grow";
    EXPECT_FALSE(conv.c.resize(segs, 0, -static_cast<int>(first.size() / 2))) << "one kana stays";
    EXPECT_TRUE(conv.c.resize(segs, 0, 1));
    EXPECT_EQ(segs[0].reading, first + reading.substr(first.size(), 2));
    EXPECT_EQ(joined(), reading);
    EXPECT_TRUE(conv.c.resize(segs, 0, -2));
    EXPECT_EQ(segs[0].reading.size(), first.size() - 2);
    EXPECT_EQ(joined(), reading);
}

TEST(Phrase, KanaSwaps) {
    EXPECT_EQ(phrase_katakana(euc("かんじ、ab")), euc("カンジ、ab"));
    EXPECT_EQ(phrase_hiragana(euc("カンジ漢字")), euc("かんじ漢字"));
    EXPECT_EQ(phrase_hiragana(euc("ヴァ")), euc("ヴぁ")) << "ヴ has no hiragana in EUC-JP";
}

}  // namespace
