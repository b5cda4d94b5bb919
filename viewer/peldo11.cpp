// The dictionary viewer: dictionary load, index, key order, romaji keys,
// search loop, listing and the kanji font cache.
#include "peldo11.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics.h"
#include "scancodes.h"

namespace peldo {

// ---- State ---------------------------------------------------------------

std::vector<unsigned char> db;
// Text size plus one, which is also the position of the closing line feed: a 100-byte file fills
// db[1..100] and gives 101.
uint32_t diclen = 0;
// Slot 0 holds diclen; slots 1 to indptr hold the positions in db where indexed words start, in
// key_compare order.
std::vector<uint32_t> jindex;
int16_t indptr = 0;

// The search key, ended by a zero: first the letters typed, then the kana once convert_key has
// replaced them.
char sch[kKeyField];
// Row of Stype in use; 1 converts the key to hiragana, 2 to katakana, 0 leaves it as typed.
int16_t Smode = 0;
char targ[kTargField];
char ktarg[kKanaField];
const char Stype[3][4] = {"(A)", "(H)", "(K)"};

// Starts of the lines already listed in this search, from slot 1 to hitind; slot 0 is only a
// filler.
uint32_t hittab[kHitSlots];
int16_t hitind = 0;
// Shared state of a search: find_first leaves the first matching entry in it and 0 in res, and
// next_listed_line moves it on from there.
int16_t it = 0, lo = 0, hi = 0, res = 0;

// Pen position, the column where a wrapped line goes on, and the first byte of a two-byte
// character still waiting for its second (0 when none).
int16_t pcol = 0, prow = 0, klast = 0, khi = 0;
char resp = ' ';
int maxx = 0, maxy = 0;
int16_t Level2Font = 1;
// Ncache is the cache slot filled next, NNcache the number of slots that hold a glyph.
int16_t Ncache = 0, NNcache = 0;
int16_t cache_list[kCacheSlots];

namespace {

// Stop words: pointers into kStopWordText with their lengths.
const char* exlist[kMaxStopWords];
int16_t exlens[kMaxStopWords];
// Index of the last stop word, so -1 means there are none.
int16_t excount = -1;

std::vector<Glyph> fontptr1;  // glyphs 0..1999
std::vector<Glyph> fontptr2;  // glyphs 2000..3489
std::vector<Glyph> fontptr3;  // the level-2 cache
// Stays open after Read_kjfont, because glyph_for reads level-2 glyphs when they are first drawn.
FILE* level2_file = nullptr;
const Glyph kNoGlyph = {};  // drawn when no font is loaded at all

int typed = 0;  // characters typed in this search
int GraphDriver = DETECT, GraphMode = 0;
// Pieces of empty screen, put over a typed character and over the mode label to erase them.
std::vector<unsigned char> blank, lblank;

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
    // Fields come in pairs, romaji then kana: the first kSyllables pairs are hiragana and the next
    // are katakana, which is the offset kanaconv uses for Smode 2.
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
        // Steps over whole characters so that only first bytes change: い is A4 A4 and must become
        // A5 A4, not A5 A5.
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

// Sort form of one byte: katakana falls together with hiragana and capitals with small letters, so
// テ (A5 C6) and て (A4 C6) compare equal.
unsigned char fold(unsigned char c) {
    if (c == 0xA5) return 0xA4;
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    return c;
}

unsigned char lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Length of the file behind f, or -1.
long file_length(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long n = std::ftell(f);
    // The position goes back to the start, where both callers begin to read.
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return n;
}

}  // namespace

const KanaTable kanatab = make_kanatab();

// ---- Start-up and index -------------------------------------------------

void peldo_reset() {
    db.clear();
    db.shrink_to_fit();
    diclen = 0;
    jindex.clear();
    jindex.shrink_to_fit();
    indptr = 0;
    std::memset(sch, 0, sizeof sch);
    Smode = 0;
    std::memset(targ, 0, sizeof targ);
    std::memset(ktarg, 0, sizeof ktarg);
    std::memset(hittab, 0, sizeof hittab);
    hitind = 0;
    it = lo = hi = res = 0;
    pcol = prow = klast = khi = 0;
    resp = ' ';
    maxx = maxy = 0;
    Level2Font = 1;
    Ncache = NNcache = 0;
    std::memset(cache_list, 0, sizeof cache_list);
    excount = -1;
    fontptr1.clear();
    fontptr2.clear();
    fontptr3.clear();
    if (level2_file != nullptr) std::fclose(level2_file);
    level2_file = nullptr;
    typed = 0;
    GraphDriver = DETECT;
    GraphMode = 0;
    blank.clear();
    lblank.clear();
}

// Splits kStopWordText at its blanks into pointers and lengths, without copying. It has to run
// before build_index, since is_stop_word finds nothing while excount is -1.
void ExSet() {
    excount = -1;
    const char* p = kStopWordText;
    while (*p != 0) {
        while (*p == ' ') ++p;
        if (*p == 0) break;
        const char* w = p;
        while (*p != 0 && *p != ' ') ++p;
        assert(excount + 1 < kMaxStopWords);
        ++excount;
        exlist[excount] = w;
        exlens[excount] = int16_t(p - w);
    }
}

// Decides what an indexed word is made of: ASCII letters and bytes from 0x80 up. Digits, blanks
// and punctuation end a word.
int16_t alphaoreuc(unsigned char c) {
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) ? 1 : 0;
}

