// Romaji table, input mode and convert_romaji.
#include "romaji.h"

#include <array>
#include <cassert>
#include <cstring>

namespace {
InputState input_rec;
}  // namespace
const InputState& input = input_rec;

namespace {

// The table as it is written down: key and hiragana (UTF-8 in this source).
// The 7-bit JIS strings and the katakana column are derived from it below.
struct SourceEntry {
    const char* key;
    const char* hira;
};

constexpr SourceEntry kSource[] = {
    // symbols
    {",", "、"},
    {"-", "う"},
    {"`", "「"},
    {"'", "」"},
    {".", "。"},
    {"!", "！"},
    {"?", "？"},
    {"#", "＃"},
    // vowels
    {"a", "あ"},
    {"i", "い"},
    {"u", "う"},
    {"e", "え"},
    {"o", "お"},
    {"ba", "ば"},
    {"be", "べ"},
    {"bi", "び"},
    {"bo", "ぼ"},
    {"bu", "ぶ"},
    {"bya", "びゃ"},
    {"byo", "びょ"},
    {"cha", "ちゃ"},
    {"che", "ちぇ"},
    {"chi", "ち"},
    {"cho", "ちょ"},
    {"chu", "ちゅ"},
    {"cya", "ちゃ"},
    {"cye", "ちぇ"},
    {"cyi", "ち"},
    {"cyo", "ちょ"},
    {"cyu", "ちゅ"},
    {"da", "だ"},
    {"de", "で"},
    {"di", "でぃ"},
    {"do", "ど"},
    {"du", "どぅ"},
    {"fa", "ふぁ"},
    {"fe", "ふぇ"},
    {"fi", "ふぃ"},
    {"fo", "ふぉ"},
    {"fu", "ふ"},
    {"ga", "が"},
    {"ge", "げ"},
    {"gi", "ぎ"},
    {"go", "ご"},
    {"gu", "ぐ"},
    {"gya", "ぎゃ"},
    {"gyo", "ぎょ"},
    {"gyu", "ぎゅ"},
    {"ha", "は"},
    {"he", "へ"},
    {"hi", "ひ"},
    {"ho", "ほ"},
    {"hu", "ふ"},
    {"hya", "ひゃ"},
    {"hye", "ひぇ"},
    {"hyo", "ひょ"},
    {"hyu", "ひゅ"},
    {"ja", "じゃ"},
    {"je", "じぇ"},
    {"ji", "じ"},
    {"jo", "じょ"},
    {"ju", "じゅ"},
    {"jya", "じゃ"},
    {"jye", "じぇ"},
    {"jyi", "じ"},
    {"jyo", "じょ"},
    {"jyu", "じゅ"},
    {"ka", "か"},
    {"ke", "け"},
    {"ki", "き"},
    {"ko", "こ"},
    {"ku", "く"},
    {"kya", "きゃ"},
    {"kye", "きぇ"},
    {"kyo", "きょ"},
    {"kyu", "きゅ"},
    {"ma", "ま"},
    {"me", "め"},
    {"mi", "み"},
    {"mo", "も"},
    {"mu", "む"},
    {"na", "な"},
    {"ne", "ね"},
    {"ni", "に"},
    {"no", "の"},
    {"nu", "ぬ"},
    {"nya", "にゃ"},
    {"nye", "にぇ"},
    {"nyo", "にょ"},
    {"nyu", "にゅ"},
    {"n", "ん"},
    {"n'", "ん"},
    {"pa", "ぱ"},
    {"pe", "ぺ"},
    {"pi", "ぴ"},
    {"po", "ぽ"},
    {"pu", "ぷ"},
    {"pya", "ぴゃ"},
    {"pye", "ぴぇ"},
    {"pyo", "ぴょ"},
    {"pyu", "ぴゅ"},
    {"ra", "ら"},
    {"re", "れ"},
    {"ri", "り"},
    {"ro", "ろ"},
    {"ru", "る"},
    {"rya", "りゃ"},
    {"rye", "りぇ"},
    {"ryo", "りょ"},
    {"ryu", "りゅ"},
    {"sa", "さ"},
    {"se", "せ"},
    {"sha", "しゃ"},
    {"she", "しぇ"},
    {"shi", "し"},
    {"sho", "しょ"},
    {"shu", "しゅ"},
    {"si", "し"},
    {"so", "そ"},
    {"su", "す"},
    {"sya", "しゃ"},
    {"sye", "しぇ"},
    {"syi", "し"},
    {"syo", "しょ"},
    {"syu", "しゅ"},
    {"ta", "た"},
    {"te", "て"},
    {"ti", "ち"},
    {"to", "と"},
    {"tsu", "つ"},
    {"t-", "っ"},
    {"tu", "つ"},
    {"tya", "ちゃ"},
    {"tye", "ちぇ"},
    {"tyi", "ち"},
    {"tyo", "ちょ"},
    {"tyu", "ちゅ"},
    {"wa", "わ"},
    {"we", "ゑ"},
    {"wi", "ゐ"},
    {"wo", "を"},
    {"ya", "や"},
    {"ye", "え"},
    {"yo", "よ"},
    {"yu", "ゆ"},
    {"za", "ざ"},
    {"ze", "ぜ"},
    {"zi", "ずぃ"},
    {"zo", "ぞ"},
    {"zu", "ず"},
};
static_assert(sizeof(kSource) / sizeof(kSource[0]) == kRomajiEntries,
              "the romaji table has 150 entries");

constexpr int kHiraganaRow = 0x24;
constexpr int kKatakanaRow = 0x25;
constexpr int kLongVowel = 0x213C;  // ー, the katakana of the key "-"

// Decodes one UTF-8 character at s[*i] and advances *i.
constexpr unsigned decode_utf8(const char* s, int* i) {
    unsigned c = static_cast<unsigned char>(s[*i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    ++*i;
    for (int k = 0; k < extra; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[*i]) & 0x3F);
        ++*i;
    }
    return cp;
}

// JIS X 0208 code of a character of the table: hiragana lie in row 4 in
// Unicode order; the row-1 symbols are listed.
constexpr int jis_of(unsigned cp) {
    if (cp >= 0x3041 && cp <= 0x3093) return (kHiraganaRow << 8) | (0x21 + (cp - 0x3041));
    switch (cp) {
        case 0x3001:
            return 0x2122;  // 、
        case 0x3002:
            return 0x2123;  // 。
        case 0xFF1F:
            return 0x2129;  // ？
        case 0xFF01:
            return 0x212A;  // ！
        case 0x300C:
            return 0x2156;  // 「
        case 0x300D:
            return 0x2157;  // 」
        case 0xFF03:
            return 0x2174;  // ＃
    }
    return -1;
}

constexpr RomajiEntry build_entry(const SourceEntry& s) {
    RomajiEntry e{};
    int n = 0;
    while (s.key[n] != '\0') {
        e.key[n] = s.key[n];
        ++n;
    }
    e.keylen = static_cast<char>(n);
    int i = 0, o = 0;
    while (s.hira[i] != '\0') {
        int jis = jis_of(decode_utf8(s.hira, &i));
        if (jis < 0 || o + 2 > kKanaMax) throw "character outside the romaji table's kana";
        int row = jis >> 8, cell = jis & 0xFF;
        e.hira[o] = static_cast<char>(row);
        e.hira[o + 1] = static_cast<char>(cell);
        e.kata[o] = static_cast<char>(row == kHiraganaRow ? kKatakanaRow : row);
        e.kata[o + 1] = static_cast<char>(cell);
        o += 2;
    }
    if (n == 1 && e.key[0] == '-') {
        e.kata[0] = static_cast<char>(kLongVowel >> 8);
        e.kata[1] = static_cast<char>(kLongVowel & 0xFF);
    }
    return e;
}

constexpr std::array<RomajiEntry, kRomajiEntries> build_table() {
    std::array<RomajiEntry, kRomajiEntries> t{};
    for (int i = 0; i < kRomajiEntries; ++i) t[i] = build_entry(kSource[i]);
    return t;
}

constexpr std::array<RomajiEntry, kRomajiEntries> kTable = build_table();

constexpr int count_keys_of_length(int len) {
    int n = 0;
    for (const RomajiEntry& e : kTable) n += e.keylen == len;
    return n;
}
static_assert(count_keys_of_length(1) == 14 && count_keys_of_length(2) == 80 &&
                  count_keys_of_length(3) == 56,
              "14 one-letter, 80 two-letter and 56 three-letter keys");

constexpr bool keys_unique() {
    for (int i = 0; i < kRomajiEntries; ++i)
        for (int j = i + 1; j < kRomajiEntries; ++j) {
            const RomajiEntry& a = kTable[i];
            const RomajiEntry& b = kTable[j];
            if (a.keylen == b.keylen && a.key[0] == b.key[0] && a.key[1] == b.key[1] &&
                a.key[2] == b.key[2])
                return false;
        }
    return true;
}
static_assert(keys_unique(), "romaji keys are unique");

// Flags of each mode number: kana column, english flag, jascii flag.
struct ModeFlags {
    int kana_column;
    int english;
    int jascii;
};
constexpr ModeFlags kModes[] = {
    {1, 0, 0},  // 0 hiragana
    {0, 1, 0},  // 1 ascii
    {0, 0, 0},  // 2 katakana
    {1, 1, 1},  // 3 jascii
};
constexpr int kModeCount = 4;
constexpr int kNextMode = 4;  // the cycle request of set_input_mode

// Longest match at p: three characters, then two, then one.
const RomajiEntry* lookup_at(const char* p) {
    for (int len = kRomajiKeyMax; len >= 1; --len) {
        for (const RomajiEntry& e : kTable) {
            if (e.keylen == len && std::strncmp(e.key, p, len) == 0) return &e;
        }
    }
    return nullptr;
}

// Output under construction: refuses any byte beyond its size.
struct Out {
    char* buf;
    int size;
    int len;
};

bool put(Out& o, char c) {
    if (o.len + 1 >= o.size) return false;
    o.buf[o.len++] = c;
    o.buf[o.len] = '\0';
    return true;
}

bool put_str(Out& o, const char* s) {
    int n = static_cast<int>(std::strlen(s));
    if (o.len + n >= o.size) return false;
    std::memcpy(o.buf + o.len, s, n + 1);
    o.len += n;
    return true;
}

// The lowest and highest byte of a JIS row-3 cell.
constexpr unsigned char kJisCellMin = 0x21;
constexpr unsigned char kJisCellMax = 0x7E;
constexpr char kJisRow3 = 0x23;

// Offset of the first character the last convert_romaji could not convert.
int failed_at = -1;

int convert_english(const char* line, const char* p, Out& o, int* is_jis) {
    // Every output byte of a jascii line is part of a row-3 code, even when a
    // "~" later in the line switches back to hiragana.
    int jascii_line = input_rec.jascii_flag;
    for (; *p != '\0'; ++p) {
        char c = *p;
        if (c == '~') {
            input_rec.english_flag = 0;
            input_rec.jascii_flag = 0;
            input_rec.kana_column = 1;
            break;
        }
        if (input_rec.english_flag && c == '\\' && (p[1] == '~' || p[1] == '|')) c = *++p;
        if (input_rec.jascii_flag) {
            unsigned char u = static_cast<unsigned char>(c);
            // A blank or control character has no row-3 code; its bytes would not be EUC-JP.
            if (u < kJisCellMin || u > kJisCellMax) {
                failed_at = static_cast<int>(p - line);
                return 0;
            }
            const char code[3] = {kJisRow3, c, '\0'};
            if (!put_str(o, code)) return 0;
            continue;
        }
        if (!put(o, c)) return 0;
    }
    if (jascii_line) *is_jis = 1;
    return 1;
}

// Small tsu, hiragana and katakana, in 7-bit JIS.
constexpr char kSmallTsuHira[] = "\x24\x43";
constexpr char kSmallTsuKata[] = "\x25\x43";

// A consonant doubled (kk, tt, ...) or the t of "tch" stands for a small
// tsu before the syllable that follows; nn is no doubled consonant (n is a
// syllable of its own).
bool doubled_consonant(const char* p) {
    char c = p[0];
    if (c < 'a' || c > 'z' || c == 'n' || std::strchr("aeiou", c) != nullptr) return false;
    return p[1] == c || (c == 't' && p[1] == 'c' && p[2] == 'h');
}

int convert_kana(const char* line, const char* p, Out& o, int* is_jis) {
    *is_jis = 1;
    while (*p != '\0') {
        if (*p == ' ') {
            failed_at = static_cast<int>(p - line);
            return 0;
        }
        if (*p == '|') {
            input_rec.kana_column = !input_rec.kana_column;
            if (p[1] == '\0') return 1;
            ++p;
        }
        if (doubled_consonant(p)) {
            if (!put_str(o, input_rec.kana_column ? kSmallTsuHira : kSmallTsuKata)) return 0;
            ++p;
            continue;
        }
        const RomajiEntry* e = lookup_at(p);
        if (e == nullptr) {
            failed_at = static_cast<int>(p - line);
            *is_jis = 0;
            return 0;
        }
        if (!put_str(o, input_rec.kana_column ? e->hira : e->kata)) return 0;
        p += e->keylen;
    }
    return 1;
}

}  // namespace

