// The romaji table and convert_romaji: table shape, the documented examples,
// the modes and markers, and the failures.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "romaji.h"

namespace {

// 7-bit JIS bytes of a UTF-8 string, through the C library's converter, so the
// expectations do not come from the table under test.
std::string jis(const char* utf8) {
    // EUC-JP stores a kana or kanji as its two JIS bytes with the top bit set, so converting to
    // EUC-JP and clearing that bit below gives 7-bit JIS: あ is A4 A2 in EUC-JP and 24 22 here.
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[256], out[256];
    std::strncpy(in, utf8, sizeof in - 1);
    // strncpy adds no NUL when the source fills the space it was given, so the last byte is set by
    // hand; text beyond 255 bytes is cut.
    in[sizeof in - 1] = '\0';
    char* ip = in;
    char* op = out;
    size_t il = std::strlen(in), ol = sizeof out;
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    // iconv has moved op past the last byte it wrote, so out to op is the result; iconv adds no
    // NUL of its own.
    std::string s(out, op);
    for (char& c : s) c = static_cast<char>(c & 0x7F);
    return s;
}

// What one call of convert_romaji gave back; out holds the bytes up to the first NUL.
struct Converted {
    int ok;
    int is_jis;
    std::string out;
};

// Runs one line through convert_romaji with the mode and markers as earlier calls left them.
// outsize is the size the converter is told, so it must not exceed the 1024 bytes of buf.
Converted convert(const char* line, int outsize = 1024) {
    char buf[1024];
    // Filling with X rather than zeros means that the NUL which ends out can only come from
    // convert_romaji.
    std::memset(buf, 'X', sizeof buf);
    Converted r{};
    r.ok = convert_romaji(line, buf, outsize, &r.is_jis);
    r.out = buf;
    return r;
}

class Romaji : public ::testing::Test {
  protected:
    // Mode and marker state outlive a call, so each test has to start from a reset to be
    // independent of the one before.
    void SetUp() override { romaji_reset(); }
};

// Checks the table against itself: stored key lengths, no key twice, the katakana derived from the
// hiragana, and the number of keys of each length.
TEST_F(Romaji, TableShape) {
    int by_len[4] = {};
    for (int i = 0; i < kRomajiEntries; ++i) {
        const RomajiEntry& e = romaji_entry(i);
        ASSERT_EQ(static_cast<int>(std::strlen(e.key)), e.keylen);
        ++by_len[static_cast<int>(e.keylen)];
        // Comparing only with later entries covers each pair once; with 150 entries that is 11175
        // comparisons.
        for (int j = i + 1; j < kRomajiEntries; ++j) EXPECT_STRNE(e.key, romaji_entry(j).key);
        // Katakana is hiragana moved from row 4 to row 5, except "-".
        std::string kata = e.hira;
        // Only the first byte of each pair may be changed, hence the step of 2: い is 24 24 and
        // must become 25 24, while changing both bytes would give 25 25, another kana.
        for (size_t k = 0; k < kata.size(); k += 2)
            if (kata[k] == 0x24) kata[k] = 0x25;
        // The hiragana side of "-" is う, so moving the row would give ウ, but the katakana side is
        // the long vowel mark.
        if (std::string(e.key) == "-")
            EXPECT_EQ(std::string(e.kata), jis("ー"));
        else
            EXPECT_EQ(std::string(e.kata), kata) << e.key;
    }
    // The three counts add up to 150, the number of rows that EveryKey lists.
    EXPECT_EQ(by_len[1], 14);
    EXPECT_EQ(by_len[2], 80);
    EXPECT_EQ(by_len[3], 56);
    for (const char* k : {"a", ",", "-", "`", "'", ".", "!", "?", "#", "e", "i", "n", "o", "u"})
        EXPECT_NE(romaji_find(k), nullptr) << k;
    // Beginnings of keys and doubled consonants are not entries: "tt" is missing here although
    // convert_romaji accepts it before a syllable.
    for (const char* k : {"k", "nj", "nji", "wu", "yi", "tt"})
        EXPECT_EQ(romaji_find(k), nullptr) << k;
}

// Every key against its kana written out independently.
TEST_F(Romaji, EveryKey) {
    struct {
        const char* key;
        const char* hira;
    } rows[] = {
        {",", "、"},     {"-", "う"},     {"`", "「"},     {"'", "」"},     {".", "。"},
        {"!", "！"},     {"?", "？"},     {"#", "＃"},     {"a", "あ"},     {"i", "い"},
        {"u", "う"},     {"e", "え"},     {"o", "お"},     {"ba", "ば"},    {"be", "べ"},
        {"bi", "び"},    {"bo", "ぼ"},    {"bu", "ぶ"},    {"bya", "びゃ"}, {"byo", "びょ"},
        {"cha", "ちゃ"}, {"che", "ちぇ"}, {"chi", "ち"},   {"cho", "ちょ"}, {"chu", "ちゅ"},
        {"cya", "ちゃ"}, {"cye", "ちぇ"}, {"cyi", "ち"},   {"cyo", "ちょ"}, {"cyu", "ちゅ"},
        {"da", "だ"},    {"de", "で"},    {"di", "でぃ"},  {"do", "ど"},    {"du", "どぅ"},
        {"fa", "ふぁ"},  {"fe", "ふぇ"},  {"fi", "ふぃ"},  {"fo", "ふぉ"},  {"fu", "ふ"},
        {"ga", "が"},    {"ge", "げ"},    {"gi", "ぎ"},    {"go", "ご"},    {"gu", "ぐ"},
        {"gya", "ぎゃ"}, {"gyo", "ぎょ"}, {"gyu", "ぎゅ"}, {"ha", "は"},    {"he", "へ"},
        {"hi", "ひ"},    {"ho", "ほ"},    {"hu", "ふ"},    {"hya", "ひゃ"}, {"hye", "ひぇ"},
        {"hyo", "ひょ"}, {"hyu", "ひゅ"}, {"ja", "じゃ"},  {"je", "じぇ"},  {"ji", "じ"},
        {"jo", "じょ"},  {"ju", "じゅ"},  {"jya", "じゃ"}, {"jye", "じぇ"}, {"jyi", "じ"},
        {"jyo", "じょ"}, {"jyu", "じゅ"}, {"ka", "か"},    {"ke", "け"},    {"ki", "き"},
        {"ko", "こ"},    {"ku", "く"},    {"kya", "きゃ"}, {"kye", "きぇ"}, {"kyo", "きょ"},
        {"kyu", "きゅ"}, {"ma", "ま"},    {"me", "め"},    {"mi", "み"},    {"mo", "も"},
        {"mu", "む"},    {"na", "な"},    {"ne", "ね"},    {"ni", "に"},    {"no", "の"},
        {"nu", "ぬ"},    {"nya", "にゃ"}, {"nye", "にぇ"}, {"nyo", "にょ"}, {"nyu", "にゅ"},
        {"n", "ん"},     {"n'", "ん"},    {"pa", "ぱ"},    {"pe", "ぺ"},    {"pi", "ぴ"},
        {"po", "ぽ"},    {"pu", "ぷ"},    {"pya", "ぴゃ"}, {"pye", "ぴぇ"}, {"pyo", "ぴょ"},
        {"pyu", "ぴゅ"}, {"ra", "ら"},    {"re", "れ"},    {"ri", "り"},    {"ro", "ろ"},
        {"ru", "る"},    {"rya", "りゃ"}, {"rye", "りぇ"}, {"ryo", "りょ"}, {"ryu", "りゅ"},
        {"sa", "さ"},    {"se", "せ"},    {"sha", "しゃ"}, {"she", "しぇ"}, {"shi", "し"},
        {"sho", "しょ"}, {"shu", "しゅ"}, {"si", "し"},    {"so", "そ"},    {"su", "す"},
        {"sya", "しゃ"}, {"sye", "しぇ"}, {"syi", "し"},   {"syo", "しょ"}, {"syu", "しゅ"},
        {"ta", "た"},    {"te", "て"},    {"ti", "ち"},    {"to", "と"},    {"tsu", "つ"},
        {"t-", "っ"},    {"tu", "つ"},    {"tya", "ちゃ"}, {"tye", "ちぇ"}, {"tyi", "ち"},
        {"tyo", "ちょ"}, {"tyu", "ちゅ"}, {"wa", "わ"},    {"we", "ゑ"},    {"wi", "ゐ"},
        {"wo", "を"},    {"ya", "や"},    {"ye", "え"},    {"yo", "よ"},    {"yu", "ゆ"},
        {"za", "ざ"},    {"ze", "ぜ"},    {"zi", "ずぃ"},  {"zo", "ぞ"},    {"zu", "ず"},
    };
    // With equal counts, and TableShape showing that no key occurs twice, finding each row's key
    // below means that no table entry goes unchecked.
    ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<size_t>(kRomajiEntries));
    for (auto& r : rows) {
        const RomajiEntry* e = romaji_find(r.key);
        ASSERT_NE(e, nullptr) << r.key;
        EXPECT_EQ(std::string(e->hira), jis(r.hira)) << r.key;
        // Each key is also converted as a whole line from the reset state. This tests the choice
        // of the longest key: "n'" must give ん alone, not ん followed by the bracket that "'"
        // stands for.
        romaji_reset();
        Converted c = convert(r.key);
        EXPECT_EQ(c.ok, 1) << r.key;
        EXPECT_EQ(c.out, jis(r.hira)) << r.key;
    }
    // Symbols keep their row-1 code in katakana.
    for (const char* k : {",", ".", "?", "!", "`", "'", "#"})
        EXPECT_STREQ(romaji_find(k)->kata, romaji_find(k)->hira) << k;
}

