// The viewer's word index: the stop words, the key order, the index build
// (a stable sort of the words in text order) and the index file.
#include "wordindex.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "atomicfile.h"
#include "dictionary.h"

namespace peldo {

namespace {

WordIndex the_index;

// Stop words: pointers into kStopWordText with their lengths.
struct StopWords {
    const char* word[kMaxStopWords] = {};
    int16_t len[kMaxStopWords] = {};
    int16_t last = -1;    // index of the last word
    int16_t longest = 0;  // the length of the longest stop word
};
StopWords stops;

constexpr unsigned char fold(unsigned char c) {
    if (c == 0xA5) return 0xA4;
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    return c;
}

constexpr unsigned char lower_ascii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

void say(FILE* stream, const char* text) {
    std::fputs(text, stream);
    std::fflush(stream);
}

}  // namespace

const WordIndex& words = the_index;

void reset_word_index() {
    the_index.slots.clear();
    the_index.slots.shrink_to_fit();
    the_index.count = 0;
    stops = StopWords();
}

// ---- Stop words and key order --------------------------------------------

void load_stop_words() {
    stops = StopWords();
    const char* p = kStopWordText;
    while (*p != 0) {
        while (*p == ' ') ++p;
        if (*p == 0) break;
        const char* w = p;
        while (*p != 0 && *p != ' ') ++p;
        assert(stops.last + 1 < kMaxStopWords);
        ++stops.last;
        stops.word[stops.last] = w;
        stops.len[stops.last] = int16_t(p - w);
        stops.longest = std::max(stops.longest, stops.len[stops.last]);
    }
}

uint32_t word_length(uint32_t p) {
    const TextBlock& db = dict.text;
    uint32_t n = 0;
    while (p + n < db.size() && is_word_byte(db[p + n])) ++n;
    return n;
}

bool is_stop_word(const unsigned char* w, int len) {
    for (int k = 0; k <= stops.last; ++k) {
        if (stops.len[k] != len) continue;
        int b = 0;
        while (b < len && lower_ascii(w[b]) == (unsigned char)stops.word[k][b]) ++b;
        if (b == len) return true;
    }
    return false;
}

namespace {

// Each byte's weight in the key order: its folded value read as signed.
constexpr std::array<int8_t, 256> make_weights() {
    std::array<int8_t, 256> w{};
    for (int c = 0; c < 256; ++c) w[size_t(c)] = int8_t(fold((unsigned char)c));
    return w;
}
constexpr std::array<int8_t, 256> kWeight = make_weights();

// Key order from byte `from` of two strings on (the bytes before are equal).
// Equal bytes are equal after folding too, so only differing bytes are
// weighed.
inline int16_t compare_keys_from(const unsigned char* a, const unsigned char* b, int from) {
    for (int i = from; i < kKeyBytes; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x == 0 || y == 0) return 0;
        if (x != y) {
            int d = int(kWeight[x]) - int(kWeight[y]);
            if (d != 0) return int16_t(d);
        }
    }
    return 0;
}

}  // namespace

int16_t key_compare(const unsigned char* a, const unsigned char* b) {
    return compare_keys_from(a, b, 0);
}

int16_t compare_at(uint32_t p1, uint32_t p2) {
    assert(p1 + kKeyBytes <= dict.text.size() && p2 + kKeyBytes <= dict.text.size());
    return key_compare(&dict.text[p1], &dict.text[p2]);
}

// ---- Index ---------------------------------------------------------------

namespace {

// Calls take(start) for every word of the text that gets an index entry, in
// text order; each byte is looked at once.
template <typename F>
void for_each_index_word(F take) {
    const uint32_t L = dict.stamp - 1;
    const unsigned char* text = dict.text.data();
    uint32_t p = 0;
    while (p <= L) {
        if (!is_word_byte(text[p])) {
            ++p;
            continue;
        }
        uint32_t start = p;
        while (p <= L && is_word_byte(text[p])) ++p;
        // Only a byte of the walk ends a word, so a word at the very end of
        // a file without a final line feed gets no entry.
        if (p > L) break;
        uint32_t len = p - start;
        if (len <= uint32_t(kShortWord)) continue;
        if (len <= uint32_t(stops.longest) && is_stop_word(&text[start], int(len))) continue;
        take(start);
    }
}

// The first two bytes of a word as one number in key order: a word has at
// least three bytes, none of them zero, so these two decide alone.
constexpr int kLeadBuckets = 1 << 16;
inline uint32_t lead_of(const unsigned char* w) {
    return uint32_t(int(kWeight[w[0]]) + 128) << 8 | uint32_t(int(kWeight[w[1]]) + 128);
}

// The words come in text order.  A counting sort on their first two bytes,
// which keeps that order, then a stable merge sort of each bucket from the
// third byte on: O(n log n) comparisons of at most 20 bytes whatever the
// words are (all equal, sorted, reversed), equal keys in text order.
void sort_index() {
    const unsigned char* text = dict.text.data();
    std::vector<uint32_t>& slots = the_index.slots;
    const size_t n = slots.size() - 1;
    std::vector<uint32_t> start(kLeadBuckets + 1, 0);
    for (size_t k = 1; k <= n; ++k) ++start[lead_of(text + slots[k]) + 1];
    for (int b = 0; b < kLeadBuckets; ++b) start[size_t(b) + 1] += start[size_t(b)];
    std::vector<uint32_t> sorted(n + 1);
    sorted[0] = slots[0];
    std::vector<uint32_t> at(start.begin(), start.end() - 1);
    for (size_t k = 1; k <= n; ++k) sorted[1 + at[lead_of(text + slots[k])]++] = slots[k];
    slots.swap(sorted);
    sorted = std::vector<uint32_t>();
    for (int b = 0; b < kLeadBuckets; ++b) {
        auto first = slots.begin() + 1 + std::ptrdiff_t(start[size_t(b)]);
        auto last = slots.begin() + 1 + std::ptrdiff_t(start[size_t(b) + 1]);
        if (last - first < 2) continue;
        std::stable_sort(first, last, [text](uint32_t a, uint32_t c) {
            return compare_keys_from(text + a, text + c, 2) < 0;
        });
    }
}

// The index file holds little-endian numbers; on a little-endian host the
// table is its own file image.
constexpr bool kLittleHost = std::endian::native == std::endian::little;

}  // namespace