// Only the dictionary's word is lowered, so the entries of kStopWordText must be in small letters
// to match.
bool is_stop_word(const unsigned char* w, int len) {
    for (int k = 0; k <= excount; ++k) {
        if (exlens[k] != len) continue;
        int b = 0;
        while (b < len && lower_ascii(w[b]) == (unsigned char)exlist[k][b]) ++b;
        if (b == len) return true;
    }
    return false;
}

// Compares at most kKeyBytes folded bytes. A zero on either side counts as equal, which makes a
// typed key match as a prefix: "cat" against "category" reaches the zero at i = 3 and gives 0.
// Sorting and searching both rely on this one order, so after a change to it an index file on disk
// has to be built again.
int16_t key_compare(const unsigned char* a, const unsigned char* b) {
    for (int i = 0; i < kKeyBytes; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x == 0 || y == 0) return 0;
        x = fold(x);
        y = fold(y);
        // Bytes are compared as signed, so two-byte characters come before ASCII: 0xA4 is -92 and
        // 'a' is 97, which gives -189.
        if (x != y) return int16_t(int(int8_t(x)) - int(int8_t(y)));
    }
    return 0;
}

int16_t Kstrcmp(uint32_t p1, uint32_t p2) {
    assert(p1 + kKeyBytes <= db.size() && p2 + kKeyBytes <= db.size());
    return key_compare(&db[p1], &db[p2]);
}

void Swap(int16_t i, int16_t j) {
    uint32_t t = jindex[i];
    jindex[i] = jindex[j];
    jindex[j] = t;
}

// The ranges are disjoint, so keeping them on a stack instead of recursing
// gives the same order; a stack bounds the depth for long runs of equal keys.
void jqsort(int16_t lhs, int16_t rhs) {
    std::vector<std::pair<int16_t, int16_t>> todo;
    todo.emplace_back(lhs, rhs);
    while (!todo.empty()) {
        auto [l, r] = todo.back();
        todo.pop_back();
        if (l >= r) continue;
        Swap(l, int16_t((l + r) / 2));
        int16_t last = l;
        // Entries l+1 to last are below the pivot at l, and entries last+1 to i-1 are not.
        for (int16_t i = l + 1; i <= r; ++i) {
            if (Kstrcmp(jindex[i], jindex[l]) < 0) {
                ++last;
                Swap(last, i);
            }
        }
        // The pivot changes places with the last smaller entry and is then where it belongs for
        // good.
        Swap(l, last);
        // Popped last first: l..last-1 is sorted before last+1..r.
        todo.emplace_back(int16_t(last + 1), r);
        todo.emplace_back(l, int16_t(last - 1));
    }
}