// Lines converted from the start of a run in the given mode; the label is the
// status line's after the conversion.
TEST_F(Romaji, Lines) {
    // mode is 0 hiragana, 1 ASCII, 2 katakana or 3 two-byte ASCII. "|" switches between the kana:
    // "|kata|kana" goes to katakana and back, so the label ends as hiragana. "~" enters ASCII, and
    // a "~" met in ASCII or mode 3 returns to hiragana and ends the conversion with success, so
    // "~abc~def" gives only "abc". A backslash is dropped before "~" or "|" and kept before other
    // characters, as in "d\e".
    struct Row {
        int mode;
        const char* line;
        int ok;
        int is_jis;
        std::string out;
        const char* label_after;
    } rows[] = {
        {0, "kanji", 1, 1, jis("かんじ"), "hiragana"},
        {0, "kka", 1, 1, jis("っか"), "hiragana"},
        {0, "t-ta", 1, 1, jis("った"), "hiragana"},
        {0, "na", 1, 1, jis("な"), "hiragana"},
        {0, "n'a", 1, 1, jis("んあ"), "hiragana"},
        {0, "nna", 1, 1, jis("んな"), "hiragana"},
        {0, "ra-men", 1, 1, jis("らうめん"), "hiragana"},
        {2, "ra-men", 1, 1, jis("ラーメン"), "katakana"},
        {0, "|kata|kana", 1, 1, jis("カタかな"), "hiragana"},
        {0, "|kata", 1, 1, jis("カタ"), "katakana"},
        {0, "kata|", 1, 1, jis("かた"), "katakana"},
        {2, "|kana", 1, 1, jis("カナ"), "katakana"},
        {0, "zizididuyewiwecyi", 1, 1, jis("ずぃずぃでぃどぅえゐゑち"), "hiragana"},
        {0, "", 1, 1, "", "hiragana"},
        {0, "~abc~def", 1, 0, "abc", "hiragana"},
        {0, "~abc", 1, 0, "abc", "ascii"},
        {1, "a b\\~c\\|d\\e", 1, 0, "a b~c|d\\e", "ascii"},
        {1, "ab~cd", 1, 0, "ab", "hiragana"},
        {1, "|ab", 1, 0, "ab", "ascii"},
        {3, "A1", 1, 1, "\x23\x41\x23\x31", "jascii"},
        {3, "A~b", 1, 1, "\x23\x41", "hiragana"},
        {3, "~A", 1, 0, "A", "ascii"},
        // Failures keep what had been converted before them.
        {0, "ka ki", 0, 1, jis("か"), "hiragana"},
        {2, "ka ki", 0, 1, jis("カ"), "katakana"},
        {0, "kaK", 0, 0, jis("か"), "hiragana"},
        {0, "ka1", 0, 0, jis("か"), "hiragana"},
        {0, "ka||ki", 0, 0, jis("か"), "katakana"},
        {0, "ka| ki", 0, 0, jis("か"), "katakana"},
        {3, "A B", 0, 0, "\x23\x41", "jascii"},
    };
    for (auto& r : rows) {
        // The reset has to precede set_input_mode, since it goes back to hiragana and would undo
        // the row's mode.
        romaji_reset();
        set_input_mode(r.mode);
        Converted c = convert(r.line);
        EXPECT_EQ(c.ok, r.ok) << r.line;
        EXPECT_EQ(c.is_jis, r.is_jis) << r.line;
        EXPECT_EQ(c.out, r.out) << r.line;
        // The label is read after the conversion because markers in the line change it, even when
        // the line then fails: "ka||ki" leaves katakana.
        EXPECT_STREQ(input_mode_label(), r.label_after) << r.line;
    }
}

