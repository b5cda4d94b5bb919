// The viewer's search key: typing it, its mode, and its conversion from
// romaji to kana with the viewer's own romaji table.
#include <cassert>
#include <cstring>

#include "bounded.h"
#include "search.h"

namespace peldo {

const char kModeMarks[kModeCount][4] = {"(A)", "(H)", "(K)"};

namespace {

SearchKey the_key;

// The hiragana half of the romaji table; the katakana half is made from it.
struct Syllable {
    const char* romaji;
    const char* kana;
};
constexpr Syllable kHiragana[kSyllables] = {
    // -=う *=っ a=あ
    {"-", "\xA4\xA6"},
    {"*", "\xA4\xC3"},
    {"a", "\xA4\xA2"},
    // ba=ば be=べ bi=び bo=ぼ bu=ぶ bya=びゃ byo=びょ
    {"ba", "\xA4\xD0"},
    {"be", "\xA4\xD9"},
    {"bi", "\xA4\xD3"},
    {"bo", "\xA4\xDC"},
    {"bu", "\xA4\xD6"},
    {"bya", "\xA4\xD3\xA4\xE3"},
    {"byo", "\xA4\xD3\xA4\xE7"},
    // cha=ちゃ che=ちぇ chi=ち cho=ちょ chu=ちゅ cya=ちゃ cye=ちぇ cyi=ち cyo=ちょ cyu=ちゅ
    {"cha", "\xA4\xC1\xA4\xE3"},
    {"che", "\xA4\xC1\xA4\xA7"},
    {"chi", "\xA4\xC1"},
    {"cho", "\xA4\xC1\xA4\xE7"},
    {"chu", "\xA4\xC1\xA4\xE5"},
    {"cya", "\xA4\xC1\xA4\xE3"},
    {"cye", "\xA4\xC1\xA4\xA7"},
    {"cyi", "\xA4\xC1"},
    {"cyo", "\xA4\xC1\xA4\xE7"},
    {"cyu", "\xA4\xC1\xA4\xE5"},
    // dzi=ぢ da=だ de=で di=でぃ do=ど du=どぅ dzu=づ
    {"dzi", "\xA4\xC2"},
    {"da", "\xA4\xC0"},
    {"de", "\xA4\xC7"},
    {"di", "\xA4\xC7\xA4\xA3"},
    {"do", "\xA4\xC9"},
    {"du", "\xA4\xC9\xA4\xA5"},
    {"dzu", "\xA4\xC5"},
    // e=え
    {"e", "\xA4\xA8"},
    // fa=ふぁ fe=ふぇ fi=ふぃ fo=ふぉ fu=ふ
    {"fa", "\xA4\xD5\xA4\xA1"},
    {"fe", "\xA4\xD5\xA4\xA7"},
    {"fi", "\xA4\xD5\xA4\xA3"},
    {"fo", "\xA4\xD5\xA4\xA9"},
    {"fu", "\xA4\xD5"},
    // ga=が ge=げ gi=ぎ go=ご gu=ぐ gya=ぎゃ gyo=ぎょ gyu=ぎゅ
    {"ga", "\xA4\xAC"},
    {"ge", "\xA4\xB2"},
    {"gi", "\xA4\xAE"},
    {"go", "\xA4\xB4"},
    {"gu", "\xA4\xB0"},
    {"gya", "\xA4\xAE\xA4\xE3"},
    {"gyo", "\xA4\xAE\xA4\xE7"},
    {"gyu", "\xA4\xAE\xA4\xE5"},
    // ha=は he=へ hi=ひ ho=ほ hu=ふ hya=ひゃ hye=ひぇ hyo=ひょ hyu=ひゅ
    {"ha", "\xA4\xCF"},
    {"he", "\xA4\xD8"},
    {"hi", "\xA4\xD2"},
    {"ho", "\xA4\xDB"},
    {"hu", "\xA4\xD5"},
    {"hya", "\xA4\xD2\xA4\xE3"},
    {"hye", "\xA4\xD2\xA4\xA7"},
    {"hyo", "\xA4\xD2\xA4\xE7"},
    {"hyu", "\xA4\xD2\xA4\xE5"},
    // i=い
    {"i", "\xA4\xA4"},
    // ja=じゃ je=じぇ ji=じ jo=じょ ju=じゅ jya=じゃ jye=じぇ jyi=じ jyo=じょ jyu=じゅ
    {"ja", "\xA4\xB8\xA4\xE3"},
    {"je", "\xA4\xB8\xA4\xA7"},
    {"ji", "\xA4\xB8"},
    {"jo", "\xA4\xB8\xA4\xE7"},
    {"ju", "\xA4\xB8\xA4\xE5"},
    {"jya", "\xA4\xB8\xA4\xE3"},
    {"jye", "\xA4\xB8\xA4\xA7"},
    {"jyi", "\xA4\xB8"},
    {"jyo", "\xA4\xB8\xA4\xE7"},
    {"jyu", "\xA4\xB8\xA4\xE5"},
    // ka=か ke=け ki=き ko=こ ku=く kya=きゃ kye=きぇ kyo=きょ kyu=きゅ
    {"ka", "\xA4\xAB"},
    {"ke", "\xA4\xB1"},
    {"ki", "\xA4\xAD"},
    {"ko", "\xA4\xB3"},
    {"ku", "\xA4\xAF"},
    {"kya", "\xA4\xAD\xA4\xE3"},
    {"kye", "\xA4\xAD\xA4\xA7"},
    {"kyo", "\xA4\xAD\xA4\xE7"},
    {"kyu", "\xA4\xAD\xA4\xE5"},
    // ma=ま me=め mi=み mo=も mu=む
    {"ma", "\xA4\xDE"},
    {"me", "\xA4\xE1"},
    {"mi", "\xA4\xDF"},
    {"mo", "\xA4\xE2"},
    {"mu", "\xA4\xE0"},
    // na=な ne=ね ni=に no=の nu=ぬ nya=にゃ nye=にぇ nyo=にょ nyu=にゅ n'=ん
    {"na", "\xA4\xCA"},
    {"ne", "\xA4\xCD"},
    {"ni", "\xA4\xCB"},
    {"no", "\xA4\xCE"},
    {"nu", "\xA4\xCC"},
    {"nya", "\xA4\xCB\xA4\xE3"},
    {"nye", "\xA4\xCB\xA4\xA7"},
    {"nyo", "\xA4\xCB\xA4\xE7"},
    {"nyu", "\xA4\xCB\xA4\xE5"},
    {"n'", "\xA4\xF3"},
    // o=お
    {"o", "\xA4\xAA"},
    // pa=ぱ pe=ぺ pi=ぴ po=ぽ pu=ぷ pya=ぴゃ pye=ぴぇ pyo=ぴょ pyu=ぴゅ
    {"pa", "\xA4\xD1"},
    {"pe", "\xA4\xDA"},
    {"pi", "\xA4\xD4"},
    {"po", "\xA4\xDD"},
    {"pu", "\xA4\xD7"},
    {"pya", "\xA4\xD4\xA4\xE3"},
    {"pye", "\xA4\xD4\xA4\xA7"},
    {"pyo", "\xA4\xD4\xA4\xE7"},
    {"pyu", "\xA4\xD4\xA4\xE5"},
    // q=ん
    {"q", "\xA4\xF3"},
    // ra=ら re=れ ri=り ro=ろ ru=る rya=りゃ rye=りぇ ryo=りょ ryu=りゅ
    {"ra", "\xA4\xE9"},
    {"re", "\xA4\xEC"},
    {"ri", "\xA4\xEA"},
    {"ro", "\xA4\xED"},
    {"ru", "\xA4\xEB"},
    {"rya", "\xA4\xEA\xA4\xE3"},
    {"rye", "\xA4\xEA\xA4\xA7"},
    {"ryo", "\xA4\xEA\xA4\xE7"},
    {"ryu", "\xA4\xEA\xA4\xE5"},
    // sa=さ se=せ sha=しゃ she=しぇ shi=し sho=しょ shu=しゅ si=し so=そ su=す sya=しゃ sye=しぇ
    // syi=し syo=しょ syu=しゅ
    {"sa", "\xA4\xB5"},
    {"se", "\xA4\xBB"},
    {"sha", "\xA4\xB7\xA4\xE3"},
    {"she", "\xA4\xB7\xA4\xA7"},
    {"shi", "\xA4\xB7"},
    {"sho", "\xA4\xB7\xA4\xE7"},
    {"shu", "\xA4\xB7\xA4\xE5"},
    {"si", "\xA4\xB7"},
    {"so", "\xA4\xBD"},
    {"su", "\xA4\xB9"},
    {"sya", "\xA4\xB7\xA4\xE3"},
    {"sye", "\xA4\xB7\xA4\xA7"},
    {"syi", "\xA4\xB7"},
    {"syo", "\xA4\xB7\xA4\xE7"},
    {"syu", "\xA4\xB7\xA4\xE5"},
    // ta=た te=て ti=ち to=と tsu=つ t-=っ tu=つ tya=ちゃ tye=ちぇ tyi=ち tyo=ちょ tyu=ちゅ
    {"ta", "\xA4\xBF"},
    {"te", "\xA4\xC6"},
    {"ti", "\xA4\xC1"},
    {"to", "\xA4\xC8"},
    {"tsu", "\xA4\xC4"},
    {"t-", "\xA4\xC3"},
    {"tu", "\xA4\xC4"},
    {"tya", "\xA4\xC1\xA4\xE3"},
    {"tye", "\xA4\xC1\xA4\xA7"},
    {"tyi", "\xA4\xC1"},
    {"tyo", "\xA4\xC1\xA4\xE7"},
    {"tyu", "\xA4\xC1\xA4\xE5"},
    // u=う
    {"u", "\xA4\xA6"},
    // wa=わ we=ゑ wi=ゐ wo=を
    {"wa", "\xA4\xEF"},
    {"we", "\xA4\xF1"},
    {"wi", "\xA4\xF0"},
    {"wo", "\xA4\xF2"},
    // xa=ぁ xe=ぇ xi=ぃ xo=ぉ xu=ぅ xya=ゃ xyo=ょ xyu=ゅ
    {"xa", "\xA4\xA1"},
    {"xe", "\xA4\xA7"},
    {"xi", "\xA4\xA3"},
    {"xo", "\xA4\xA9"},
    {"xu", "\xA4\xA5"},
    {"xya", "\xA4\xE3"},
    {"xyo", "\xA4\xE7"},
    {"xyu", "\xA4\xE5"},
    // ya=や ye=え yo=よ yu=ゆ
    {"ya", "\xA4\xE4"},
    {"ye", "\xA4\xA8"},
    {"yo", "\xA4\xE8"},
    {"yu", "\xA4\xE6"},
    // za=ざ ze=ぜ zi=ずぃ zo=ぞ zu=ず
    {"za", "\xA4\xB6"},
    {"ze", "\xA4\xBC"},
    {"zi", "\xA4\xBA\xA4\xA3"},
    {"zo", "\xA4\xBE"},
    {"zu", "\xA4\xBA"},
};

constexpr void copy_field(char* dst, const char* src) {
    int n = 0;
    while (src[n] != 0) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
}

// Both halves list the same syllables; a katakana is its hiragana with the
// first byte 0xA4 made 0xA5, and "-" gives the long-vowel mark.
constexpr KanaTable make_kanatab() {
    KanaTable t{};
    for (int k = 0; k < kSyllables; ++k) {
        copy_field(t.field[2 * k], kHiragana[k].romaji);
        copy_field(t.field[2 * k + 1], kHiragana[k].kana);
        char* roma = t.field[2 * (kSyllables + k)];
        char* kata = t.field[2 * (kSyllables + k) + 1];
        copy_field(roma, kHiragana[k].romaji);
        copy_field(kata, kHiragana[k].kana);
        if (roma[0] == '-' && roma[1] == 0) {
            copy_field(kata, "\xA1\xBC");
            continue;
        }
        for (int b = 0; kata[b] != 0; b += 2)
            if ((unsigned char)kata[b] == 0xA4) kata[b] = char(0xA5);
    }
    return t;
}

constexpr bool fields_fit() {
    for (const Syllable& s : kHiragana) {
        int r = 0, k = 0;
        while (s.romaji[r] != 0) ++r;
        while (s.kana[k] != 0) ++k;
        if (r < 1 || r > 3 || (k != 2 && k != 4)) return false;
    }
    return true;
}
static_assert(fields_fit(), "every syllable has 1 to 3 letters and one or two kana");

unsigned char lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

const SearchKey& key = the_key;
const KanaTable kana_table = make_kanatab();

void reset_search_key() { the_key = SearchKey(); }

void set_key(const char* text) {
    std::memset(the_key.text, 0, sizeof the_key.text);
    bounded_copy(the_key.text, text);
    the_key.kana[0] = 0;
}

void set_mode(int16_t mode) {
    assert(mode >= 0 && mode < kModeCount);
    the_key.mode = mode;
}

void next_mode() { the_key.mode = int16_t((the_key.mode + 1) % kModeCount); }

void start_typing() { the_key.typed = 0; }

bool type_char(char c) {
    if (the_key.typed >= kMaxTyped) return false;
    the_key.text[the_key.typed] = c;
    the_key.text[the_key.typed + 1] = 0;
    ++the_key.typed;
    return true;
}

bool erase_char() {
    if (the_key.typed == 0) return false;
    --the_key.typed;
    the_key.text[the_key.typed] = 0;
    return true;
}

// ---- Romaji keys ---------------------------------------------------------

int16_t convert_syllable(int16_t rpos, int16_t rlen) {
    assert(rpos >= 0 && rlen >= 1 && rlen <= 3 && rpos + rlen <= kKeyField);
    int n = 0;
    while (n < rlen && the_key.text[rpos + n] != 0) {
        the_key.syllable[n] = the_key.text[rpos + n];
        ++n;
    }
    the_key.syllable[n] = 0;
    int first = the_key.mode == kKatakana ? kSyllables : 0;
    for (int k = first; k < first + kSyllables; ++k) {
        const char* roma = kana_table.field[2 * k];
        if (std::strlen(roma) != size_t(n)) continue;
        int b = 0;
        while (b < n && lower_ascii((unsigned char)the_key.syllable[b]) == (unsigned char)roma[b])
            ++b;
        if (b < n) continue;
        const char* kana = kana_table.field[2 * k + 1];
        size_t have = std::strlen(the_key.kana);
        assert(have + std::strlen(kana) < sizeof the_key.kana);
        bounded_copy(std::span<char>(the_key.kana).subspan(have), kana);
        return 1;
    }
    return 0;
}

bool convert_key(int typed_now) {
    for (char& c : the_key.text) c = char(lower_ascii((unsigned char)c));
    the_key.kana[0] = 0;
    if (typed_now > 0 && the_key.text[typed_now - 1] == 'n') {
        size_t len = std::strlen(the_key.text);
        assert(len + 1 < sizeof the_key.text);
        the_key.text[len] = '\'';
        the_key.text[len + 1] = 0;
    }
    // The key holds at most 30 characters, so a three-letter syllable at
    // its end still lies inside the field.
    int16_t cur = 0;
    while (the_key.text[cur] != 0) {
        char& c = the_key.text[cur];
        char d = the_key.text[cur + 1];
        if (c == 'n' && d == 'n') c = 'q';
        // "tch" is a doubled "ch" as people write it (matcha).
        bool doubled = c == d || (c == 't' && d == 'c' && the_key.text[cur + 2] == 'h');
        if (convert_syllable(cur, 1)) {
            cur += 1;
        } else if (doubled) {
            c = '*';
            convert_syllable(cur, 1);
            cur += 1;
        } else if (convert_syllable(cur, 2)) {
            cur += 2;
        } else if (convert_syllable(cur, 3)) {
            cur += 3;
        } else if (c == 'n') {
            c = 'q';
            convert_syllable(cur, 1);
            cur += 1;
        } else {
            break;
        }
    }
    if (the_key.kana[0] == 0) return false;
    static_assert(sizeof the_key.kana <= sizeof the_key.text);
    bounded_copy(the_key.text, the_key.kana);
    return true;
}

}  // namespace peldo
