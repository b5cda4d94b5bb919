// Reverse kanji table builder.
//
// Usage: tabgen DICTIONARY
// Writes "revtab" (7000 records of 8 little-endian 32-bit offsets): for each
// two-byte character that stands alone as a candidate in a line of the
// dictionary, up to eight offsets of such lines, in the record jis2index
// gives the character.  Overflowing characters are listed in "revdbg".
// The table is built in memory (224,000 bytes) and written once at the end.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dictformat.h"
#include "dictreader.h"
#include "kanjicode.h"
#include "outfile.h"

namespace {

constexpr int kExitInput = 255;  // the input cannot be opened
constexpr int kExitFail = 1;     // any other failure

OutFile table;                          // "revtab" while it is being built
OutFile debug;                          // "revdbg"
unsigned char revtab[kRevTableBytes];   // the table itself
unsigned char record[kRevRecordBytes];  // the record buffer
long record_offset = 0;                 // where getrecord last read it
long count = 0;                         // one-character candidates seen
static_assert(sizeof revtab == size_t(kRevRecords) * kRevRecordBytes);

// The progress lines, two per stored character, are collected here and
// written in large pieces: printf for each of them was a large share of the
// run.
constexpr size_t kProgressBuf = size_t(1) << 16;
constexpr size_t kProgressItemMax = 64;  // bytes of the longest item put at once
char progress[kProgressBuf];
size_t progress_len = 0;

void flush_progress() {
    if (progress_len > 0) std::fwrite(progress, 1, progress_len, stdout);
    progress_len = 0;
}

void put_text(const char* s, size_t n) {
    std::memcpy(progress + progress_len, s, n);
    progress_len += n;
}

// The decimal digits of v, as %d and %ld print them.
void put_number(long v) {
    char digits[24];
    int k = 0;
    bool negative = v < 0;
    unsigned long u =
        negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        digits[k++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) progress[progress_len++] = '-';
    while (k > 0) progress[progress_len++] = digits[--k];
}

// Makes room for one item of at most kProgressItemMax bytes.
void reserve_progress() {
    if (progress_len + kProgressItemMax > kProgressBuf) flush_progress();
}

[[noreturn]] void fail(const char* message, int status) {
    flush_progress();
    std::fputs(message, stdout);
    out_abandon(&table);
    out_abandon(&debug);
    std::exit(status);
}

void getrecord(int n) {
    if (n < 0 || n >= kRevRecords) fail("didn't read nothing \n", kExitFail);
    record_offset = long(n) * kRevRecordBytes;
    std::memcpy(record, revtab + record_offset, kRevRecordBytes);
}

void putrecord() { std::memcpy(revtab + record_offset, record, kRevRecordBytes); }

// Records offset off under the two-byte character c.
void store(const unsigned char* c, uint32_t off) {
    int row = c[0] & 0x7F, cell = c[1] & 0x7F;
    int n = jis2index(static_cast<unsigned>(row * 256 + cell));
    reserve_progress();
    put_text("index is ", 9);
    put_number(n);
    put_text(" ", 1);
    put_number(row);
    put_text(" ", 1);
    put_number(cell);
    put_text("\n", 1);
    getrecord(n);
    for (int k = 0; k < kRevSlots; ++k) {
        if (le32_get(record + 4 * k) == 0) {
            le32_put(record + 4 * k, off);
            putrecord();
            return;
        }
    }
    char s[3] = {static_cast<char>(c[0]), static_cast<char>(c[1]), '\0'};
    if (std::fprintf(debug.fp, "No room in table for %s\n", s) < 0) debug.failed = true;
}

// A line is searched 64 bytes at a time: one mask bit per byte tells where
// the blanks and the slashes are, and the fields are walked bit by bit.
// Lines and fields are short, and a library call or a byte loop per field
// cost more than the search.
constexpr int kWindow = 64;
static_assert(kDictSlack >= size_t(kWindow));  // a window may reach past the line

struct Masks {
    uint64_t slash;  // bit k: byte k of the window is "/"
    uint64_t blank;  // bit k: byte k is " "
};

// The masks of the window at p, for its first n bytes at least (n > 0).
#if defined(__SSE2__)
Masks window_at(const unsigned char* p, int n) {
    const __m128i slash = _mm_set1_epi8('/'), blank = _mm_set1_epi8(' ');
    Masks m{0, 0};
    for (int k = 0; k < kWindow / 16 && 16 * k < n; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m.slash |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, slash)))) << (16 * k);
        m.blank |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)))) << (16 * k);
    }
    return m;
}
#else
// Without SSE2 the masks come from 64-bit words: the high bit of each byte
// equal to c, gathered into eight bits by one multiplication.
uint64_t byte_bits(uint64_t word, unsigned char c) {
    constexpr uint64_t kEachByte = 0x0101010101010101ULL;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kGather = 0x0102040810204080ULL;
    uint64_t x = word ^ (kEachByte * c);                   // bytes equal to c become 0
    uint64_t high = ~(((x & kLow7) + kLow7) | x | kLow7);  // exact: no carry between bytes
    return ((high >> 7) * kGather) >> 56;
}