namespace {

// Makes db the zeroed block for a text of size bytes, with the line feeds
// before and after it, and sets diclen; the text goes to db[1..size].  False
// when the block is too large for 32-bit positions or cannot be had.
bool alloc_text(uint64_t size) {
    if (size > kMaxText) return false;
    try {
        // The zeros behind the closing line feed stop a comparison that runs off the text.
        db.assign(size_t(size) + kTextPad, 0);
    } catch (const std::bad_alloc&) {
        db.clear();
        return false;
    }
    // line_start walks back to this line feed from the first line; draw_line stops at the closing
    // one when the text does not end with its own.
    db[0] = '\n';
    db[size_t(size) + 1] = '\n';
    diclen = uint32_t(size + 1);
    return true;
}

}  // namespace

bool load_text(const std::string& bytes) {
    if (!alloc_text(bytes.size())) return false;
    std::memcpy(db.data() + 1, bytes.data(), bytes.size());
    return true;
}

// Needs the text loaded first, since the positions are checked against diclen. Only a file that
// cannot be opened counts as missing; a short, oversized or unfitting one is stale, and jindex is
// then left empty.
IndexState read_index(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return IndexState::missing;
    long size = file_length(f);
    std::vector<unsigned char> raw;
    // The first 32-bit word is not an entry, hence the minus one: 4002 bytes make 1000 words and
    // 999 entries, and the 2 odd bytes are ignored.
    bool ok = size >= 4 && size / 4 - 1 <= kMaxEntries;
    if (ok) {
        raw.resize(size_t(size / 4) * 4);
        ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    }
    std::fclose(f);
    jindex.clear();
    indptr = 0;
    if (!ok) return IndexState::stale;
    size_t count = raw.size() / 4;
    jindex.resize(count);
    for (size_t k = 0; k < count; ++k) jindex[k] = le32_get(&raw[4 * k]);
    // A position outside the file's bytes 1..L would send the listing out of
    // the text: such a file cannot belong to this dictionary.
    uint32_t last = diclen - 1;
    // Word 0 repeats the diclen the index was built for, so one made for a text of another length
    // is refused.
    bool fits = jindex[0] == diclen;
    for (size_t k = 1; fits && k < count; ++k) fits = jindex[k] >= 1 && jindex[k] <= last;
    if (!fits) {
        jindex.clear();
        return IndexState::stale;
    }
    indptr = int16_t(count - 1);
    return IndexState::valid;
}

// Walks the text once, notes where runs of word bytes start, leaves out short words and stop
// words, then sorts, writes and trims the table. The text and the stop words must be in place
// before. Returns kGoOn, or 1 after a message, which main uses as its exit status.
int build_index() {
    try {
        jindex.assign(kIndexSlots, 0);
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for index table failed.\n", stderr);
        return 1;
    }
    std::fputs(" Parsing.... ", stdout);
    std::fflush(stdout);
    int n = 0;
    int len = 0;
    bool inword = false;
    uint32_t start = 0;
    const uint32_t L = diclen - 1;
    for (uint32_t p = 0; p <= L; ++p) {
        unsigned char c = db[p];
        if (alphaoreuc(c)) {
            if (!inword) {
                inword = true;
                start = p;
                len = 0;
            }
            ++len;
            continue;
        }
        if (!inword) continue;
        inword = false;
        if (len <= kShortWord) continue;
        if (n == kMaxEntries) {
            std::fputs("Index table overflow. Dictionary too large?\n", stdout);
            return 1;
        }
        if (is_stop_word(&db[start], len)) continue;
        ++n;
        // Filling starts at slot 1; slot 0 is kept for diclen and stays out of the sort.
        jindex[n] = start;
    }
    indptr = int16_t(n);
    std::printf("Index entries: %d  \nSorting ......", n);
    std::fflush(stdout);
    jqsort(1, indptr);
    std::fputs("Sorted\n", stdout);
    // Has to be set before the file is written: read_index compares it with diclen on the next
    // start.
    jindex[0] = diclen;
    if (!write_index(kIndexName)) return 1;
    try {
        jindex.resize(size_t(n) + 1);
        jindex.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        std::fputs("realloc problem. Please restart.\n", stdout);
        return 1;
    }
    return kGoOn;
}