void romaji_reset() {
    set_input_mode(0);
    failed_at = -1;
}

void set_input_mode(int m) {
    if (m == kNextMode) m = (input_rec.input_mode + 1) % kModeCount;
    if (m < 0 || m >= kModeCount) return;
    input_rec.input_mode = m;
    input_rec.kana_column = kModes[m].kana_column;
    input_rec.english_flag = kModes[m].english;
    input_rec.jascii_flag = kModes[m].jascii;
}

const char* input_mode_label() {
    if (input_rec.english_flag) return input_rec.kana_column ? "jascii" : "ascii";
    return input_rec.kana_column ? "hiragana" : "katakana";
}

int convert_romaji(const char* line, char* out, int outsize, int* is_jis) {
    assert(out != nullptr && outsize > 0);
    Out o{out, outsize, 0};
    out[0] = '\0';
    bool english = input_rec.english_flag || input_rec.jascii_flag;
    const char* p = line;
    if (*p == '|') {
        input_rec.kana_column = 0;
        ++p;
    } else if (*p == '~') {
        input_rec.english_flag = 1;
        input_rec.kana_column = 0;
        input_rec.jascii_flag = 0;
        english = true;
        ++p;
    }
    failed_at = -1;
    return english ? convert_english(line, p, o, is_jis) : convert_kana(line, p, o, is_jis);
}

int romaji_failed_at() { return failed_at; }

const RomajiEntry& romaji_entry(int i) {
    assert(i >= 0 && i < kRomajiEntries);
    return kTable[i];
}

const RomajiEntry* romaji_find(const char* key) {
    for (const RomajiEntry& e : kTable)
        if (std::strcmp(e.key, key) == 0) return &e;
    return nullptr;
}