// There is no reset between the calls, so their order is the test: each line starts in the state
// the previous one left. "x~y" starts in ASCII, gives "x" and leaves hiragana, which is why the
// last "ka" is か.
TEST_F(Romaji, MarkersLastAcrossLines) {
    EXPECT_EQ(convert("|ka").out, jis("カ"));
    EXPECT_EQ(convert("ka").out, jis("カ"));
    EXPECT_EQ(convert("ka|ka").out, jis("カか"));
    EXPECT_EQ(convert("~ab").out, "ab");
    EXPECT_EQ(convert("ka").out, "ka");
    EXPECT_EQ(convert("x~y").out, "x");
    EXPECT_EQ(convert("ka").out, jis("か"));
    EXPECT_EQ(input.input_mode, 0);
}

// Request 4 steps to the next mode, 0 to 1 to 2 to 3 and back to 0, so the rows depend on their
// order. Requests 7 and -1 come after mode 1 and are expected to show mode 1 still.
TEST_F(Romaji, Modes) {
    struct {
        int request;
        int mode;
        int kana;
        int english;
        int jascii;
        const char* label;
    } rows[] = {
        {4, 1, 0, 1, 0, "ascii"},    {4, 2, 0, 0, 0, "katakana"}, {4, 3, 1, 1, 1, "jascii"},
        {4, 0, 1, 0, 0, "hiragana"}, {3, 3, 1, 1, 1, "jascii"},   {1, 1, 0, 1, 0, "ascii"},
        {7, 1, 0, 1, 0, "ascii"},    {-1, 1, 0, 1, 0, "ascii"},   {0, 0, 1, 0, 0, "hiragana"},
    };
    for (auto& r : rows) {
        set_input_mode(r.request);
        EXPECT_EQ(input.input_mode, r.mode) << r.request;
        EXPECT_EQ(input.kana_column, r.kana);
        EXPECT_EQ(input.english_flag, r.english);
        EXPECT_EQ(input.jascii_flag, r.jascii);
        EXPECT_STREQ(input_mode_label(), r.label);
    }
    // A marker changes the flags, not the mode number.
    set_input_mode(0);
    convert("|a");
    EXPECT_EQ(input.input_mode, 0);
    EXPECT_STREQ(input_mode_label(), "katakana");
    set_input_mode(4);
    // The step starts from the mode number, still 0, and so reaches 1; counted from the katakana
    // now in force it would reach 3.
    EXPECT_EQ(input.input_mode, 1);
}