// Writes slots 0 to indptr to a temporary file beside path and renames it over path, so a failed
// write leaves an existing index as it was.
bool write_index(const char* path) {
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        std::fputs("\nCannot open GLOSA.lex output file\n", stdout);
        return false;
    }
    // mkstemp creates the file for its owner only; this lets other users read the index.
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(tmp.c_str());
        std::fputs("\nCannot open GLOSA.lex output file\n", stdout);
        return false;
    }
    std::vector<unsigned char> raw(4 * (size_t(indptr) + 1));
    for (size_t k = 0; k <= size_t(indptr); ++k) le32_put(&raw[4 * k], jindex[k]);
    bool ok = std::fwrite(raw.data(), 1, raw.size(), f) == raw.size();
    // ok stands last here, so the flush, the sync and the close run even after a failure; before
    // the rename it stands first, so a bad file never takes the final name.
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        std::fputs("\nCannot write GLOSA.lex output file\n", stdout);
    }
    return ok;
}

// Loads the dictionary, then takes the index from its file or, after asking, builds it. A result
// other than kGoOn ends the program with that status.
int DicLoad() {
    indptr = 1;
    std::fputs("\n Loading Dictionary and Kanji/Kana font files.  Please wait.....\n\n", stdout);
    FILE* f = std::fopen(kGlosaName, "rb");
    struct stat st;
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fclose(f);  // a directory or a device is no dictionary
        f = nullptr;
    }
    if (f == nullptr) {
        std::fputs("\nCannot open GLOSA file\n", stdout);
        return 1;
    }
    long size = file_length(f);
    bool read_ok = size >= 0;
    if (read_ok) {
        if (!alloc_text(uint64_t(size))) {
            std::fclose(f);
            std::fputs("farcalloc() for dictionary failed.\n", stderr);
            return 1;
        }
        read_ok = std::fread(db.data() + 1, 1, size_t(size), f) == size_t(size);
    }
    std::fclose(f);
    if (!read_ok) {
        // No half-read text is left behind.
        db.clear();
        diclen = 0;
        std::fputs("\nCannot read GLOSA file\n", stdout);
        return 1;
    }
    std::printf(" Dictionary size: %ld bytes.\n ", long(diclen));
    IndexState state;
    try {
        state = read_index(kIndexName);
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for index table failed.\n", stderr);
        return 1;
    }
    if (state == IndexState::valid) return kGoOn;
    if (state == IndexState::missing)
        std::fputs(" There is no glosa.lex file. Create one? (y/n) \n", stdout);
    else
        std::fputs(" The glosa.lex file no longer matches glosa. Recreate? (y/n) \n", stdout);
    std::fflush(stdout);
    int key = getch();
    // Without consent there is no index to search, so the result is 0 and the program ends without
    // an error.
    if (key != 'y' && key != 'Y') return 0;
    return build_index();
}

// ---- Search --------------------------------------------------------------

int16_t Kstrcmp2() {
    assert(it >= 1 && it <= indptr);
    uint32_t p = jindex[it];
    assert(p + kKeyBytes <= db.size());
    return key_compare(reinterpret_cast<const unsigned char*>(sch), &db[p]);
}

