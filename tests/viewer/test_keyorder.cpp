// Word recognition, stop words, the key order and the sort of the index.
#include <string>
#include <vector>

#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

const unsigned char* u(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.c_str());
}

TEST(KeyOrder, ComparesTwentyFoldedSignedBytes) {
    struct Row {
        std::string a, b;
        int expect;  // exact result
    } rows[] = {
        {"cat", "CAT", 0},  // letters fold to lower case
        {"abc", "abd", 'c' - 'd'},
        {"a", "c", -2},
        {"[", "A", '[' - 'a'},  // A is read as a, which is above [
        {"ab", "abc", 0},       // a zero byte ends as equal: prefixes match
        {"", "zzz", 0},
        {"\xA4\xAB", "\xA5\xAB", 0},                 // katakana fold onto hiragana
        {"\xB0\xA5", "\xB0\xA4", 0},                 // also the second byte of a kanji
        {"\xA4\xA2", "a", int(int8_t(0xA4)) - 'a'},  // EUC-JP sorts before ASCII
        {"\xA4\xA2", "\xA4\xA4", int(int8_t(0xA2)) - int(int8_t(0xA4))},
        {"abcdefghijklmnopqrstX", "abcdefghijklmnopqrstY", 0},  // 21st byte never counts
        {"abcdefghijklmnopqrsX", "abcdefghijklmnopqrsY", 'x' - 'y'},
        {"cat ", "cat;", ' ' - ';'},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(key_compare(u(r.a), u(r.b)), r.expect) << r.a << " vs " << r.b;
        EXPECT_EQ(sign(key_compare(u(r.b), u(r.a))), -sign(r.expect)) << r.b << " vs " << r.a;
    }
}

TEST(KeyOrder, TextPositionsRunPastTheWord) {
    ASSERT_TRUE(load_text("cat horse\ncat;dog\n"));
    // Position 1 is "cat horse", position 11 "cat;dog": they differ at the blank.
    EXPECT_EQ(compare_at(1, 11), ' ' - ';');
    // The comparison stops at the zero bytes behind the text.
    ASSERT_TRUE(load_text("dog\n"));
    EXPECT_EQ(compare_at(1, 1), 0);
}

TEST(WordChars, LettersAndHighBytes) {
    for (int c = 0; c < 256; ++c) {
        bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
        EXPECT_EQ(is_word_byte((unsigned char)c), word) << c;
    }
}

class IndexWords : public vt::ViewerTest {};

// The words of the built index, in key order, as text up to a separator.
std::vector<std::string> indexed_words() {
    std::vector<std::string> list;
    for (int k = 1; k <= words.count; ++k) {
        std::string w;
        for (uint32_t p = words.slots[size_t(k)]; is_word_byte(dict.text[p]); ++p)
            w += char(dict.text[p]);
        list.push_back(w);
    }
    return list;
}

TEST_F(IndexWords, LengthAndStopWordRules) {
    struct Row {
        std::string text;
        std::vector<std::string> words;  // in key order
    } rows[] = {
        {"of an /x/\n", {}},
        {euc("猫 /cat/\n"), {"cat"}},  // one kanji: two bytes
        {"Adj FROM The HON Conj\n", {}},
        {"the it an and to conj int pron pref suf syn ant from vi vt adv adj by of hon\n", {}},
        {"adjective fromage thee\n", {"adjective", "fromage", "thee"}},
        {"x" + euc("キャット") + " \n", {"x" + euc("キャット")}},
        {"abc4def,ghi/jk(lmn)\n", {"abc", "def", "ghi", "lmn"}},
        {"cat catch category\n", {"cat", "catch", "category"}},
        {"99 !! ab\n", {}},
        {"Pref" + std::string(40, 'x') + " hon\n", {"Pref" + std::string(40, 'x')}},  // long word
    };
    for (const Row& r : rows) {
        peldo_reset();
        load_stop_words();
        ASSERT_TRUE(load_text(r.text));
        testing::internal::CaptureStdout();
        ASSERT_EQ(build_index(), kGoOn);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(indexed_words(), r.words) << r.text;
    }
}

TEST_F(IndexWords, LatinAndKatakanaMakeOneSevenByteWord) {
    ASSERT_TRUE(load_text("/a" + euc("キャッ") + "/\n"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(build_index(), kGoOn);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(words.count, 1);
    EXPECT_EQ(words.slots[1], 2u);
    EXPECT_EQ(indexed_words()[0].size(), 7u);
}

TEST_F(IndexWords, EqualKeysKeepTheirTextOrder) {
    // Words equal in their first 20 bytes (however they differ after, in
    // letter case or katakana for hiragana) stay in the order of the text,
    // between the words that sort before and after them.
    struct Row {
        std::vector<std::string> lines;
        std::vector<int> order;  // line numbers in index order
    } rows[] = {
        {{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz",
          "abcdefghijklmnopqrstuvwxyz"},
         {0, 1, 2, 3}},
        {{"zzzz", "ABCDEFGHIJKLMNOPQRSTuvw", "abcdefghijklmnopqrstXYZ", "aaaa",
          "abcdefghijklmnopqrst"},
         {3, 1, 2, 4, 0}},
        {{"abcdefghijklmnopqrstBB", "abcdefghijklmnopqrstAA", "aaa"}, {2, 0, 1}},
        {{euc("ねこですねこですねこ"), euc("ネコデスネコデスネコ"), euc("いぬです")}, {2, 0, 1}},
    };
    for (const Row& r : rows) {
        peldo_reset();
        load_stop_words();
        std::string text;
        std::vector<uint32_t> starts;
        for (const std::string& l : r.lines) {
            starts.push_back(uint32_t(text.size() + 1));
            text += l + "\n";
        }
        ASSERT_TRUE(load_text(text));
        ASSERT_TRUE(make_index());
        std::vector<uint32_t> want;
        for (int k : r.order) want.push_back(starts[size_t(k)]);
        std::vector<uint32_t> got(words.slots.begin() + 1, words.slots.end());
        EXPECT_EQ(got, want) << r.lines[0];
    }
}

TEST_F(IndexWords, SortsIntoKeyOrder) {
    // Distinct words in scrambled order come out ascending.
    std::string text;
    for (int k = 0; k < 500; ++k) {
        int v = (k * 7919) % 500;
        text += std::string(1, char('a' + v / 26 % 26)) + char('a' + v % 26) + "q" +
                char('A' + k % 3) + "\n";
    }
    ASSERT_TRUE(load_text(text));
    testing::internal::CaptureStdout();
    ASSERT_EQ(build_index(), kGoOn);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(words.count, 500);
    for (int k = 1; k < words.count; ++k)
        EXPECT_LE(compare_at(words.slots[k], words.slots[k + 1]), 0) << k;
}

}  // namespace