// Output that would not fit is refused without writing past the buffer.
TEST_F(Romaji, OutputLimit) {
    // One byte more than the size of 7 passed below, so that buf[7] shows any write past the
    // limit.
    char buf[8];
    int is_jis = 0;
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(convert_romaji("kakaka", buf, 7, &is_jis), 1);  // six bytes and the NUL
    EXPECT_EQ(std::string(buf), jis("かかか"));
    std::memset(buf, 'X', sizeof buf);
    // Three kana and the NUL fill the 7 bytes; a fourth would need 9. The call fails, but the
    // three already converted stay, properly terminated.
    EXPECT_EQ(convert_romaji("kakakaka", buf, 7, &is_jis), 0);
    EXPECT_EQ(std::string(buf), jis("かかか"));
    EXPECT_EQ(buf[7], 'X');
    set_input_mode(1);
    std::memset(buf, 'X', sizeof buf);
    // In ASCII each letter takes one byte, so six letters and the NUL fit and "g" is refused.
    EXPECT_EQ(convert_romaji("abcdefgh", buf, 7, &is_jis), 0);
    EXPECT_EQ(std::string(buf), "abcdef");
    EXPECT_EQ(buf[7], 'X');
    set_input_mode(3);
    // Mode 3 writes two bytes a letter, 0x23 (the character #) and then the ASCII code. Three
    // letters and the NUL take 7 of the 8 bytes, and the fourth letter would need 9.
    EXPECT_EQ(convert_romaji("abcd", buf, 8, &is_jis), 0);
    EXPECT_EQ(std::string(buf), "#a#b#c");
}

}  // namespace

