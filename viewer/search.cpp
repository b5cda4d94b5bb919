// The viewer's search: bisection over the index, the listing with its
// exact words first and the shown-lines set.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "bounded.h"
#include "dictionary.h"
#include "search.h"
#include "settings.h"
#include "wordindex.h"

namespace peldo {

namespace {

LineSet shown;

// The starts of the text's lines, made at the first search over a text: a
// line's start is then found by bisection, however long the line.
struct LineStarts {
    const unsigned char* text = nullptr;  // the text they were made for
    uint32_t stamp = 0;
    std::vector<uint32_t> starts;
    std::vector<int8_t> common;  // per line: 1 common, 0 not, -1 not yet looked at
};
LineStarts lines;

const std::vector<uint32_t>& line_starts() {
    if (lines.text == dict.text.data() && lines.stamp == dict.stamp) return lines.starts;
    lines.text = dict.text.data();
    lines.stamp = dict.stamp;
    lines.starts.clear();
    const unsigned char* t = dict.text.data();
    // Positions 0 and L + 1 hold the line feeds around the file.
    const unsigned char* end = t + dict.stamp + 1;
    for (const unsigned char* nl = t; nl != nullptr && nl < end;) {
        lines.starts.push_back(uint32_t(nl - t) + 1);
        nl = static_cast<const unsigned char*>(std::memchr(nl + 1, '\n', size_t(end - nl - 1)));
    }
    lines.common.assign(lines.starts.size(), -1);
    return lines.starts;
}

// The number of the line that holds position p.
size_t line_number(uint32_t p) {
    const std::vector<uint32_t>& starts = line_starts();
    return size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
}

// A common word's line holds the field "(P)" (edict's mark); each line is
// looked at once for a text.
constexpr std::string_view kCommonMark = "/(P)/";

// A line of the dictionary is seldom longer than this: its start and end
// are looked for this far from a word before the line table is asked.
constexpr uint32_t kNearLine = 1024;

// The line around p when both its ends lie within kNearLine of p.
bool near_line(uint32_t p, uint32_t* start, uint32_t* end) {
    const unsigned char* t = dict.text.data();
    const uint32_t back = std::min(p, kNearLine);
    const void* nl = memrchr(t + p - back, '\n', back);
    if (nl == nullptr) return false;
    const uint32_t ahead = std::min(kNearLine, dict.stamp + 2 - p);
    const void* e = std::memchr(t + p, '\n', ahead);
    if (e == nullptr) return false;
    *start = uint32_t(static_cast<const unsigned char*>(nl) - t) + 1;
    *end = uint32_t(static_cast<const unsigned char*>(e) - t);
    return true;
}

// True when the line from s to its line feed at e holds the mark: each "P"
// found is looked at (a gloss seldom holds a capital P).
bool holds_mark(uint32_t s, uint32_t e) {
    const unsigned char* t = dict.text.data();
    for (const unsigned char* q = t + s; q < t + e;) {
        q = static_cast<const unsigned char*>(std::memchr(q, 'P', size_t(t + e - q)));
        if (q == nullptr) return false;
        if (q - t >= 2 && std::memcmp(q - 2, kCommonMark.data(), kCommonMark.size()) == 0)
            return true;
        ++q;
    }
    return false;
}

// Whether the line of the word at p is common; *start gets the line's start.
bool is_common(uint32_t p, uint32_t* start) {
    uint32_t s, e;
    if (near_line(p, &s, &e)) {
        *start = s;
        return holds_mark(s, e);
    }
    *start = line_start(p);
    // A long line is looked at once.
    size_t n = line_number(p);
    int8_t& c = lines.common[n];
    if (c < 0) {
        const unsigned char* t = dict.text.data();
        const unsigned char* from = t + lines.starts[n];
        const unsigned char* to =
            n + 1 < lines.starts.size() ? t + lines.starts[n + 1] : t + dict.stamp + 1;
        c = memmem(from, size_t(to - from), kCommonMark.data(), kCommonMark.size()) != nullptr;
    }
    return c == 1;
}

unsigned char lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

unsigned char fold(unsigned char c) {
    if (c == 0xA5) return 0xA4;
    return lower_ascii(c);
}

const unsigned char* key_bytes() { return reinterpret_cast<const unsigned char*>(key.text); }

}  // namespace

void reset_search() {
    reset_search_key();
    shown.clear();
    lines = LineStarts();
}

const LineSet& shown_lines() { return shown; }

// ---- Bisection and listing -----------------------------------------------

int16_t compare_key(int32_t e) {
    assert(e >= 1 && e <= words.count);
    uint32_t p = words.slots[size_t(e)];
    assert(p + kKeyBytes <= dict.text.size());
    return key_compare(key_bytes(), &dict.text[p]);
}

namespace {

// The shown-lines set starts with this many slots (a power of two, kept at
// most half full) and doubles as it fills.
constexpr size_t kLineSetFirstSlots = 1024;
// How far ahead the walks over the matching entries ask for their text, and
// how far before an entry its line is expected to begin (a cache line).
constexpr size_t kPrefetchAhead = 8;
constexpr uint32_t kLineBack = 64;

// The marks that lead a gloss ("(n) (vs) (P) ") are short; a walk back
// over more than this many bytes of them is no field start, so that a line
// of ") word) word) ..." costs no walk to its start for every word.
constexpr uint32_t kMarksReach = 128;

// True when the word at p starts a field of its line: the line itself, the
// reading in brackets, or a gloss after its slash and the parenthesized
// marks that may lead it ("/(n) (1) cat").
bool starts_field(uint32_t p) {
    uint32_t q = p - 1;
    const uint32_t stop = p > kMarksReach ? p - kMarksReach : 0;
    for (;;) {
        if (q < stop) return false;
        unsigned char c = dict.text[q];
        if (c == '\n' || c == '[' || c == '/') return true;
        if (c == ' ') {
            --q;
            continue;
        }
        if (c != ')') return false;
        while (dict.text[q] != '(') {
            if (dict.text[q] == '/' || dict.text[q] == '\n' || q < stop) return false;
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
    KeyShape k{std::strlen(key.text), true};
    for (size_t b = 0; b < k.len; ++b)
        k.is_word = k.is_word && is_word_byte((unsigned char)key.text[b]);
    return k;
}

// The rank of entry e, which matches the key: its first bytes (up to the
// 20 of the key order) are the key's already.
Rank rank_of(int32_t e, const KeyShape& k) {
    uint32_t p = words.slots[e];
    if (!k.is_word || k.len == 0) return Rank::prefix;
    for (size_t b = kKeyBytes; b < k.len; ++b)
        if (fold((unsigned char)key.text[b]) != fold(dict.text[p + b])) return Rank::prefix;
    if (is_word_byte(dict.text[p + k.len])) return Rank::prefix;
    return starts_field(p) ? Rank::heading : Rank::word;
}

}  // namespace

// Two bisections: the first entry that does not sort before the key, and
// the first that sorts after it.  The entries between begin with the key;
// one walk over them sorts them into their ranks.
Listing find_matches() {
    Listing l;
    int32_t lo = 1, hi = words.count + 1;
    while (lo < hi) {
        int32_t it = lo + (hi - lo) / 2;
        if (compare_key(it) > 0)
            lo = it + 1;
        else
            hi = it;
    }
    l.first = lo;
    hi = words.count + 1;
    while (lo < hi) {
        int32_t it = lo + (hi - lo) / 2;
        if (compare_key(it) >= 0)
            lo = it + 1;
        else
            hi = it;
    }
    l.last = lo - 1;
    if (l.first > l.last) return l;
    // Four buckets for each rank: when the learner's order is on, common
    // entries first, and among each of those the entries whose kana are
    // the key's own before those that match it as the other kana.
    struct Match {
        int32_t entry;
        uint32_t line;
    };
    std::vector<Match> bucket[3 * 4];
    const KeyShape shape = key_shape();
    const bool learner = viewer_settings.learner;
    for (int32_t e = l.first; e <= l.last; ++e) {
        // The entries lie all over the text: ask for the text a few entries
        // ahead while this one is ranked.
        if (e + int32_t(kPrefetchAhead) <= l.last)
            __builtin_prefetch(dict.text.data() + words.slots[size_t(e) + kPrefetchAhead]);
        size_t b = 4 * size_t(rank_of(e, shape));
        uint32_t line = 0;
        if (learner) {
            const uint32_t p = words.slots[size_t(e)];
            if (!is_common(p, &line)) b += 2;
            if (std::memcmp(&dict.text[p], key.text, std::min(shape.len, size_t(kKeyBytes))) != 0)
                b += 1;
        }
        bucket[b].push_back({e, line});
    }
    l.entries.reserve(size_t(l.last - l.first + 1));
    if (learner) l.lines.reserve(size_t(l.last - l.first + 1));
    for (const std::vector<Match>& v : bucket) {
        for (const Match& m : v) {
            l.entries.push_back(m.entry);
            if (learner) l.lines.push_back(m.line);
        }
    }
    return l;
}

std::vector<uint32_t> lines_beginning_with(std::string_view prefix, size_t max) {
    unsigned char k[kKeyBytes + 1] = {};
    std::memcpy(k, prefix.data(), std::min(prefix.size(), size_t(kKeyBytes)));
    auto entry_text = [](int32_t e) { return &dict.text[words.slots[size_t(e)]]; };
    int32_t lo = 1, hi = words.count + 1;
    while (lo < hi) {
        int32_t it = lo + (hi - lo) / 2;
        if (key_compare(k, entry_text(it)) > 0)
            lo = it + 1;
        else
            hi = it;
    }
    std::vector<uint32_t> out;
    for (int32_t e = lo; e <= words.count && out.size() < max; ++e) {
        if (key_compare(k, entry_text(e)) != 0) break;
        uint32_t s = line_start(words.slots[size_t(e)]);
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

// The line feed at position 0 ends the walk back for the first line.
uint32_t line_start(uint32_t p) {
    assert(p >= 1 && p <= dict.stamp);
    const unsigned char* t = dict.text.data();
    const uint32_t back = std::min(p, kNearLine);
    const void* nl = memrchr(t + p - back, '\n', back);
    if (nl != nullptr) return uint32_t(static_cast<const unsigned char*>(nl) - t) + 1;
    return lines.starts[line_number(p)];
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

void clear_shown() { shown.clear(); }

bool add_shown(uint32_t start) { return shown.insert(start); }

bool next_listed_line(Listing& l, uint32_t* start) {
    while (l.next < l.entries.size()) {
        if (l.next + kPrefetchAhead < l.entries.size()) {
            uint32_t ahead = words.slots[l.entries[l.next + kPrefetchAhead]];
            __builtin_prefetch(dict.text.data() + (ahead > kLineBack ? ahead - kLineBack : 0));
        }
        uint32_t s = l.lines.empty() ? line_start(words.slots[l.entries[l.next]]) : l.lines[l.next];
        ++l.next;
        if (add_shown(s)) {
            *start = s;
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> listing_lines() {
    std::vector<uint32_t> lines;
    Listing l = find_matches();
    clear_shown();
    uint32_t s;
    while (next_listed_line(l, &s)) lines.push_back(s);
    return lines;
}

}  // namespace peldo