Masks window_at(const unsigned char* p, int n) {
    static_assert(std::endian::native == std::endian::little);
    Masks m{0, 0};
    for (int k = 0; k < kWindow / 8 && 8 * k < n; ++k) {
        uint64_t w;
        std::memcpy(&w, p + 8 * k, sizeof w);
        m.slash |= byte_bits(w, '/') << (8 * k);
        m.blank |= byte_bits(w, ' ') << (8 * k);
    }
    return m;
}
#endif

// Stores the one-character candidate at buf + at.
[[gnu::noinline]] void take_candidate(const unsigned char* buf, int at, uint32_t off) {
    ++count;
    store(buf + at, off);
    reserve_progress();
    put_number(count);
    put_text("/", 1);
}

// The field of len bytes at buf + at is a candidate when it is one two-byte
// character.
inline void take_field(const unsigned char* buf, int at, int len, uint32_t off) {
    if (len == 2 && buf[at] >= 0x80 && buf[at + 1] >= 0x80) take_candidate(buf, at, off);
}

// Walks the candidates of one line (after the first "/" that follows the
// key's blank, up to the line end) and stores each one-character candidate.
// Every candidate counts here, however many the line has.
void scan_line(const DictView& line) {
    const unsigned char* buf = reinterpret_cast<const unsigned char*>(line.text);
    int end = content_end(line.text, line.len);
    uint32_t off = uint32_t(line.offset);
    enum { KEY, BEFORE_FIELDS, FIELDS } part = KEY;
    int prev = 0;  // the "/" before the field being walked
    for (int w = 0; w < end; w += kWindow) {
        Masks m = window_at(buf + w, end - w);
        uint64_t live = end - w >= kWindow ? ~uint64_t(0) : (uint64_t(1) << (end - w)) - 1;
        uint64_t slashes = m.slash & live;
        if (part == KEY) {
            uint64_t blanks = m.blank & live;
            if (blanks == 0) continue;
            slashes &= ~uint64_t(0) << std::countr_zero(blanks);
            part = BEFORE_FIELDS;
        }
        if (part == BEFORE_FIELDS) {
            if (slashes == 0) continue;
            prev = w + std::countr_zero(slashes);
            slashes &= slashes - 1;
            part = FIELDS;
        }
        for (; slashes != 0; slashes &= slashes - 1) {
            int at = w + std::countr_zero(slashes);
            take_field(buf, prev + 1, at - prev - 1, off);
            prev = at;
        }
    }
    if (part == FIELDS) take_field(buf, prev + 1, end - prev - 1, off);
}

}  // namespace

// Clears the counters, the table and the files of a run, so that a second
// run in the same process starts as the first did.
void tabgen_reset() {
    count = 0;
    record_offset = 0;
    std::memset(record, 0, sizeof record);
    std::memset(revtab, 0, sizeof revtab);
    progress_len = 0;
    table = OutFile{};
    debug = OutFile{};
}

int main(int argc, char** argv) {
    tabgen_reset();
    if (!out_create(&table, "revtab")) fail("error opening hashtab\n", kExitFail);

    const char* in_name = argc > 1 ? argv[1] : "";
    DictReader in;
    std::string reason = "usage: tabgen DICTIONARY";
    DictOpen opened = argc > 1 ? dict_open(in, in_name, &reason) : DICT_CANNOT_OPEN;
    if (opened == DICT_TOO_LARGE) {
        report_too_large("tabgen", in.host);
        out_abandon(&table);
        return kExitFail;
    }
    if (opened != DICT_OPENED) {
        report_cannot_open("tabgen", in_name, in.host, reason);
        out_abandon(&table);
        return kExitInput;
    }
    if (!out_create(&debug, "revdbg")) {
        dict_close(in);
        fail("Error: can't open file debug\n", kExitFail);
    }

    DictView line;
    while (dict_next_fast(in, &line)) scan_line(line);
    flush_progress();
    if (in.too_large) {
        report_too_large("tabgen", in.host);
        dict_close(in);
        fail("", kExitFail);
    }
    if (in.err != 0) {
        report_read_error("tabgen", in_name, in);
        dict_close(in);
        fail("", kExitFail);
    }
    dict_close(in);

    std::printf("reverse lookup kanji number is %ld\n", count);
    if (std::fwrite(revtab, 1, sizeof revtab, table.fp) != sizeof revtab) table.failed = true;
    // Both outputs are committed together, so their directory is synced once.
    OutFile* outs[] = {&table, &debug};
    size_t committed = out_commit_all(outs, 2);
    if (committed == 0) {
        std::printf("Error: can't write file revtab\ntabgen: tried %s: %s\n",
                    absolute_path("revtab").c_str(), table.reason.c_str());
        return kExitFail;
    }
    if (committed == 1) {
        std::printf("Error: can't write file debug\ntabgen: tried %s: %s\n",
                    absolute_path("revdbg").c_str(), debug.reason.c_str());
        return kExitFail;
    }
    return 0;
}
