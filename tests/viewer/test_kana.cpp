// Romaji search keys: one syllable, and the conversion of a whole key.
#include <cstring>
#include <string>

#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

class Kana : public vt::ViewerTest {
  protected:
    // Converts typed as if typed in mode; the key afterwards.
    std::string convert(int mode, const std::string& typed, bool* replaced = nullptr) {
        set_mode(int16_t(mode));
        set_key(typed.c_str());
        bool r = convert_key(int(typed.size()));
        if (replaced != nullptr) *replaced = r;
        return key.text;
    }
};

TEST_F(Kana, OneSyllable) {
    struct Row {
        int mode;
        const char* key;
        int16_t pos, len;
        int16_t result;
        const char* kana;  // UTF-8
    } rows[] = {
        {1, "shi", 0, 3, 1, "し"},
        {1, "SHI", 0, 3, 1, "し"},  // case does not matter
        {1, "shi", 0, 2, 0, ""},    // sh is no syllable
        {1, "xkya", 1, 3, 1, "きゃ"},
        {1, "k", 0, 3, 0, ""},    // the zero byte shortens the syllable
                                  // to k
        {1, "a", 0, 3, 1, "あ"},  // ... or to a
        {2, "dzu", 0, 3, 1, "ヅ"},
        {2, "-", 0, 1, 1, "ー"},
        {1, "-", 0, 1, 1, "う"},
        {1, "n'", 0, 2, 1, "ん"},
        {1, "n", 0, 1, 0, ""},
        {2, "q", 0, 1, 1, "ン"},
        {1, "l", 0, 1, 0, ""},
    };
    for (const Row& r : rows) {
        set_mode(int16_t(r.mode));
        set_key(r.key);
        EXPECT_EQ(convert_syllable(r.pos, r.len), r.result) << r.key;
        EXPECT_EQ(std::string(key.kana), euc(r.kana)) << r.key;
    }
}

TEST_F(Kana, KatakanaHalfMirrorsTheHiraganaHalf) {
    for (int k = 0; k < kSyllables; ++k) {
        const char* roma_h = kana_table.field[2 * k];
        const char* roma_k = kana_table.field[2 * (kSyllables + k)];
        EXPECT_STREQ(roma_h, roma_k);
        std::string h = kana_table.field[2 * k + 1], t = kana_table.field[2 * (kSyllables + k) + 1];
        if (std::strcmp(roma_h, "-") == 0) {
            EXPECT_EQ(t, "\xA1\xBC");
            continue;
        }
        ASSERT_EQ(h.size(), t.size()) << roma_h;
        for (size_t b = 0; b < h.size(); b += 2) {
            EXPECT_EQ((unsigned char)h[b], 0xA4) << roma_h;
            EXPECT_EQ((unsigned char)t[b], 0xA5) << roma_h;
            EXPECT_EQ(h[b + 1], t[b + 1]) << roma_h;
        }
    }
}

TEST_F(Kana, KeyConversion) {
    struct Row {
        int mode;
        const char* typed;
        const char* key;  // UTF-8 kana, or the romaji left as the key
        bool replaced;
    } rows[] = {
        {1, "kitte", "きって", true},
        {1, "zasshi", "ざっし", true},
        {1, "matcha", "まっちゃ", true},  // tch: a doubled ch
        {2, "kyatchi", "キャッチ", true},
        {1, "nna", "んな", true},
        {1, "konnichi", "こんにち", true},
        {1, "kanji", "かんじ", true},
        {1, "kana", "かな", true},
        {1, "kinyoubi", "きにょうび", true},
        {1, "kan", "かん", true},
        {1, "KANJI", "かんじ", true},
        {1, "yya", "っや", true},
        {1, "wwa", "っわ", true},
        {1, "-", "う", true},
        {2, "-", "ー", true},
        {1, "sushi", "すし", true},
        {2, "koohii", "コオヒイ", true},
        {2, "koohi-", "コオヒー", true},
        {1, "tokyo", "ときょ", true},
        {1, "kal", "か", true},
        {1, "lemon", "lemon'", false},
        {1, "LEMON", "lemon'", false},
        {1, "zi", "ずぃ", true},
        {1, "ji", "じ", true},
        {1, "ye", "え", true},
        {1, "we", "ゑ", true},
        {1, "wi", "ゐ", true},
        {2, "dzu", "ヅ", true},
        {1, "n'", "ん", true},
        {1, "shinbun", "しんぶん", true},
        {2, "konpyu-ta-", "コンピューター", true},
    };
    for (const Row& r : rows) {
        bool replaced = false;
        EXPECT_EQ(convert(r.mode, r.typed, &replaced), euc(r.key)) << r.typed;
        EXPECT_EQ(replaced, r.replaced) << r.typed;
    }
}

TEST_F(Kana, LongKeysFitTheField) {
    // 29 typed characters make at most 58 bytes of kana: 28 vowels and a
    // final n, which gets its apostrophe.
    std::string typed = std::string(28, 'a') + "n";
    std::string kana;
    for (int k = 0; k < 28; ++k) kana += euc("あ");
    EXPECT_EQ(convert(1, typed), kana + euc("ん"));
    // A key whose first syllable fails stays romaji, apostrophe and all.
    std::string lk;
    for (int k = 0; k < 14; ++k) lk += "lk";
    EXPECT_EQ(convert(1, lk + "n"), lk + "n'");
}

TEST_F(Kana, UntypedKeyIsTheLastSearchedKey) {
    // Enter alone keeps the key of the last search: its kana do not convert
    // again, and an earlier romaji key gets no apostrophe.
    EXPECT_EQ(convert(1, "neko"), euc("ねこ"));
    EXPECT_FALSE(convert_key(0));
    EXPECT_EQ(std::string(key.text), euc("ねこ"));
    set_mode(1);
    set_key("kan");
    EXPECT_TRUE(convert_key(0));
    EXPECT_EQ(std::string(key.text), euc("かん"));
}

}  // namespace
