// The inline romaji table and its letter-by-letter conversion.
#include "inlinekana.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "filecode.h"

namespace {

// Turns typed romaji into EUC-JP kana one character at a time. Each typed character joins the
// pending letters, which are compared with a fixed key table: they wait while a longer key could
// still come, turn into kana when they are a key, and otherwise give up their first letter and are
// tried again. The table is written in UTF-8 and converted once, on first use. Letters still
// pending when the input ends need a flush, or they never reach the output.
struct Key {
    const char* romaji;
    const char* kana;  // UTF-8 here; EUC-JP in the table built from it
};

// The table, by first letter.  EUC-JP has no hiragana ゔ: v gives katakana.
constexpr Key kKeys[] = {
    {"a", "あ"},     {"i", "い"},     {"u", "う"},     {"e", "え"},     {"o", "お"},
    {"ka", "か"},    {"ki", "き"},    {"ku", "く"},    {"ke", "け"},    {"ko", "こ"},
    {"kya", "きゃ"}, {"kyi", "きぃ"}, {"kyu", "きゅ"}, {"kye", "きぇ"}, {"kyo", "きょ"},
    {"ga", "が"},    {"gi", "ぎ"},    {"gu", "ぐ"},    {"ge", "げ"},    {"go", "ご"},
    {"gya", "ぎゃ"}, {"gyi", "ぎぃ"}, {"gyu", "ぎゅ"}, {"gye", "ぎぇ"}, {"gyo", "ぎょ"},
    {"sa", "さ"},    {"si", "し"},    {"shi", "し"},   {"su", "す"},    {"se", "せ"},
    {"so", "そ"},    {"sya", "しゃ"}, {"syu", "しゅ"}, {"sye", "しぇ"}, {"syo", "しょ"},
    {"sha", "しゃ"}, {"shu", "しゅ"}, {"she", "しぇ"}, {"sho", "しょ"}, {"za", "ざ"},
    {"zi", "じ"},    {"zu", "ず"},    {"ze", "ぜ"},    {"zo", "ぞ"},    {"zya", "じゃ"},
    {"zyu", "じゅ"}, {"zye", "じぇ"}, {"zyo", "じょ"}, {"ja", "じゃ"},  {"ji", "じ"},
    {"ju", "じゅ"},  {"je", "じぇ"},  {"jo", "じょ"},  {"jya", "じゃ"}, {"jyu", "じゅ"},
    {"jye", "じぇ"}, {"jyo", "じょ"}, {"ta", "た"},    {"ti", "ち"},    {"chi", "ち"},
    {"tu", "つ"},    {"tsu", "つ"},   {"te", "て"},    {"to", "と"},    {"tya", "ちゃ"},
    {"tyu", "ちゅ"}, {"tye", "ちぇ"}, {"tyo", "ちょ"}, {"cha", "ちゃ"}, {"chu", "ちゅ"},
    {"che", "ちぇ"}, {"cho", "ちょ"}, {"cya", "ちゃ"}, {"cyu", "ちゅ"}, {"cye", "ちぇ"},
    {"cyo", "ちょ"}, {"tha", "てゃ"}, {"thi", "てぃ"}, {"thu", "てゅ"}, {"the", "てぇ"},
    {"tho", "てょ"}, {"twu", "とぅ"}, {"da", "だ"},    {"di", "ぢ"},    {"du", "づ"},
    {"de", "で"},    {"do", "ど"},    {"dya", "ぢゃ"}, {"dyu", "ぢゅ"}, {"dye", "ぢぇ"},
    {"dyo", "ぢょ"}, {"dha", "でゃ"}, {"dhi", "でぃ"}, {"dhu", "でゅ"}, {"dhe", "でぇ"},
    {"dho", "でょ"}, {"dwu", "どぅ"}, {"na", "な"},    {"ni", "に"},    {"nu", "ぬ"},
    {"ne", "ね"},    {"no", "の"},    {"nya", "にゃ"}, {"nyi", "にぃ"}, {"nyu", "にゅ"},
    {"nye", "にぇ"}, {"nyo", "にょ"}, {"nn", "ん"},    {"n'", "ん"},    {"ha", "は"},
    {"hi", "ひ"},    {"hu", "ふ"},    {"fu", "ふ"},    {"he", "へ"},    {"ho", "ほ"},
    {"hya", "ひゃ"}, {"hyi", "ひぃ"}, {"hyu", "ひゅ"}, {"hye", "ひぇ"}, {"hyo", "ひょ"},
    {"fa", "ふぁ"},  {"fi", "ふぃ"},  {"fe", "ふぇ"},  {"fo", "ふぉ"},  {"fya", "ふゃ"},
    {"fyu", "ふゅ"}, {"fyo", "ふょ"}, {"ba", "ば"},    {"bi", "び"},    {"bu", "ぶ"},
    {"be", "べ"},    {"bo", "ぼ"},    {"bya", "びゃ"}, {"byi", "びぃ"}, {"byu", "びゅ"},
    {"bye", "びぇ"}, {"byo", "びょ"}, {"pa", "ぱ"},    {"pi", "ぴ"},    {"pu", "ぷ"},
    {"pe", "ぺ"},    {"po", "ぽ"},    {"pya", "ぴゃ"}, {"pyi", "ぴぃ"}, {"pyu", "ぴゅ"},
    {"pye", "ぴぇ"}, {"pyo", "ぴょ"}, {"ma", "ま"},    {"mi", "み"},    {"mu", "む"},
    {"me", "め"},    {"mo", "も"},    {"mya", "みゃ"}, {"myi", "みぃ"}, {"myu", "みゅ"},
    {"mye", "みぇ"}, {"myo", "みょ"}, {"ya", "や"},    {"yu", "ゆ"},    {"ye", "いぇ"},
    {"yo", "よ"},    {"ra", "ら"},    {"ri", "り"},    {"ru", "る"},    {"re", "れ"},
    {"ro", "ろ"},    {"rya", "りゃ"}, {"ryi", "りぃ"}, {"ryu", "りゅ"}, {"rye", "りぇ"},
    {"ryo", "りょ"}, {"wa", "わ"},    {"wi", "うぃ"},  {"wu", "う"},    {"we", "うぇ"},
    {"wo", "を"},    {"va", "ヴァ"},  {"vi", "ヴィ"},  {"vu", "ヴ"},    {"ve", "ヴェ"},
    {"vo", "ヴォ"},  {"xa", "ぁ"},    {"xi", "ぃ"},    {"xu", "ぅ"},    {"xe", "ぇ"},
    {"xo", "ぉ"},    {"xya", "ゃ"},   {"xyu", "ゅ"},   {"xyo", "ょ"},   {"xtu", "っ"},
    {"xtsu", "っ"},  {"xwa", "ゎ"},   {"la", "ぁ"},    {"li", "ぃ"},    {"lu", "ぅ"},
    {"le", "ぇ"},    {"lo", "ぉ"},    {"lya", "ゃ"},   {"lyu", "ゅ"},   {"lyo", "ょ"},
    {"ltu", "っ"},   {"ltsu", "っ"},  {"lwa", "ゎ"},   {"-", "ー"},     {",", "、"},
    {".", "。"},     {"[", "「"},     {"]", "」"},     {"/", "・"},
};

// Owns its strings, because the EUC-JP bytes are produced at run time and have no literal to point
// to.
struct Entry {
    std::string romaji, kana;  // kana in EUC-JP
};

// Built on the first call and constant afterwards, so the entry pointers handed out by exact stay
// valid for the rest of the run.
const std::vector<Entry>& table() {
    static const std::vector<Entry> t = [] {
        std::vector<Entry> out;
        for (const Key& k : kKeys) {
            std::string euc;
            bool ok = utf8_to_euc(k.kana, &euc);
            // A key longer than kInlineKeyMax or kana that EUC-JP cannot hold stops a debug build
            // here; with NDEBUG the check vanishes and ok would be unused.
            assert(ok && std::strlen(k.romaji) <= kInlineKeyMax);
            (void)ok;
            out.push_back({k.romaji, euc});
        }
        return out;
    }();
    return t;
}

const Entry* exact(std::string_view p) {
    for (const Entry& e : table())
        if (e.romaji == p) return &e;
    return nullptr;
}

// True only for keys strictly longer than p: "ky" gives true because of "kya", while "kya" itself
// gives false.
bool starts_longer(std::string_view p) {
    for (const Entry& e : table())
        if (e.romaji.size() > p.size() && std::string_view(e.romaji).substr(0, p.size()) == p)
            return true;
    return false;
}

// The range test comes first because strchr also finds the terminating NUL, so a NUL byte needs to
// be ruled out before it. Here y and n count as consonants.
bool consonant(char c) { return c >= 'a' && c <= 'z' && std::strchr("aeiou", c) == nullptr; }

std::string euc_of(const char* utf8) {
    std::string out;
    utf8_to_euc(utf8, &out);
    return out;
}

}  // namespace

