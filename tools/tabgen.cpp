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

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "dictformat.h"
#include "dictreader.h"
#include "kanjicode.h"
#include "outfile.h"
#include "progopts.h"

namespace {

constexpr int kExitInput = 255;  // the input cannot be opened
constexpr int kExitFail = 1;     // any other failure

OutFile table;                         // "revtab" while it is being built
OutFile debug;                         // "revdbg"
unsigned char revtab[kRevTableBytes];  // the table itself
long count = 0;                        // one-character candidates seen
static_assert(sizeof revtab == size_t(kRevRecords) * kRevRecordBytes);

// The offsets stored in each record so far.  A record's slots fill from the
// front and a zero slot counts as empty, so an offset of 0 (the line at the
// start of the file) is written without being counted and the next offset
// for that record takes the same slot.
unsigned char filled[kRevRecords];
static_assert(kRevSlots <= 255);

// The record of each character (row and cell, seven bits each), plus one;
// 0 until the character is first seen.
constexpr int kCodes = 1 << 14;
int16_t record_plus_one[kCodes];
static_assert(kRevRecords < INT16_MAX);

// Text for standard output and for "revdbg" is collected here and written in
// large pieces: two progress lines a candidate are most of what tabgen
// writes, and printf for each of them was a large share of the run.
constexpr size_t kTextBuf = size_t(1) << 16;
constexpr size_t kTextItemMax = 64;  // bytes of the longest item put at once

struct Text {
    char buf[kTextBuf];
    size_t len = 0;
};
Text progress;   // standard output
Text overflows;  // "revdbg"

void flush_progress() {
    if (progress.len > 0) std::fwrite(progress.buf, 1, progress.len, stdout);
    progress.len = 0;
}

void flush_overflows() {
    if (overflows.len > 0 &&
        std::fwrite(overflows.buf, 1, overflows.len, debug.fp) != overflows.len)
        debug.failed = true;
    overflows.len = 0;
}

// The two-digit groups "00" to "99", for writing numbers two digits a step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of any v at p, as %d prints them; the end of them.
[[gnu::noinline]] char* put_any_number(char* p, long v) {
    char digits[24];
    int k = sizeof digits;
    bool negative = v < 0;
    unsigned long u =
        negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        digits[--k] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *p++ = '-';
    std::memcpy(p, digits + k, sizeof digits - size_t(k));
    return p + (sizeof digits - size_t(k));
}

// The decimal digits of v at p; the end of them.  A record number is below
// 10,000 and takes no loop.
inline char* put_number(char* p, long v) {
    if (v < 0 || v >= 10000) return put_any_number(p, v);
    if (v < 10) {
        *p = char('0' + v);
        return p + 1;
    }
    if (v < 100) {
        std::memcpy(p, kDigitPairs + 2 * v, 2);
        return p + 2;
    }
    if (v < 1000) {
        *p = char('0' + v / 100);
        std::memcpy(p + 1, kDigitPairs + 2 * (v % 100), 2);
        return p + 3;
    }
    std::memcpy(p, kDigitPairs + 2 * (v / 100), 2);
    std::memcpy(p + 2, kDigitPairs + 2 * (v % 100), 2);
    return p + 4;
}

// A blank and the decimal digits of a row or cell number (0 to 127), as the
// progress line shows them, in four bytes of which len count.
struct RowCellText {
    char text[4];
    unsigned char len;
};
constexpr int kRowCells = 128;
constexpr auto kRowCellText = [] {
    std::array<RowCellText, kRowCells> t{};
    for (int v = 0; v < kRowCells; ++v) {
        RowCellText& r = t[size_t(v)];
        r.text[0] = ' ';
        r.len = 1;
        if (v >= 100) r.text[r.len++] = char('0' + v / 100);
        if (v >= 10) r.text[r.len++] = char('0' + v / 10 % 10);
        r.text[r.len++] = char('0' + v % 10);
    }
    return t;
}();

// The running count and the "/" after it, kept as text and counted up in
// place: the digits end at kCountEnd and the "/" follows them.
constexpr int kCountEnd = 40;
constexpr int kCountCopy = 24;  // bytes copied at once; more than any count takes
char count_text[kCountEnd + kCountCopy] = {};
int count_digits = 0;
static_assert(kCountCopy > std::numeric_limits<long>::digits10 + 2);
// One progress item: "index is ", a number of any size, the row and cell,
// the LF, and the count copied kCountCopy bytes at once.
static_assert(kTextItemMax >=
              9 + (std::numeric_limits<long>::digits10 + 2) + 2 * 4 + 1 + kCountCopy);

void count_up() {
    int k = kCountEnd - 1;
    while (k >= kCountEnd - count_digits && count_text[k] == '9') count_text[k--] = '0';
    if (k < kCountEnd - count_digits) {
        count_text[k] = '1';
        ++count_digits;
    } else {
        ++count_text[k];
    }
}

[[noreturn]] void fail(const char* message, int status) {
    flush_progress();
    std::fputs(message, stdout);
    out_abandon(&table);
    out_abandon(&debug);
    std::exit(status);
}

// The record of the character of row and cell.
int record_of(int row, int cell) {
    int16_t& known = record_plus_one[row << 7 | cell];
    if (known > 0) return known - 1;
    int n = jis2index(static_cast<unsigned>(row * 256 + cell));
    if (n >= 0 && n < kRevRecords) known = int16_t(n + 1);
    return n;
}

// Stores the one-character candidate at c, found in the line at offset off:
// the offset goes into the character's record, and the progress lines
// "index is RECORD ROW CELL" and "COUNT/" are put.
void take_candidate(const unsigned char* c, uint32_t off) {
    ++count;
    count_up();
    int row = c[0] & 0x7F, cell = c[1] & 0x7F;
    int n = record_of(row, cell);
    if (progress.len + kTextItemMax > kTextBuf) flush_progress();
    char* p = progress.buf + progress.len;
    std::memcpy(p, "index is ", 9);
    p = put_number(p + 9, n);
    std::memcpy(p, kRowCellText[size_t(row)].text, 4);
    p += kRowCellText[size_t(row)].len;
    std::memcpy(p, kRowCellText[size_t(cell)].text, 4);
    p += kRowCellText[size_t(cell)].len;
    *p++ = '\n';
    if (n < 0 || n >= kRevRecords) {
        progress.len = size_t(p - progress.buf);
        fail("didn't read nothing \n", kExitFail);
    }
    if (filled[n] < kRevSlots) {
        le32_put(revtab + size_t(n) * kRevRecordBytes + 4 * filled[n], off);
        if (off != 0) ++filled[n];
    } else {
        if (overflows.len + kTextItemMax > kTextBuf) flush_overflows();
        char* q = overflows.buf + overflows.len;
        std::memcpy(q, "No room in table for ", 21);
        std::memcpy(q + 21, c, 2);
        q[23] = '\n';
        overflows.len += 24;
    }
    std::memcpy(p, count_text + kCountEnd - count_digits, kCountCopy);
    progress.len = size_t(p - progress.buf) + size_t(count_digits) + 1;
}

// The field of len bytes at buf + at is a candidate when it is one two-byte
// character.
void take_field(const unsigned char* buf, int at, int len, uint32_t off) {
    if (len == 2 && buf[at] >= 0x80 && buf[at + 1] >= 0x80) take_candidate(buf + at, off);
}

// Walks the candidates of one line (after the first "/" that follows the
// key's blank, up to the line end) and stores each one-character candidate.
// Every candidate counts here, however many the line has.  scan_lines below
// does the same for most lines; this one takes the rest (cut lines, the last
// line of a file without an LF, a line across two reads).
void scan_line(const DictView& line) {
    const unsigned char* buf = reinterpret_cast<const unsigned char*>(line.text);
    int end = content_end(line.text, line.len);
    uint32_t off = uint32_t(line.offset);
    int k = 0;
    while (k < end && buf[k] != ' ') ++k;
    while (k < end && buf[k] != '/') ++k;
    if (k >= end) return;
    for (int prev = k++; k <= end; ++k) {
        if (k < end && buf[k] != '/') continue;
        take_field(buf, prev + 1, k - prev - 1, off);
        prev = k;
    }
}

// Whole lines are searched 64 bytes at a time: one mask bit per byte for
// each kind of byte that matters.  A candidate is a "/", two bytes with the
// high bit set, and then a "/" or the line end (LF, or CR LF), in a line that
// has a blank before that first "/".
constexpr size_t kChunk = 64;
static_assert(kDictSlack >= kChunk);  // a chunk may reach past the bytes read

struct Chunk {
    uint64_t slash;  // bit k: byte k is "/"
    uint64_t blank;  // " "
    uint64_t lf;     // LF
    uint64_t cr;     // CR
    uint64_t high;   // the byte is 0x80 or more
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline Chunk classify(const unsigned char* p) {
    const __m128i slash = _mm_set1_epi8('/'), blank = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    Chunk c{0, 0, 0, 0, 0};
    for (size_t k = 0; k < kChunk / 16; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        auto bits = [k](__m128i m) { return uint64_t(uint32_t(_mm_movemask_epi8(m))) << (16 * k); };
        c.slash |= bits(_mm_cmpeq_epi8(v, slash));
        c.blank |= bits(_mm_cmpeq_epi8(v, blank));
        c.lf |= bits(_mm_cmpeq_epi8(v, lf));
        c.cr |= bits(_mm_cmpeq_epi8(v, cr));
        c.high |= bits(v);
    }
    return c;
}
#else
// Without SSE2 the masks come from 64-bit words: the high bit of each byte
// that is wanted, gathered into eight bits by one multiplication.
constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kGather = 0x0102040810204080ULL;

uint64_t gather_high(uint64_t high) { return ((high >> 7) * kGather) >> 56; }

uint64_t byte_bits(uint64_t word, unsigned char c) {
    uint64_t x = word ^ (kEachByte * c);                       // bytes equal to c become 0
    return gather_high(~(((x & kLow7) + kLow7) | x | kLow7));  // exact: no carry between bytes
}

[[gnu::always_inline]] inline Chunk classify(const unsigned char* p) {
    static_assert(std::endian::native == std::endian::little);
    Chunk c{0, 0, 0, 0, 0};
    for (size_t k = 0; k < kChunk / 8; ++k) {
        uint64_t w;
        std::memcpy(&w, p + 8 * k, sizeof w);
        c.slash |= byte_bits(w, '/') << (8 * k);
        c.blank |= byte_bits(w, ' ') << (8 * k);
        c.lf |= byte_bits(w, '\n') << (8 * k);
        c.cr |= byte_bits(w, '\r') << (8 * k);
        c.high |= gather_high(w & ~kLow7) << (8 * k);
    }
    return c;
}
#endif

// The masks of the chunk at buf + at, without the bytes from lim on.
[[gnu::always_inline]] inline Chunk chunk_at(const unsigned char* buf, size_t at, size_t lim) {
    if (at >= lim) return Chunk{0, 0, 0, 0, 0};
    Chunk c = classify(buf + at);
    if (lim - at < kChunk) {
        uint64_t live = (uint64_t(1) << (lim - at)) - 1;
        c.slash &= live;
        c.blank &= live;
        c.lf &= live;
        c.cr &= live;
        c.high &= live;
    }
    return c;
}

// Candidates found in a line whose end has not been reached yet: they are
// stored once the line is known to fit in kDictLineMax bytes.  A candidate
// takes three bytes at least, so only a line too long anyway has more.
constexpr int kPendingMax = kDictLineMax / 3 + 1;

// Stores the candidates of the whole lines in buf[from, lim), the line at
// from starting at file offset base + from and buf[lim - 1] being an LF, as
// scan_line would line by line.  Returns lim, or the start of the first line
// longer than kDictLineMax bytes, none of whose candidates was stored: that
// line is dict_next's to cut.
size_t scan_lines(const unsigned char* buf, size_t from, size_t lim, uint64_t base) {
    size_t start = from;        // the line being scanned
    bool blank_seen = false;    // it has a blank before the chunk
    uint64_t slash_before = 0;  // bit 0: the byte before the chunk is "/"
    size_t pending[kPendingMax];
    int npending = 0;
    Chunk cur = chunk_at(buf, from, lim);
    for (size_t w = from; w < lim; w += kChunk) {
        Chunk next = chunk_at(buf, w + kChunk, lim);
        uint64_t lf = cur.lf;
        if (lf != 0) {
            if (w + size_t(std::countr_zero(lf)) - start >= size_t(kDictLineMax)) return start;
            for (int k = 0; k < npending; ++k)
                take_candidate(buf + pending[k], uint32_t(base + start));
            npending = 0;
        }
        uint64_t open =
            (cur.slash << 1 | slash_before) & cur.high & (cur.high >> 1 | next.high << 63);
        uint64_t close = (cur.slash | cur.lf) >> 2 | (next.slash | next.lf) << 62;
        uint64_t crlf = (cur.cr >> 2 | next.cr << 62) & (cur.lf >> 3 | next.lf << 61);
        for (uint64_t found = open & (close | crlf); found != 0; found &= found - 1) {
            int i = std::countr_zero(found);
            uint64_t below = (uint64_t(1) << i) - 1;
            uint64_t blanks = cur.blank & (below >> 1);  // before the "/" at i - 1
            size_t line = start;
            bool keyed = blank_seen || blanks != 0;
            if ((lf & below) != 0) {
                int last = 63 - std::countl_zero(lf & below);
                line = w + size_t(last) + 1;
                keyed = (blanks >> last) != 0;
            }
            if (!keyed) continue;
            if ((lf >> i) != 0) {
                take_candidate(buf + w + i, uint32_t(base + line));
            } else {
                if (npending == kPendingMax) return line;
                pending[npending++] = w + size_t(i);
            }
        }
        if (lf != 0) {
            int last = 63 - std::countl_zero(lf);
            start = w + size_t(last) + 1;
            blank_seen = last < 63 && (cur.blank >> (last + 1)) != 0;
        } else {
            blank_seen = blank_seen || cur.blank != 0;
        }
        slash_before = cur.slash >> 63;
        cur = next;
    }
    return lim;
}

// Stores the candidates of every line of the dictionary: the whole lines of
// each read through scan_lines, the others one by one through scan_line.
void scan_dictionary(DictReader& in) {
    DictView line;
    for (;;) {
        size_t lim = dict_whole_lines(in);
        if (lim > in.pos)
            in.pos =
                scan_lines(reinterpret_cast<const unsigned char*>(in.buf), in.pos, lim, in.base);
        if (!dict_next(in, &line)) return;
        scan_line(line);
    }
}

}  // namespace

// Clears the counters, the table and the files of a run, so that a second
// run in the same process starts as the first did.
void tabgen_reset() {
    count = 0;
    std::memset(count_text, 0, sizeof count_text);
    count_text[kCountEnd] = '/';
    count_digits = 0;
    std::memset(revtab, 0, sizeof revtab);
    std::memset(filled, 0, sizeof filled);
    progress.len = 0;
    overflows.len = 0;
    table = OutFile{};
    debug = OutFile{};
}

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: tabgen DICTIONARY\n"
        "Writes the reverse kanji table \"revtab\" of DICTIONARY and its listing \"revdbg\"\n"
        "into the current directory.\n";
    if (answer_standard_options(argc, argv, "tabgen", kUsage)) return 0;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        report_unknown_option(stdout, "tabgen", argv[1]);
        std::fputs(kUsage, stdout);
        return kExitInput;
    }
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

    scan_dictionary(in);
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
    flush_overflows();
    // Both outputs are committed together: their syncs overlap and their
    // directory is synced once.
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