// A doubled consonant is a small tsu before the syllable; nn stays two n.
// failed_at is the offset of the first letter left unconverted (-1: none).
TEST_F(Romaji, DoubledConsonants) {
    // When a row fails, kana is what was converted before the stop. In "akkq" the first k already
    // became っ, so the failure is at the second k, offset 2. "matcha" shows that t before ch
    // doubles too, although the letters differ.
    struct Row {
        int mode;
        const char* line;
        const char* kana;  // UTF-8; the whole line when failed_at is -1
        int failed_at;
    } rows[] = {
        {0, "kitte", "きって", -1},
        {0, "yukkuri", "ゆっくり", -1},
        {0, "matcha", "まっちゃ", -1},
        {0, "zasshi", "ざっし", -1},
        {0, "roppyaku", "ろっぴゃく", -1},
        {0, "bbaddeffoggahhijjikkemmoppirressettsuwwayyozzuccha",
         "っばっでっふぉっがっひっじっけっもっぴっれっせっつっわっよっずっちゃ", -1},
        {2, "kitte", "キッテ", -1},
        {2, "matcha", "マッチャ", -1},
        {0, "nna", "んな", -1},
        {0, "onnna", "おんんな", -1},
        {0, "kk", "っ", 1},
        {0, "akkq", "あっ", 2},
        {0, "ttsa", "っ", 1},
        {0, "aq", "あ", 1},
    };
    for (const Row& r : rows) {
        romaji_reset();
        set_input_mode(r.mode);
        Converted c = convert(r.line);
        EXPECT_EQ(c.ok, r.failed_at < 0 ? 1 : 0) << r.line;
        // A successful conversion must report -1, so an offset left by an earlier failing row
        // would be noticed here.
        EXPECT_EQ(romaji_failed_at(), r.failed_at) << r.line;
        EXPECT_EQ(c.out, jis(r.kana)) << r.line;
    }
}
