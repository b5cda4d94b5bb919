// The viewer's search: bisection over the index, the listing with its
// exact words first and the shown-lines set, and the romaji search keys.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "bounded.h"
#include "peldo11.h"
#include "peldo11_parts.h"

namespace peldo {

char sch[kKeyField];
int16_t Smode = 0;
char targ[kTargField];
char ktarg[kKanaField];
const char Stype[3][4] = {"(A)", "(H)", "(K)"};
LineSet shown_lines;

namespace {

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

unsigned char fold(unsigned char c) {
    if (c == 0xA5) return 0xA4;
    return lower_ascii(c);
}

const unsigned char* key_bytes() { return reinterpret_cast<const unsigned char*>(sch); }

}  // namespace

const KanaTable kanatab = make_kanatab();

void reset_search_state() {
    std::memset(sch, 0, sizeof sch);
    Smode = 0;
    std::memset(targ, 0, sizeof targ);
    std::memset(ktarg, 0, sizeof ktarg);
    shown_lines.clear();
}

// ---- Bisection and listing -----------------------------------------------

int16_t Kstrcmp2(int32_t e) {
    assert(e >= 1 && e <= indptr);
    uint32_t p = jindex[e];
    assert(p + kKeyBytes <= db.size());
    return key_compare(key_bytes(), &db[p]);
}

namespace {

// The shown-lines set starts with this many slots (a power of two, kept at
// most half full) and doubles as it fills.
constexpr size_t kLineSetFirstSlots = 1024;
// How far ahead the walks over the matching entries ask for their text, and
// how far before an entry its line is expected to begin (a cache line).
constexpr size_t kPrefetchAhead = 8;
constexpr uint32_t kLineBack = 64;

// True when the word at p starts a field of its line: the line itself, the
// reading in brackets, or a gloss after its slash and the parenthesized
// marks that may lead it ("/(n) (1) cat").
bool starts_field(uint32_t p) {
    uint32_t q = p - 1;
    for (;;) {
        unsigned char c = db[q];
        if (c == '\n' || c == '[' || c == '/') return true;
        if (c == ' ') {
            --q;
            continue;
        }
        if (c != ')') return false;
        while (db[q] != '(') {
            if (db[q] == '/' || db[q] == '\n') return false;
            --q;
        }
        --q;
    }
}

}  // namespace

namespace {

// What the ranking needs of the key, measured once per search.
struct KeyShape {
    size_t len;
    bool is_word;  // the key is made of word characters only
};

KeyShape key_shape() {
    KeyShape k{std::strlen(sch), true};
    for (size_t b = 0; b < k.len; ++b) k.is_word = k.is_word && alphaoreuc((unsigned char)sch[b]);
    return k;
}

// The rank of entry e, which matches the key: its first bytes (up to the
// 20 of the key order) are the key's already.
Rank rank_of(int32_t e, const KeyShape& k) {
    uint32_t p = jindex[e];
    if (!k.is_word || k.len == 0) return Rank::prefix;
    for (size_t b = kKeyBytes; b < k.len; ++b)
        if (fold((unsigned char)sch[b]) != fold(db[p + b])) return Rank::prefix;
    if (alphaoreuc(db[p + k.len])) return Rank::prefix;
    return starts_field(p) ? Rank::heading : Rank::word;
}

}  // namespace

// Two bisections: the first entry that does not sort before the key, and
// the first that sorts after it.  The entries between begin with the key;
// one walk over them sorts them into their ranks.
Listing find_matches() {
    Listing l;
    int32_t lo = 1, hi = indptr + 1;
    while (lo < hi) {
        int32_t it = lo + (hi - lo) / 2;
        if (Kstrcmp2(it) > 0)
            lo = it + 1;
        else
            hi = it;
    }
    l.first = lo;
    hi = indptr + 1;
    while (lo < hi) {
        int32_t it = lo + (hi - lo) / 2;
        if (Kstrcmp2(it) >= 0)
            lo = it + 1;
        else
            hi = it;
    }
    l.last = lo - 1;
    if (l.first > l.last) return l;
    l.entries.resize(size_t(l.last - l.first + 1));
    size_t at[3] = {0, 0, 0};
    std::vector<int32_t> word, prefix;
    const KeyShape shape = key_shape();
    for (int32_t e = l.first; e <= l.last; ++e) {
        // The entries lie all over the text: ask for the text a few entries
        // ahead while this one is ranked.
        if (e + int32_t(kPrefetchAhead) <= l.last)
            __builtin_prefetch(db.data() + jindex[size_t(e) + kPrefetchAhead]);
        switch (rank_of(e, shape)) {
            case Rank::heading:
                l.entries[at[0]++] = e;
                break;
            case Rank::word:
                word.push_back(e);
                break;
            case Rank::prefix:
                prefix.push_back(e);
                break;
        }
    }
    std::copy(word.begin(), word.end(), l.entries.begin() + ptrdiff_t(at[0]));
    std::copy(prefix.begin(), prefix.end(), l.entries.begin() + ptrdiff_t(at[0] + word.size()));
    return l;
}

// The line feed at position 0 ends the walk back for the first line.
uint32_t line_start(uint32_t p) {
    const void* nl = memrchr(db.data(), '\n', p);
    assert(nl != nullptr);
    return uint32_t(static_cast<const unsigned char*>(nl) - db.data()) + 1;
}

void LineSet::clear() {
    // A table grown large by a long listing goes rather than be swept.
    if (slots_.size() > 4 * kLineSetFirstSlots)
        slots_.clear();
    else
        std::fill(slots_.begin(), slots_.end(), 0);
    order_.clear();
}

void LineSet::grow() {
    slots_.assign(slots_.empty() ? kLineSetFirstSlots : 2 * slots_.size(), 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t v : order_) {
        size_t h = (v * 2654435761u) & mask;
        while (slots_[h] != 0) h = (h + 1) & mask;
        slots_[h] = v;
    }
}

bool LineSet::insert(uint32_t start) {
    assert(start != 0);
    if (2 * (order_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t h = (start * 2654435761u) & mask;
    while (slots_[h] != 0) {
        if (slots_[h] == start) return false;
        h = (h + 1) & mask;
    }
    slots_[h] = start;
    order_.push_back(start);
    return true;
}

void clear_hits() { shown_lines.clear(); }

int16_t addhit(uint32_t start) { return shown_lines.insert(start) ? 1 : 0; }

bool next_listed_line(Listing& l, uint32_t* start) {
    while (l.next < l.entries.size()) {
        if (l.next + kPrefetchAhead < l.entries.size()) {
            uint32_t ahead = jindex[l.entries[l.next + kPrefetchAhead]];
            __builtin_prefetch(db.data() + (ahead > kLineBack ? ahead - kLineBack : 0));
        }
        uint32_t s = line_start(jindex[l.entries[l.next++]]);
        if (addhit(s)) {
            *start = s;
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> listing_lines() {
    std::vector<uint32_t> lines;
    Listing l = find_matches();
    clear_hits();
    uint32_t s;
    while (next_listed_line(l, &s)) lines.push_back(s);
    return lines;
}

// ---- Romaji keys ---------------------------------------------------------

int16_t kanaconv(int16_t rpos, int16_t rlen) {
    assert(rpos >= 0 && rlen >= 1 && rlen <= 3 && rpos + rlen <= kKeyField);
    int n = 0;
    while (n < rlen && sch[rpos + n] != 0) {
        targ[n] = sch[rpos + n];
        ++n;
    }
    targ[n] = 0;
    int first = Smode == 2 ? kSyllables : 0;
    for (int k = first; k < first + kSyllables; ++k) {
        const char* roma = kanatab.field[2 * k];
        if (std::strlen(roma) != size_t(n)) continue;
        int b = 0;
        while (b < n && lower_ascii((unsigned char)targ[b]) == (unsigned char)roma[b]) ++b;
        if (b < n) continue;
        const char* kana = kanatab.field[2 * k + 1];
        size_t have = std::strlen(ktarg);
        assert(have + std::strlen(kana) < sizeof ktarg);
        bounded_copy(std::span<char>(ktarg).subspan(have), kana);
        return 1;
    }
    return 0;
}

bool convert_key(int typed_now) {
    for (char& c : sch) c = char(lower_ascii((unsigned char)c));
    ktarg[0] = 0;
    if (typed_now > 0 && sch[typed_now - 1] == 'n') {
        size_t len = std::strlen(sch);
        assert(len + 1 < sizeof sch);
        sch[len] = '\'';
        sch[len + 1] = 0;
    }
    // The key holds at most 30 characters, so a three-letter syllable at
    // its end still lies inside the field.
    int16_t cur = 0;
    while (sch[cur] != 0) {
        char& c = sch[cur];
        char d = sch[cur + 1];
        if (c == 'n' && d == 'n') c = 'q';
        // "tch" is a doubled "ch" as people write it (matcha).
        bool doubled = c == d || (c == 't' && d == 'c' && sch[cur + 2] == 'h');
        if (kanaconv(cur, 1)) {
            cur += 1;
        } else if (doubled) {
            c = '*';
            kanaconv(cur, 1);
            cur += 1;
        } else if (kanaconv(cur, 2)) {
            cur += 2;
        } else if (kanaconv(cur, 3)) {
            cur += 3;
        } else if (c == 'n') {
            c = 'q';
            kanaconv(cur, 1);
            cur += 1;
        } else {
            break;
        }
    }
    if (ktarg[0] == 0) return false;
    static_assert(sizeof ktarg <= sizeof sch);
    bounded_copy(sch, ktarg);
    return true;
}

}  // namespace peldo
