// The inline romaji table: whole romaji texts against their kana (the
// expectations go through iconv, not through the table's own converter),
// the letters still pending after each key, and Backspace on them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "inlinekana.h"

namespace {

std::string euc(const std::string& utf8) {
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 2 + 8, '\0');
    char* ip = const_cast<char*>(utf8.data());
    char* op = out.data();
    size_t il = utf8.size(), ol = out.size();
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

struct Case {
    const char* romaji;
    const char* kana;  // UTF-8
};

TEST(InlineKana, TextsBecomeTheKanaInputMethodsGive) {
    const Case cases[] = {
        {"kanji", "かんじ"},            // n before a consonant
        {"kannji", "かんじ"},           // nn
        {"kan'i", "かんい"},            // n' before a vowel
        {"kani", "かに"},               // n before a vowel is na-row
        {"hon", "ほん"},                // a final n when the reading is taken
        {"nyuuryoku", "にゅうりょく"},  // ny before a vowel
        {"ra-men", "らーめん"},         // - is the long-vowel mark
        {"kitte", "きって"},            // a doubled consonant
        {"zasshi", "ざっし"},
        {"matcha", "まっちゃ"},  // tch
        {"xa", "ぁ"},
        {"la", "ぁ"},
        {"xyu", "ゅ"},
        {"lyo", "ょ"},
        {"xtsu", "っ"},
        {"ltu", "っ"},
        {"xwa", "ゎ"},
        {"di", "ぢ"},
        {"du", "づ"},
        {"dhi", "でぃ"},
        {"thi", "てぃ"},
        {"wi", "うぃ"},
        {"we", "うぇ"},
        {"wo", "を"},
        {"fairu", "ふぁいる"},
        {"vaiorin", "ヴァいおりん"},
        {"shi", "し"},
        {"si", "し"},
        {"chi", "ち"},
        {"tsu", "つ"},
        {"ja", "じゃ"},
        {"kore,sore.", "これ、それ。"},
        {"[a]", "「あ」"},
        {"a/i", "あ・い"},
        {"q", "q"},         // a letter that starts no key stays
        {"okuR", "おくR"},  // a capital stays, for the okurigana letter
        {"k", "k"},         // a consonant alone stays when taken
        {"nn", "ん"},
        {"n", "ん"},
        {"nnn", "んん"},
    };
    for (const Case& c : cases) EXPECT_EQ(inline_romaji_text(c.romaji), euc(c.kana)) << c.romaji;
}

TEST(InlineKana, LettersWaitUntilTheyMakeAKana) {
    struct Step {
        char key;
        const char* out;      // UTF-8
        const char* pending;  // letters left
    };
    const Step steps[] = {
        {'k', "", "k"},  {'y', "", "ky"},  {'o', "きょ", ""}, {'n', "", "n"},
        {'n', "ん", ""}, {'t', "", "t"},   {'t', "っ", "t"},  {'a', "た", ""},
        {'n', "", "n"},  {'k', "ん", "k"}, {'a', "か", ""},
    };
    InlineRomaji r;
    for (const Step& s : steps) {
        EXPECT_EQ(r.feed(s.key), euc(s.out)) << s.key;
        EXPECT_EQ(r.pending(), s.pending) << s.key;
    }
}

TEST(InlineKana, BackspaceTakesBackAPendingLetter) {
    InlineRomaji r;
    r.feed('s');
    r.feed('h');
    EXPECT_TRUE(r.back());
    EXPECT_EQ(r.pending(), "s");
    EXPECT_EQ(r.feed('a'), euc("さ"));
    EXPECT_FALSE(r.back());
}

}  // namespace
