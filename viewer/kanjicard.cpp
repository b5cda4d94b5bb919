// Kanji cards from the prepared KANJIDIC, and the dictionary's words that
// hold a kanji.
#include "kanjicard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "atomicfile.h"
#include "dictionary.h"
#include "search.h"
#include "wordindex.h"

namespace peldo {

namespace {

Kanjidic dic;

// edict's mark of a common word, a field of its own.
constexpr std::string_view kCommonMark = "/(P)/";

void read_kanjidic() {
    dic.read = true;
    if (!read_regular(kKanjidicName, &dic.text, nullptr)) {
        dic.text.clear();
        return;
    }
    for (size_t p = 0; p < dic.text.size();) {
        dic.lines.push_back(uint32_t(p));
        size_t e = dic.text.find('\n', p);
        p = e == std::string::npos ? dic.text.size() : e + 1;
    }
}

// The starts of the dictionary's common lines, found once for a text.
void find_common_lines() {
    const unsigned char* t = dict.text.data();
    const size_t len = dict.stamp + 1;
    for (const unsigned char* at = t; at < t + len;) {
        const void* m = memmem(at, size_t(t + len - at), kCommonMark.data(), kCommonMark.size());
        if (m == nullptr) break;
        const unsigned char* hit = static_cast<const unsigned char*>(m);
        uint32_t s = line_start(uint32_t(hit - t));
        if (dic.common.empty() || dic.common.back() != s) dic.common.push_back(s);
        at = hit + kCommonMark.size();
    }
}

std::string_view line_at(size_t k) {
    size_t from = dic.lines[k];
    size_t to = k + 1 < dic.lines.size() ? dic.lines[k + 1] : dic.text.size();
    std::string_view l(dic.text.data() + from, to - from);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
    return l;
}

// True when the headword of the dictionary line at s holds the kanji as one
// of its two-byte characters.
bool headword_holds(uint32_t s, std::string_view kanji) {
    const TextBlock& db = dict.text;
    for (uint32_t p = s; db[p] != ' ' && db[p] != '\n' && db[p] != '/';) {
        if (db[p] < 0x80) {
            ++p;
            continue;
        }
        if (db[p] == (unsigned char)kanji[0] && db[p + 1] == (unsigned char)kanji[1]) return true;
        p += 2;
    }
    return false;
}

std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : sep) + x;
    return s;
}

}  // namespace

const Kanjidic& kanjidic = dic;

void reset_kanjidic() { dic = Kanjidic(); }

bool find_card(std::string_view kanji, KanjiCard* card) {
    if (kanji.size() != 2) return false;
    if (!dic.read) read_kanjidic();
    auto it = std::lower_bound(dic.lines.begin(), dic.lines.end(), kanji,
                               [](uint32_t off, std::string_view k) {
                                   return std::string_view(dic.text).substr(off, 2) < k;
                               });
    if (it == dic.lines.end() || std::string_view(dic.text).substr(*it, 2) != kanji) return false;
    *card = KanjiCard();
    if (!parse_kanjidic_line(line_at(size_t(it - dic.lines.begin())), card)) return false;
    if (dict.stamp == 0) return true;
    if (dic.common.empty()) find_common_lines();
    // The common words that hold it, then the other words that begin with it.
    for (uint32_t s : dic.common) {
        if (card->words.size() >= kCardWords) break;
        if (headword_holds(s, kanji)) card->words.push_back(s);
    }
    for (uint32_t s : lines_beginning_with(kanji, kCardWords)) {
        if (card->words.size() >= kCardWords) break;
        if (std::find(card->words.begin(), card->words.end(), s) == card->words.end())
            card->words.push_back(s);
    }
    return true;
}

std::vector<std::string> card_rows(const KanjiCard& card, int cols) {
    std::vector<std::string> rows;
    rows.push_back(card.kanji + "  " + join(card.on, " ") + "  " + join(card.kun, " "));
    rows.push_back("  " + join(card.meanings, ", "));
    std::string figures = kanjidic_figures(card);
    rows.push_back("  " + figures);
    for (uint32_t s : card.words) {
        // The headword and its reading, up to the first gloss.
        std::string w = "  ";
        for (uint32_t p = s; dict.text[p] != '\n' && dict.text[p] != '/'; ++p)
            w += char(dict.text[p]);
        while (w.size() > 2 && w.back() == ' ') w.pop_back();
        rows.push_back(w);
    }
    // Rows are cut at the width, never inside a two-byte character.
    for (std::string& r : rows) {
        size_t b = 0;
        int col = 0;
        while (b < r.size()) {
            int w = (unsigned char)r[b] >= 0x80 ? 2 : 1;
            if (col + w > cols) break;
            col += w;
            b += size_t(w);
        }
        r.resize(std::min(b, r.size()));
    }
    return rows;
}

}  // namespace peldo