// Entries outside 1..indptr do not match, so loops may step past either end.
bool entry_matches(int16_t e) {
    if (e < 1 || e > indptr) return false;
    uint32_t p = jindex[e];
    assert(p + kKeyBytes <= db.size());
    return key_compare(reinterpret_cast<const unsigned char*>(sch), &db[p]) == 0;
}

// Binary search for some entry that matches, then back to the first of the run; entries that share
// the key as a prefix lie side by side. With 9 entries the first probe is 5, and if the key sorts
// before it, hi becomes 4 and the next probe is 2.
bool find_first() {
    res = 1;
    if (indptr < 1) return false;
    lo = 1;
    hi = indptr;
    do {
        it = int16_t((lo + hi) / 2);
        res = Kstrcmp2();
        if (res < 0)
            hi = int16_t(it - 1);
        else
            lo = int16_t(it + 1);
    } while (res != 0 && lo <= hi);
    if (res != 0) return false;
    while (it > 1 && entry_matches(int16_t(it - 1))) --it;
    return true;
}

// p must be at least 1; a position that already starts a line is returned unchanged.
uint32_t line_start(uint32_t p) {
    while (db[p - 1] != '\n') --p;
    return p;
}

void clear_hits() {
    hitind = 0;
    hittab[0] = 0xFFFFFFFFu;
}

// Once the table is full, later lines are listed without being recorded.
int16_t addhit(uint32_t start) {
    // A line with several matching words is met once for each of them, and 0 tells the caller to
    // pass over the repeats.
    for (int k = 0; k <= hitind; ++k)
        if (hittab[k] == start) return 0;
    if (hitind + 1 < kHitSlots) {
        ++hitind;
        hittab[hitind] = start;
    }
    return 1;
}

bool next_listed_line(uint32_t* start) {
    while (res == 0 && entry_matches(it)) {
        uint32_t s = line_start(jindex[it]);
        // Moves on before the test, so that a repeated line cannot hold up the loop and the next
        // call resumes behind this entry.
        ++it;
        if (addhit(s)) {
            *start = s;
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> listing_lines() {
    std::vector<uint32_t> lines;
    find_first();
    clear_hits();
    uint32_t s;
    while (next_listed_line(&s)) lines.push_back(s);
    return lines;
}

// Looks up rlen characters of sch at rpos as one romaji syllable and appends its kana to ktarg; 1
// when found, 0 with ktarg unchanged.
int16_t kanaconv(int16_t rpos, int16_t rlen) {
    assert(rpos >= 0 && rlen >= 1 && rlen <= 3 && rpos + rlen <= kKeyField);
    int n = 0;
    // Near the end of the key fewer characters are left. convert_key has then already tried that
    // shorter piece without success, so its step never passes the ending zero.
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
        std::strcpy(ktarg + have, kana);
        return 1;
    }
    return 0;
}

// Turns the romaji in sch into kana by trying one, two and three letters at each place. A final n
// gets an apostrophe first: "hon" becomes "hon'", where ho gives ほ and n' gives ん.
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
        // The first n becomes ん and the second starts the next syllable: konna gives こ, ん, な.
        if (c == 'n' && d == 'n') c = 'q';
        if (kanaconv(cur, 1)) {
            cur += 1;
        } else if (c == d) {
            // A doubled consonant gives a small っ and its second letter stays: kitte becomes き, っ,
            // て. Doubled vowels were taken singly above.
            c = '*';
            kanaconv(cur, 1);
            cur += 1;
        } else if (kanaconv(cur, 2)) {
            cur += 2;
        } else if (kanaconv(cur, 3)) {
            cur += 3;
        } else if (c == 'n') {
            // An n before another consonant, as in kanji, is ん by itself.
            c = 'q';
            kanaconv(cur, 1);
            cur += 1;
        } else {
            // No syllable begins here; the kana gathered so far become the key and the rest is
            // dropped.
            break;
        }
    }
    if (ktarg[0] == 0) return false;
    static_assert(sizeof ktarg <= sizeof sch);
    std::strcpy(sch, ktarg);
    return true;
}