// Between calls pending_ is either empty or the proper start of some key, so it holds at most
// three letters.
std::string InlineRomaji::feed(char c) {
    pending_ += c;
    std::string out;
    while (!pending_.empty()) {
        // The view points into pending_, so it is taken anew on each pass and not used after the
        // erase below.
        std::string_view p = pending_;
        bool longer = starts_longer(p);
        if (const Entry* e = exact(p); e != nullptr && !longer) {
            out += e->kana;
            pending_.clear();
            break;
        }
        if (longer) break;  // a key may still come (also past an exact one: "n")
        // No key starts so: take the first letter on its own and look again.
        if (p[0] == 'n' && p.size() >= 2) {
            // "nn", "n'" and "ny" do not get here, being keys or the start of one. For "nk" this
            // gives ん and k stays pending.
            out += euc_of("ん");
        } else if (p.size() >= 2 && consonant(p[0]) &&
                   (p[1] == p[0] || (p[0] == 't' && p[1] == 'c'))) {
            // Only the first letter is used up: "kka" gives っ at the second k, keeps "k", and the
            // a then completes か. "tch" gives っ at the c in the same way.
            out += euc_of("っ");
        } else if (const Entry* one = exact(p.substr(0, 1)); one != nullptr) {
            out += one->kana;
        } else {
            // A letter without kana passes through as ASCII: "kq" comes out as k, then q.
            out += p[0];
        }
        // Each pass removes one letter, so the loop ends even when nothing matches.
        pending_.erase(0, 1);
    }
    return out;
}

std::string InlineRomaji::flush() {
    std::string out;
    // The table has no key "n" alone, so a final n is settled here; an unfinished "ky" comes out
    // as typed.
    if (pending_ == "n")
        out = euc_of("ん");
    else
        out = pending_;
    pending_.clear();
    return out;
}

bool InlineRomaji::back() {
    if (pending_.empty()) return false;
    // A shortened key start is still a key start, so the next feed can go on from it. Text already
    // returned is not affected.
    pending_.pop_back();
    return true;
}

// Uses a converter of its own, so no other pending input is disturbed. For "kan", feed gives か and
// the flush adds ん.
std::string inline_romaji_text(std::string_view romaji) {
    InlineRomaji r;
    std::string out;
    for (char c : romaji) out += r.feed(c);
    return out + r.flush();
}