IndexState read_index(const char* path) {
    the_index.slots.clear();
    the_index.count = 0;
    std::string reason;
    FILE* f = open_data_file(path, &reason);
    if (f == nullptr) return IndexState::missing;
    std::vector<uint32_t>& slots = the_index.slots;
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && st.st_size >= 4;
    size_t count = ok ? size_t(st.st_size / 4) : 0;
    if (ok) {
        slots.resize(count);
        ok = std::fread(slots.data(), 4, count, f) == count;
    }
    std::fclose(f);
    if (!ok) {
        slots.clear();
        return IndexState::stale;
    }
    if (!kLittleHost)
        for (uint32_t& v : slots) v = le32_get(reinterpret_cast<const unsigned char*>(&v));
    // A position outside the file's bytes 1..L would send the listing out of
    // the text: such a file cannot belong to this dictionary.
    uint32_t last = dict.stamp - 1;
    bool fits = slots[0] == dict.stamp;
    for (size_t k = 1; fits && k < count; ++k) fits = slots[k] >= 1 && slots[k] <= last;
    if (!fits) {
        slots.clear();
        return IndexState::stale;
    }
    the_index.count = int32_t(count - 1);
    return IndexState::valid;
}

namespace {

// Fills the table with the words in text order; false when it cannot be had.
bool collect_words() {
    // Counting first lets the table be had in one piece of the exact size.
    uint64_t n = 0;
    for_each_index_word([&](uint32_t) { ++n; });
    if (n > uint64_t(kMaxEntries)) return false;
    try {
        the_index.slots.assign(size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t k = 0;
    for_each_index_word([&](uint32_t start) { the_index.slots[++k] = start; });
    the_index.count = int32_t(n);
    the_index.slots[0] = dict.stamp;
    return true;
}

}  // namespace

bool make_index() {
    if (!collect_words()) return false;
    sort_index();
    return true;
}

int build_index() {
    say(stdout, " Parsing.... ");
    if (!collect_words()) {
        say(stdout, "Index table overflow. Dictionary too large?\n");
        return 1;
    }
    std::printf("Index entries: %d  \nSorting ......", int(the_index.count));
    std::fflush(stdout);
    sort_index();
    say(stdout, "Sorted\n");
    if (!write_index(kIndexName)) return 1;
    return kGoOn;
}

bool write_index(const char* path) {
    const size_t count = size_t(the_index.count);
    size_t bytes = 4 * (count + 1);
    std::vector<unsigned char> swapped;
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(the_index.slots.data());
    if (!kLittleHost) {
        swapped.resize(bytes);
        for (size_t k = 0; k <= count; ++k) le32_put(&swapped[4 * k], the_index.slots[k]);
        raw = swapped.data();
    }
    AtomicFile f;
    std::string reason;
    if (!atomic_open(f, path, &reason)) {
        std::fputs("\nCannot open GLOSA.lex output file\n", stdout);
        std::printf("peldo: %s: %s\n", host_path(path).c_str(), reason.c_str());
        std::fflush(stdout);
        return false;
    }
    if (std::fwrite(raw, 1, bytes, f.fp) != bytes && f.err == 0) f.err = errno;
    if (!atomic_commit(f, &reason)) {
        std::fputs("\nCannot write GLOSA.lex output file\n", stdout);
        std::printf("peldo: %s: %s\n", host_path(path).c_str(), reason.c_str());
        std::fflush(stdout);
        return false;
    }
    return true;
}

}  // namespace peldo