// ---- Fonts ---------------------------------------------------------------

int Read_kjfont() {
    // The level-1 font is required, and its failures return statuses from 1 to 4; without the
    // level-2 file or its cache the viewer goes on with Level2Font 0.
    FILE* f = std::fopen(kFont1Name, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "Can't open JIS-1 font file: %s\n", kFont1Name);
        return 1;
    }
    try {
        fontptr1.assign(kFont1Block, Glyph{});
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for fontptr1 failed.\n", stderr);
        std::fclose(f);
        return 2;
    }
    try {
        fontptr2.assign(kFont2Block, Glyph{});
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() for fontptr2 failed.\n", stderr);
        fontptr1.clear();
        std::fclose(f);
        return 3;
    }
    // One file fills both blocks in turn, so the second read goes on where the first stopped.
    size_t n1 = std::fread(fontptr1.data(), sizeof(Glyph), kFont1Block, f);
    size_t n2 = std::fread(fontptr2.data(), sizeof(Glyph), kFont2Block, f);
    if (n1 < size_t(kFont1Block) || n2 < size_t(kFont2Block)) {
        std::fprintf(stderr, "\nJIS-1 read failure -- %d %d\n", int(n1), int(n2));
        fontptr1.clear();
        fontptr2.clear();
        std::fclose(f);
        return 4;
    }
    std::fclose(f);
    level2_file = std::fopen(kFont2Name, "rb");
    if (level2_file == nullptr) {
        std::fprintf(stderr, "Can't open JIS-2 font file: %s\n", kFont2Name);
        std::fputs("Only JIS level-1 is available.\n", stderr);
        Level2Font = 0;
    }
    if (Level2Font == 1) {
        try {
            fontptr3.assign(kCacheSlots, Glyph{});
        } catch (const std::bad_alloc&) {
            std::fputs("malloc() for font cache failed.\n", stderr);
            Level2Font = 0;
        }
        std::memset(cache_list, 0, sizeof cache_list);
    }
    return kGoOn;
}

// Takes seven-bit codes: the EUC bytes A4 A2 arrive as 0x24 and 0x22.
int16_t jis2index(int16_t row, int16_t cell) {
    return int16_t(jis2index_viewer(row, cell, Level2Font));
}

int16_t Check_Cache(int16_t i) {
    for (int16_t k = 0; k < NNcache; ++k)
        if (cache_list[k] == i) return k;
    return -1;
}

// Level-1 glyphs come from memory, level-2 glyphs from the cache or, on a miss, from the file; one
// that cannot be read gives the fallback glyph. A reference into the cache shows another glyph
// once its slot is reused, so it should be drawn before more are fetched.
const Glyph& glyph_for(int16_t i) {
    assert(i >= 0 && i < kFont1Glyphs + kFont2Glyphs);
    if (fontptr1.empty()) return kNoGlyph;
    if (i < kFont1Block) return fontptr1[i];
    if (i < kFont1Glyphs) return fontptr2[i - kFont1Block];
    const Glyph& fallback = fontptr2[kViewerFallbackGlyph - kFont1Block];
    if (Level2Font != 1 || level2_file == nullptr) return fallback;
    int16_t slot = Check_Cache(i);
    if (slot >= 0) return fontptr3[slot];
    if (std::fseek(level2_file, long(i - kLevel2FirstGlyph) * kGlyphBytes, SEEK_SET) != 0)
        return fallback;
    // Read aside first, so that a failed read leaves the slot and its number as they were.
    Glyph g;
    if (std::fread(&g, sizeof g, 1, level2_file) != 1) return fallback;
    slot = Ncache;
    fontptr3[slot] = g;
    cache_list[slot] = i;
    // Slots are reused in turn: the glyph read longest ago goes first.
    Ncache = int16_t((Ncache + 1) % kCacheSlots);
    if (NNcache < kCacheSlots) ++NNcache;
    return fontptr3[slot];
}

void OutKanji(int16_t i) {
    const Glyph& g = glyph_for(i);
    for (int r = 0; r < kGlyphSize; ++r)
        for (int b = 0; b < kGlyphSize; ++b)
            if (glyph_ink(g, b, r)) putpixel(pcol + b, prow + r, KanjiColor);
    pcol = int16_t(pcol + kGlyphAdvance);
}

// ---- Screen --------------------------------------------------------------

int open_graphics() {
    GraphDriver = DETECT;
    detectgraph(&GraphDriver, &GraphMode);
    std::printf("Graphics: %d %d \n", GraphDriver, GraphMode);
    std::fflush(stdout);
    if (GraphDriver <= 0) {
        std::fputs("No Graphics Driver Detected!\n", stdout);
        return 1;
    }
    const char* env = std::getenv("JGRAPHIC");
    if (env != nullptr && strcasecmp(env, "ATT400") == 0) {
        GraphDriver = ATT400;
        GraphMode = ATT400HI;
    }
    initgraph(&GraphDriver, &GraphMode, "");
    int err = graphresult();
    if (err != grOk) {
        std::printf("Graphics Error: %s\n", grapherrormsg(err));
        return 1;
    }
    maxx = getmaxx();
    maxy = getmaxy();
    // blank and lblank must be copied while the screen is empty; both corners count, so 0 to 7 is
    // 8 pixels wide.
    cleardevice();
    blank.assign(imagesize(0, 0, 7, 7), 0);
    getimage(0, 0, 7, 7, blank.data());
    lblank.assign(imagesize(0, 0, 28, 7), 0);
    getimage(0, 0, 28, 7, lblank.data());
    return kGoOn;
}

namespace {

void draw_border() {
    cleardevice();
    setlinestyle(SOLID_LINE, 0xFFFF, THICK_WIDTH);
    rectangle(0, 0, maxx - 2, maxy - 2);
}

// Reads keys until one of the answers; returns it.
char ask(const char* prompt, const char* answers) {
    outtextxy(20, maxy - 14, prompt);
    for (;;) {
        int k = getch();
        if (k == 0) {
            // An extended key sends a zero and then its code; the code is dropped here lest it
            // pass for an answer.
            getch();
            continue;
        }
        if (k > 0 && k < 0x80 && std::strchr(answers, k) != nullptr) return char(k);
    }
}

// Actions of the search line.
void key_enter() {}

// Ignored with nothing typed, so that the prompt is not erased.
void key_backspace() {
    if (typed == 0) return;
    --typed;
    sch[typed] = 0;
    pcol = int16_t(pcol - kCharAdvance);
    putimage(pcol, kPromptY, blank.data(), COPY_PUT);
}

// The new mode applies to the whole key, since conversion waits for Enter.
void key_next_mode() {
    Smode = int16_t((Smode + 1) % 3);
    putimage(10, kPromptY, lblank.data(), COPY_PUT);
    outtextxy(10, kPromptY, Stype[Smode]);
}

// One special key of the search line; action is called unchecked, so a row needs one even if it
// does nothing.
struct KeyRow {
    bool extended;  // the code is the scan code after a zero
    int code;
    void (*action)();
    bool ends_input;
};

constexpr KeyRow kSearchKeys[] = {
    {false, '\r', key_enter, true},
    {false, 8, key_backspace, false},
    {true, kScanF3, key_next_mode, false},
};

// A typed character beyond the 29th is not taken.
void key_char(int k) {
    if (typed >= kMaxTyped) return;
    sch[typed] = char(k);
    sch[typed + 1] = 0;
    ++typed;
    char piece[2] = {char(k), 0};
    outtextxy(pcol, kPromptY, piece);
    pcol = int16_t(pcol + kCharAdvance);
}

// Reads the search line up to Enter.
void read_key_line() {
    for (;;) {
        int k = getch();
        bool extended = false;
        if (k == 0) {
            k = getch();
            extended = true;
        }
        const KeyRow* row = nullptr;
        for (const KeyRow& r : kSearchKeys)
            if (r.extended == extended && r.code == k) row = &r;
        if (row != nullptr) {
            row->action();
            if (row->ends_input) return;
            continue;
        }
        if (!extended && k >= 0x21 && k <= 0x7F) key_char(k);
    }
}

void draw_key_kana() {
    pcol = int16_t(pcol + kKanaKeyGap);
    prow = kKanaKeyY;
    for (size_t b = 0; sch[b] != 0 && sch[b + 1] != 0; b += 2)
        OutKanji(jis2index(int16_t(sch[b] & 0x7F), int16_t(sch[b + 1] & 0x7F)));
}

}  // namespace

// Draws the line from start to its line feed at pcol and prow; the caller sets both and clears
// khi. The first slash is shown as a blank and later ones as a comma and a blank, so /dog/cat/
// appears as dog, cat.
void draw_line(uint32_t start) {
    int16_t hit = 0;
    for (uint32_t p = start; db[p] != '\n'; ++p) {
        unsigned char c = db[p];
        if (c >= 0x80) {
            if (khi == 0) {
                khi = int16_t(c & 0x7F);
                continue;
            }
            OutKanji(jis2index(khi, int16_t(c & 0x7F)));
            // Text that wraps later lines up a little to the right of the last kanji drawn.
            klast = int16_t(pcol + kGlossIndent);
            khi = 0;
            continue;
        }
        char piece[3] = {char(c), 0, 0};
        if (c == '/') {
            if (hit == 0) {
                piece[0] = ' ';
                hit = 1;
            } else {
                piece[0] = ',';
                piece[1] = ' ';
            }
        }
        // A slash right before the line feed shows as blanks, not as a last comma.
        if (c < 0x20 || db[p + 1] < 0x20) piece[0] = ' ';
        outtextxy(pcol, prow, piece);
        pcol = int16_t(pcol + kCharAdvance * int(std::strlen(piece)));
        if (pcol > maxx - 11) {
            pcol = klast;
            prow = int16_t(prow + kRowAdvance);
        }
    }
}

// One round of the viewer: key, conversion, search and paged listing; true means quit.
bool one_search() {
    resp = ' ';
    draw_border();
    outtextxy(10, kPromptY, Stype[Smode]);
    outtextxy(40, kPromptY, "Enter Search String: ");
    pcol = kKeyX;
    prow = kPromptY;
    typed = 0;
    read_key_line();
    if (Smode == 1 || Smode == 2) {
        if (convert_key(typed)) draw_key_kana();
    }
    pcol = kLeftMargin;
    prow = kListTop;
    khi = 0;
    find_first();
    clear_hits();
    uint32_t s;
    while (next_listed_line(&s)) {
        draw_line(s);
        prow = int16_t(prow + kRowAdvance);
        pcol = kLeftMargin;
        // The page is full. M clears it and next_listed_line resumes at the entry where it
        // stopped; Q and A leave the loop and are acted on below without a second question.
        if (prow > maxy - 32) {
            resp = ask("(Q)uit or (M)ore of this search or (A)nother search: ", "qQmMaA");
            if (resp != 'm' && resp != 'M') break;
            draw_border();
            pcol = kLeftMargin;
            prow = kListTop;
        }
    }
    // Only a search without a match leaves res nonzero.
    if (res != 0) outtextxy(maxx / 2 - 80, maxy / 2, "No Match Found");
    if (resp == 'q' || resp == 'Q') return true;
    if (resp == 'a' || resp == 'A') return false;
    char k = ask("(Q)uit or (A)nother search: ", "qQaA");
    return k == 'q' || k == 'Q';
}

}  // namespace peldo
