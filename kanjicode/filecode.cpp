// File codes: detection and the block conversions to and from EUC-JP.  The
// character mappings come from glibc's iconv, read by gen_tables when the
// suite is built (the one reader of iconv's mappings), so the conversions
// and the messages are table look-ups, with a fast path for ASCII.
#include "filecode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using uchar = unsigned char;

constexpr int kCells = 94;                  // cells of a JIS X 0208 row, and rows
constexpr int kJisCodes = kCells * kCells;  // every row and cell
constexpr uint32_t kBmp = 0x10000;          // code points the table of UTF-8 covers
constexpr size_t kPairKeys = 0x10000;       // keys of two bytes, as pair_key reads them
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uchar kEsc = 0x1B;
constexpr char kGetaUtf8[] = "\xE3\x80\x93";  // 〓 U+3013
constexpr char kGetaSjis[] = "\x81\xAC";
constexpr char kGetaJis[] = "\x22\x2E";
constexpr size_t kGrowthSlack = 16;  // an escape out at the end, and the byte-order mark
constexpr size_t kCarryMax =
    kDecodeCarryMax;  // the longest unfinished character kept between blocks

bool euc_byte(uchar c) { return c >= 0xA1 && c <= 0xFE; }

// The one-byte katakana of JIS X 0201: EUC-JP's 0x8E and a byte
// 0xA1..0xDF, that byte alone in Shift_JIS, U+FF61..U+FF9F.
constexpr uchar kKanaLead = 0x8E;
constexpr uchar kKanaFirst = 0xA1, kKanaLast = 0xDF;
constexpr uint32_t kKanaUcs = 0xFF61;
bool sjis_lead(uchar c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool sjis_trail(uchar c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Two bytes of memory as one number, the key of the tables of pairs: one
// load instead of two, and no check of the bytes' ranges, as every key that
// is no pair of the code has the entry 0.
inline uint16_t pair_key(const uchar* p) {
    uint16_t k;
    std::memcpy(&k, p, 2);
    return k;
}

// Stores a pair of a table, kept as it stands in memory.
inline void put_pair(char* o, size_t& on, uint16_t pair) {
    std::memcpy(o + on, &pair, 2);
    on += 2;
}

// The mappings, each checked both ways so a code is in a table only when it
// comes back to the same bytes.  The pairs of bytes in the tables are kept
// as they stand in memory, to be stored with one store.
struct Tables {
    uint32_t euc_ucs[kJisCodes];   // code point of each JIS X 0208 code, 0 for none
    uint16_t ucs_euc[kBmp];        // EUC-JP pair of a code point, 0 for none
    uint16_t sjis_euc[kPairKeys];  // EUC-JP pair of a Shift_JIS pair's key
    uint16_t
        euc_sjis[kPairKeys];  // Shift_JIS pair (a katakana's byte and 0) of an EUC-JP pair's key
    // UTF-8 of an EUC-JP pair's key: its bytes as they stand in memory, their
    // count in the top byte (on a little-endian machine); 0 for none.
    uint32_t euc_utf8[kPairKeys];
    // Code point of a Shift_JIS pair's key in the Windows form (CP932) for
    // the pairs with no JIS X 0208 form; 0 for none.
    uint32_t sjis_cp932[kPairKeys];
    // Code point in eucJP-ms of an EUC-JP pair's key with no JIS X 0208
    // form (NEC row 13, the user-defined rows), and of JIS X 0212 and the
    // IBM extensions by their two bytes after 0x8F; 0 for none.
    uint32_t euc_ms_cp[kPairKeys];
    uint32_t euc_ms_cp3[kPairKeys];
};

// kJisUcs, kJisSjis and kCp932Extra, read off iconv when the suite was built.
struct Cp932Extra {
    uint16_t sjis;  // lead << 8 | trail
    uint32_t cp;
};
struct EucMsExtra {
    uint32_t euc;  // the bytes, the first highest: 0xADA1, 0x8FF3F3
    uint32_t cp;
};
struct X0213Extra {
    uint32_t jis;  // the final byte of the plane's escape ('O', 'P', 'Q') << 16 | the cell
    uint32_t cp, cp2;
};
#include "filecode_tables.inc"

// The tables of look-up, spread from the build's tables.
std::unique_ptr<Tables> build_tables() {
    auto t = std::make_unique<Tables>();
    std::memset(t.get(), 0, sizeof(Tables));
    for (int j = 0; j < kJisCodes; ++j) {
        const uint32_t cp = kJisUcs[j];
        if (cp == 0) continue;
        const uchar e[2] = {uchar(0xA1 + j / kCells), uchar(0xA1 + j % kCells)};
        t->euc_ucs[j] = cp;
        uchar u8[4] = {uchar(0xE0 | cp >> 12), uchar(0x80 | (cp >> 6 & 0x3F)),
                       uchar(0x80 | (cp & 0x3F)), 3};
        if (cp < 0x800) {
            u8[0] = uchar(0xC0 | cp >> 6);
            u8[1] = uchar(0x80 | (cp & 0x3F));
            u8[2] = 0;
            u8[3] = 2;
        }
        std::memcpy(&t->euc_utf8[pair_key(e)], u8, 4);
        std::memcpy(&t->ucs_euc[cp], e, 2);
        if (kJisSjis[j] != 0) {
            const uchar s[2] = {uchar(kJisSjis[j] >> 8), uchar(kJisSjis[j])};
            std::memcpy(&t->sjis_euc[pair_key(s)], e, 2);
            std::memcpy(&t->euc_sjis[pair_key(e)], s, 2);
        }
    }
    for (const EucMsExtra& x : kEucMsExtra) {
        const uchar b[2] = {uchar(x.euc >> 8), uchar(x.euc)};
        (x.euc >> 16 == 0x8F ? t->euc_ms_cp3 : t->euc_ms_cp)[pair_key(b)] = x.cp;
    }
    for (const Cp932Extra& x : kCp932Extra) {
        const uchar b[2] = {uchar(x.sjis >> 8), uchar(x.sjis)};
        t->sjis_cp932[pair_key(b)] = x.cp;
    }
    for (int k = kKanaFirst; k <= kKanaLast; ++k) {
        const uint32_t cp = kKanaUcs + uint32_t(k - kKanaFirst);
        const uchar e[2] = {kKanaLead, uchar(k)};
        const uchar u8[4] = {uchar(0xE0 | cp >> 12), uchar(0x80 | (cp >> 6 & 0x3F)),
                             uchar(0x80 | (cp & 0x3F)), 3};
        std::memcpy(&t->euc_utf8[pair_key(e)], u8, 4);
        std::memcpy(&t->ucs_euc[cp], e, 2);
        // Shift_JIS's one byte, and a second byte 0 that tells it stands alone.
        const uchar s[2] = {uchar(k), 0};
        std::memcpy(&t->euc_sjis[pair_key(e)], s, 2);
    }
    return t;
}

const Tables& tables() {
    static const std::unique_ptr<Tables> t = build_tables();
    return *t;
}

// The forms of the variants' extensions by code point, as iconv writes
// them: the Shift_JIS pair of CP932 and the bytes of eucJP-ms.
struct VariantForms {
    std::unordered_map<uint32_t, uint16_t> cp932;
    std::unordered_map<uint32_t, uint32_t> euc_ms;
};

const VariantForms& variant_forms() {
    static const VariantForms v = [] {
        VariantForms f;
        for (const Cp932Extra& x : kCp932Extra) {
            // In the pairs' order: NEC's row 13 first and kept, the NEC-selected
            // IBM rows then replaced by IBM's own.
            const auto it = f.cp932.find(x.cp);
            if (it == f.cp932.end())
                f.cp932.emplace(x.cp, x.sjis);
            else if ((it->second >> 8) == 0xED || (it->second >> 8) == 0xEE)
                it->second = x.sjis;
        }
        for (const EucMsExtra& x : kEucMsExtra) f.euc_ms.emplace(x.cp, x.euc);
        return f;
    }();
    return v;
}

// JIS X 0213 by cell and by code points: for each plane (0 for plane 1)
// and cell the entry of kX0213Extra plus 1 (0 for none: in plane 1 then
// JIS X 0208's own, if any); and the escape's final byte and cell of a
// code point or two (the second << 32).
struct X0213Forms {
    uint16_t cell[2][kJisCodes] = {};
    std::unordered_map<uint64_t, uint32_t> of_cp;
};

const X0213Forms& x0213_forms() {
    static const std::unique_ptr<X0213Forms> v = [] {
        auto f = std::make_unique<X0213Forms>();
        for (size_t i = 0; i < std::size(kX0213Extra); ++i) {
            const X0213Extra& x = kX0213Extra[i];
            const int plane = (x.jis >> 16) == 'P' ? 1 : 0;
            const int cell = int((x.jis >> 8 & 0x7F) - 0x21) * kCells + int((x.jis & 0x7F) - 0x21);
            f->cell[plane][cell] = uint16_t(i + 1);
            f->of_cp.emplace(uint64_t(x.cp2) << 32 | x.cp, x.jis);
        }
        return f;
    }();
    return *v;
}

constexpr bool x0213_set(uint8_t set) { return set >= kJisPlane1Old && set <= kJisPlane1; }
constexpr bool plane1_set(uint8_t set) { return set == kJisPlane1Old || set == kJisPlane1; }
constexpr uint8_t x0213_set_of(uchar final) { return uint8_t(kJisPlane1Old + (final - 'O')); }
constexpr uchar x0213_final(uint8_t set) { return uchar('O' + (set - kJisPlane1Old)); }

std::string byte_text(uchar c) {
    char b[16];
    std::snprintf(b, sizeof b, "byte 0x%02X", c);
    return b;
}

// True when a byte of w (all under 0x80) is b.
inline bool has_byte(uint64_t w, uchar b) {
    uint64_t x = w ^ (0x0101010101010101ull * b);
    return ((x - 0x0101010101010101ull) & ~x & kHighBits) != 0;
}

// Line ends in p[0..n).
uint64_t count_lf(const uchar* p, size_t n) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t lines = 0;
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time into byte counters, which are summed before
    // any of them can pass 255.
    constexpr size_t kSpan = 255 * 16;
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const size_t stop = std::min(n, i + kSpan);
        __m128i counts = zero;
        for (; i + 16 <= stop; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, lf));
        }
        __m128i sums = _mm_sad_epu8(counts, zero);
        lines += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<uint64_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;  // a zero byte where w holds LF
        uint64_t nonzero = ((x & kLow7) + kLow7) | x;
        // One bit a line end, at the bottom of its byte; the product sums the bytes.
        lines += (((~nonzero & kHighBits) >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; i < n; ++i) lines += p[i] == '\n';
    return lines;
}

// Records a case of trouble at p + i of a block whose first byte follows
// `lines` line ends; what() names it, called for the first case only.
template <class What>
void note(CodeTrouble& t, uint64_t lines, const uchar* p, size_t i, What what) {
    if (t.count++ != 0) return;
    t.line = lines + count_lf(p, i) + 1;
    t.what = what();
}

inline void put(char* o, size_t& on, const char* s, size_t n) {
    if (n != 0) std::memcpy(o + on, s, n);
    on += n;
}

// The UTF-8 of a code point (at most four bytes) at o + on.
inline void put_utf8(uint32_t cp, char* o, size_t& on) {
    if (cp < 0x80) {
        o[on++] = char(cp);
    } else if (cp < 0x800) {
        o[on++] = char(0xC0 | cp >> 6);
        o[on++] = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        o[on++] = char(0xE0 | cp >> 12);
        o[on++] = char(0x80 | (cp >> 6 & 0x3F));
        o[on++] = char(0x80 | (cp & 0x3F));
    } else {
        o[on++] = char(0xF0 | cp >> 18);
        o[on++] = char(0x80 | (cp >> 12 & 0x3F));
        o[on++] = char(0x80 | (cp >> 6 & 0x3F));
        o[on++] = char(0x80 | (cp & 0x3F));
    }
}

// The UTF-8 of a code point for messages; empty for none.
std::string cp_utf8(uint32_t cp) {
    if (cp == 0) return {};
    char u[4];
    size_t n = 0;
    put_utf8(cp, u, n);
    return std::string(u, n);
}

// The UTF-8 of the EUC-JP character of n bytes at p (a pair, or three
// bytes after 0x8F), by the build's tables, for messages; empty for none.
std::string euc_char_utf8(const uchar* p, size_t n) {
    const Tables& t = tables();
    if (n == 3) return cp_utf8(t.euc_ms_cp3[pair_key(p + 1)]);
    if (n != 2) return {};
    const uint32_t u = t.euc_utf8[pair_key(p)];
    if (u == 0) return cp_utf8(t.euc_ms_cp[pair_key(p)]);
    char b[4];
    std::memcpy(b, &u, 4);
    return std::string(b, std::endian::native == std::endian::little ? u >> 24 : u & 0xFF);
}

// Reads the run of bytes under 0x80 that begins at p[i], eight bytes at a
// time, and copies it to o + on unless o is null; an ESC ends it too while
// stop_esc.  Returns where it ends.
inline size_t ascii_run(const uchar* p, size_t i, size_t n, char* o, size_t& on,
                        bool stop_esc = false) {
    // The count stays in a register: a store through o could change on.
    size_t k = on;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHighBits) || (stop_esc && has_byte(w, kEsc))) break;
        if (o != nullptr) std::memcpy(o + k, &w, 8);
        k += 8;
        i += 8;
    }
    for (; i < n && p[i] < 0x80 && !(stop_esc && p[i] == kEsc); ++i)
        if (o != nullptr) o[k++] = char(p[i]);
    on = k;
    return i;
}

// The end of that run, for the detector.
inline size_t ascii_end(const uchar* p, size_t i, size_t n, bool stop_esc) {
    size_t none = 0;
    return ascii_run(p, i, n, nullptr, none, stop_esc);
}

// The ASCII bytes from p[i], p[i] being one and p[i..i+16) within the
// input: the sixteen bytes are stored at o + k whatever they are (the
// caller's room covers them), and the count of the ASCII ones among them
// from the first on, at least one, is returned.
inline size_t ascii16(const uchar* p, size_t i, char* o, size_t k) {
#ifdef __SSE2__
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), v);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    return high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
#else
    std::memcpy(o + k, p + i, 16);
    size_t m = 1;
    while (m < 16 && p[i + m] < 0x80) ++m;
    return m;
#endif
}

// Writes 〓 for the character at p + i and records it as a case of t.
template <class What>
void substitute(CodeTrouble& t, uint64_t lines, const uchar* p, size_t i, What what, char* o,
                size_t& on) {
    note(t, lines, p, i, what);
    put(o, on, kGetaEuc, 2);
}

// The length of the UTF-8 character that begins with c, 0 when no
// character begins so, and the range of its second byte.
int utf8_length(uchar c, uchar* lo, uchar* hi) {
    *lo = 0x80;
    *hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) {
        if (c == 0xE0) *lo = 0xA0;
        if (c == 0xED) *hi = 0x9F;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (c == 0xF0) *lo = 0x90;
        if (c == 0xF4) *hi = 0x8F;
        return 4;
    }
    return 0;
}

// Each step converts p[0..n) and returns the bytes it used; it leaves only
// an unfinished character, and none when final.
size_t decode_utf8(Decoder& d, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    const Tables& t = tables();
    size_t i = 0;
    if (!d.started) {
        static const uchar bom[3] = {0xEF, 0xBB, 0xBF};
        if (n < 3 && !final && (n == 0 || std::memcmp(p, bom, n) == 0)) return 0;
        d.started = true;
        if (n >= 3 && std::memcmp(p, bom, 3) == 0) {
            d.report.bom = true;
            i = 3;
        }
    }
    while (i < n) {
        // ASCII and the common three-byte characters of the table, each
        // checked at once; the count stays in a register, as a store
        // through o could change on.
        size_t k = on;
        while (i < n) {
            const uchar a = p[i];
            if (a < 0x80) {
                if (i + 16 <= n) {
                    const size_t m = ascii16(p, i, o, k);
                    i += m;
                    k += m;
                } else {
                    o[k++] = char(a);
                    ++i;
                }
                continue;
            }
            if (i + 4 > n) break;
            // The lead byte and two continuation bytes, read at once with the
            // byte after them; below U+0800 the form is overlong, and the
            // surrogates have no entry.
            uint32_t w;
            std::memcpy(&w, p + i, 4);
            if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
            if (((w & 0xC0C0F0) != 0x8080E0) | ((w & 0x200F) == 0)) break;
            const uint16_t e = t.ucs_euc[(w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F)];
            if (e == 0) break;
            put_pair(o, k, e);
            i += 3;
        }
        on = k;
        if (i >= n) break;
        uchar c = p[i];
        if (c < 0x80) continue;
        uchar lo, hi;
        int len = utf8_length(c, &lo, &hi);
        int got = 1;
        while (got < len && i + got < n) {
            uchar b = p[i + got];
            if (got == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
            ++got;
        }
        if (len != 0 && got < len && i + got == n && !final)
            return i;  // finished by the next block
        if (len == 0 || got < len) {
            substitute(
                d.report.invalid, d.lines, p, i, [c] { return byte_text(c); }, o, on);
            ++i;
            continue;
        }
        uint32_t cp;
        if (len == 2)
            cp = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
        else if (len == 3)
            cp = (c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        else
            cp = uint32_t(c & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 |
                 (p[i + 3] & 0x3F);
        uint16_t e = cp < kBmp ? t.ucs_euc[cp] : 0;
        uchar pair[2];
        if (e != 0) {
            put_pair(o, on, e);
        } else if (d.extras != nullptr && d.extras->pair_of_cp(cp, pair)) {
            o[on++] = char(pair[0]);
            o[on++] = char(pair[1]);
        } else {
            substitute(
                d.report.unholdable, d.lines, p, i,
                [&] { return std::string(reinterpret_cast<const char*>(p + i), len); }, o, on);
        }
        i += len;
    }
    return n;
}

size_t decode_sjis(Decoder& d, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    const Tables& t = tables();
    size_t i = 0;
    while (i < n) {
        // ASCII and the pairs of the table.
        size_t k = on;
        while (i < n) {
            const uchar a = p[i];
            if (a < 0x80) {
                if (i + 16 <= n) {
                    const size_t m = ascii16(p, i, o, k);
                    i += m;
                    k += m;
                } else {
                    o[k++] = char(a);
                    ++i;
                }
                continue;
            }
            if (i + 1 >= n) break;
            const uint16_t e = t.sjis_euc[pair_key(p + i)];
            if (e == 0) break;
            put_pair(o, k, e);
            i += 2;
        }
        on = k;
        if (i >= n) break;
        uchar c = p[i];
        if (c < 0x80) continue;
        if (sjis_lead(c)) {
            if (i + 1 == n && !final) return i;
            if (i + 1 < n && sjis_trail(p[i + 1])) {
                uint16_t e = t.sjis_euc[pair_key(p + i)];
                uchar pair[2];
                if (e != 0) {
                    put_pair(o, on, e);
                } else if (d.extras != nullptr &&
                           d.extras->pair_of_bytes(FileCode::Sjis, p + i, 2,
                                                   t.sjis_cp932[pair_key(p + i)], pair)) {
                    // A character of the Windows form (CP932): its bytes come back.
                    o[on++] = char(pair[0]);
                    o[on++] = char(pair[1]);
                } else {
                    auto what = [&] {
                        std::string what = cp_utf8(t.sjis_cp932[pair_key(p + i)]);
                        if (what.empty()) what = byte_text(c) + " " + byte_text(p[i + 1]).substr(5);
                        return what;
                    };
                    substitute(d.report.unholdable, d.lines, p, i, what, o, on);
                }
                i += 2;
                continue;
            }
        } else if (c >= 0xA1 && c <= 0xDF) {
            // One-byte katakana: EUC-JP's pair for it.
            o[on++] = char(kKanaLead);
            o[on++] = char(c);
            ++i;
            continue;
        }
        substitute(
            d.report.invalid, d.lines, p, i, [c] { return byte_text(c); }, o, on);
        ++i;
    }
    return n;
}

// The escape sequence at p[i] (an ESC): ESC, one or two intermediate bytes
// (0x20..0x2F) and a final byte (0x30..0x7E), its length then; an ESC and
// intermediates without their final count as a sequence of their own.  0
// when no intermediate follows the ESC (an ESC that stands as it is), -1
// when the bytes end before the sequence does.
constexpr size_t kEscapeMax = 4;  // ESC, two intermediates and the final byte
static_assert(kEscapeMax <= kCarryMax + 1, "an escape cut by a block end is carried whole");
int escape_length(const uchar* p, size_t i, size_t n) {
    size_t k = i + 1;
    while (k < n && k - i < kEscapeMax - 1 && p[k] >= 0x20 && p[k] <= 0x2F) ++k;
    if (k >= n) return -1;
    if (k == i + 1) return 0;
    if (p[k] >= 0x30 && p[k] <= 0x7E) return int(k + 1 - i);
    return int(k - i);
}

// The escape sequence of len bytes at p as a message names it: "ESC $ ( D".
std::string escape_text(const uchar* p, size_t len) {
    std::string t = "ESC";
    for (size_t k = 1; k < len; ++k) {
        t += ' ';
        t += p[k] >= 0x21 && p[k] <= 0x7E ? std::string(1, char(p[k])) : byte_text(p[k]).substr(5);
    }
    return t;
}

// The set an escape sequence of 7-bit JIS designates, kJisForeign for any
// the text does not hold; -1 for the announcer ESC & @ of JIS X 0208's 1990
// edition, which changes none and stays in the text as it stands.
int jis_designation(const uchar* p, size_t len) {
    if (len != 3) return kJisForeign;
    const uchar a = p[1], b = p[2];
    if (a == '$' && (b == 'B' || b == '@')) return kJisKanji;
    if (a == '(' && (b == 'B' || b == 'J' || b == 'H')) return kJisAscii;
    if (a == '(' && b == 'I') return kJisKana;
    if (a == '&' && b == '@') return -1;
    return kJisForeign;
}

// The cell at p[i], p[i + 1] of a run of a plane of JIS X 0213: JIS X
// 0208's own character as its EUC-JP pair, any other as an extra character
// with its escape and cell; a cell with no character stays as its bytes,
// reported as foreign.
void decode_x0213(Decoder& d, const uchar* p, size_t i, char* o, size_t& on) {
    const int plane = d.jis_set == kJisPlane2 ? 1 : 0;
    const int cell = (p[i] - 0x21) * kCells + (p[i + 1] - 0x21);
    const uint16_t k = x0213_forms().cell[plane][cell];
    if (k == 0 && plane == 0 && tables().euc_ucs[cell] != 0) {
        o[on++] = char(p[i] | 0x80);
        o[on++] = char(p[i + 1] | 0x80);
        return;
    }
    if (k == 0) {
        note(d.report.foreign, d.lines, p, i,
             [&] { return byte_text(p[i]) + " " + byte_text(p[i + 1]).substr(5); });
        put(o, on, reinterpret_cast<const char*>(p + i), 2);
        return;
    }
    const X0213Extra& x = kX0213Extra[k - 1];
    const uchar bytes[3] = {x0213_final(d.jis_set), p[i], p[i + 1]};
    uchar pair[2];
    if (d.extras->pair_of_bytes(FileCode::Jis, bytes, 3, x.cp, pair, x.cp2)) {
        o[on++] = char(pair[0]);
        o[on++] = char(pair[1]);
        return;
    }
    substitute(
        d.report.unholdable, d.lines, p, i, [&] { return cp_utf8(x.cp); }, o, on);
}

// A JIS X 0208 code at p[i] of the user-defined rows, where the text
// holds extra characters: it takes a pair of the table too, with its
// escape and cell, so no character read before or after takes its pair.
void decode_own_row(Decoder& d, const uchar* p, size_t i, char* o, size_t& on) {
    const uchar bytes[3] = {'B', p[i], p[i + 1]};
    const uchar euc[2] = {uchar(p[i] | 0x80), uchar(p[i + 1] | 0x80)};
    uchar pair[2];
    if (d.extras->pair_of_bytes(FileCode::Jis, bytes, 3, tables().euc_ms_cp[pair_key(euc)], pair)) {
        o[on++] = char(pair[0]);
        o[on++] = char(pair[1]);
        return;
    }
    substitute(
        d.report.unholdable, d.lines, p, i,
        [&] { return byte_text(p[i]) + " " + byte_text(p[i + 1]).substr(5); }, o, on);
}

// 7-bit JIS (see filecode.h): JIS X 0208 and the one-byte katakana become
// EUC-JP; the escape and run of any other set, and bytes that would not
// come back, stay as they stand and are reported as foreign.
size_t decode_jis(Decoder& d, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    d.report.invalid_kept = true;
    auto foreign_byte = [&](size_t at) {
        note(d.report.foreign, d.lines, p, at, [c = p[at]] { return byte_text(c); });
    };
    size_t i = 0;
    while (i < n) {
        if (d.esc_pending && p[i] != kEsc) {
            // An ESC of the text meets the byte that p[i] becomes, the
            // escapes between them read: as an intermediate byte it would
            // make an escape sequence of them, which no save could give back.
            const bool converted = ((d.jis_set == kJisKanji || x0213_set(d.jis_set)) &&
                                    p[i] >= 0x21 && p[i] <= 0x7E) ||
                                   (d.jis_set == kJisKana && p[i] >= 0x21 && p[i] <= 0x5F);
            if (!converted && p[i] >= 0x20 && p[i] <= 0x2F)
                note(d.report.foreign, d.lines, p, i, [] { return std::string("ESC"); });
            d.esc_pending = false;
        }
        if (d.jis_set == kJisAscii || d.jis_set == kJisForeign) {
            i = ascii_run(p, i, n, o, on, true);
            if (i >= n) break;
        }
        const uchar c = p[i];
        if (c == kEsc) {
            int len = escape_length(p, i, n);
            if (len < 0) {
                if (!final) return i;  // finished by the next block
                len = n - i > 1 ? int(n - i) : 0;
            }
            if (len == 0) {
                // No sequence: the ESC stays as it is.
                d.esc_pending = true;
                o[on++] = char(c);
                ++i;
                continue;
            }
            const size_t l = size_t(len);
            int set = jis_designation(p + i, l);
            if (set == kJisForeign && d.extras != nullptr && l == 4 && p[i + 1] == '$' &&
                p[i + 2] == '(' && p[i + 3] >= 'O' && p[i + 3] <= 'Q') {
                set = x0213_set_of(p[i + 3]);
                d.extras->note_x0213();
            }
            if (set == kJisForeign || set < 0) d.esc_pending = false;
            if (set == kJisForeign) {
                // A set the text does not hold: its escape stays, and its run.
                note(d.report.foreign, d.lines, p, i, [&] { return escape_text(p + i, l); });
                put(o, on, reinterpret_cast<const char*>(p + i), l);
            } else if (set < 0) {
                put(o, on, reinterpret_cast<const char*>(p + i), l);  // the announcer stays
            }
            if (set == kJisAscii && d.extras != nullptr && (p[i + 2] == 'B' || p[i + 2] == 'J'))
                d.extras->note_jis_ascii(p[i + 2]);
            if (set >= 0) d.jis_set = uint8_t(set);
            i += l;
            continue;
        }
        if (d.jis_set == kJisKanji && c >= 0x21 && c <= 0x7E) {
            if (i + 1 == n && !final) return i;
            if (i + 1 < n && p[i + 1] >= 0x21 && p[i + 1] <= 0x7E) {
                if (d.extras != nullptr && extra_row(c | 0x80)) {
                    decode_own_row(d, p, i, o, on);
                } else {
                    o[on++] = char(c | 0x80);
                    o[on++] = char(p[i + 1] | 0x80);
                }
                i += 2;
                continue;
            }
            foreign_byte(i);
        } else if (x0213_set(d.jis_set) && c >= 0x21 && c <= 0x7E) {
            if (i + 1 == n && !final) return i;
            if (i + 1 < n && p[i + 1] >= 0x21 && p[i + 1] <= 0x7E) {
                decode_x0213(d, p, i, o, on);
                i += 2;
                continue;
            }
            foreign_byte(i);
        } else if (d.jis_set == kJisKana && c >= 0x21 && c <= 0x5F) {
            o[on++] = char(0x8E);
            o[on++] = char(c | 0x80);
            ++i;
            continue;
        } else if (c >= 0x80 || (c >= 0x21 && d.jis_set == kJisKana) ||
                   (c == 0x7F && d.jis_set == kJisKanji)) {
            // Written back, such a byte would not read as it does here.
            if (d.jis_set != kJisForeign || c >= 0x80) foreign_byte(i);
        }
        o[on++] = char(c);
        ++i;
    }
    return n;
}

// EUC-JP stays as it is, bytes that are no EUC-JP too; those are reported.
size_t decode_euc(Decoder& d, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    d.report.invalid_kept = true;
    const Tables& t = tables();
    const uint32_t* const ms_cp = t.euc_ms_cp;
    size_t i = 0;
    while (i < n) {
        // ASCII and the JIS X 0208 pairs.
        size_t k = on;
        while (i < n) {
            const uchar a = p[i];
            if (a < 0x80) {
                if (i + 16 <= n) {
                    const size_t m = ascii16(p, i, o, k);
                    i += m;
                    k += m;
                } else {
                    o[k++] = char(a);
                    ++i;
                }
                continue;
            }
            if (i + 1 >= n || !euc_byte(a) || !euc_byte(p[i + 1])) break;
            if (d.extras != nullptr && ms_cp[pair_key(p + i)] != 0) break;
            o[k] = char(a);
            o[k + 1] = char(p[i + 1]);
            k += 2;
            i += 2;
        }
        on = k;
        if (i >= n) break;
        uchar c = p[i];
        uchar pair[2];
        if (d.extras != nullptr && euc_byte(c) && i + 1 < n && euc_byte(p[i + 1]) &&
            (extra_row(c) || ms_cp[pair_key(p + i)] != 0) &&
            d.extras->pair_of_bytes(FileCode::Euc, p + i, 2, ms_cp[pair_key(p + i)], pair)) {
            // A character of the file with no JIS X 0208 form (eucJP-ms's
            // row 13, a user-defined one), where the text holds its extra
            // characters: it takes a pair of its own, and comes back.
            o[on++] = char(pair[0]);
            o[on++] = char(pair[1]);
            i += 2;
            continue;
        }
        if (d.extras != nullptr && c == 0x8F && i + 2 < n && euc_byte(p[i + 1]) &&
            euc_byte(p[i + 2]) &&
            d.extras->pair_of_bytes(FileCode::Euc, p + i, 3, t.euc_ms_cp3[pair_key(p + i + 1)],
                                    pair)) {
            // JIS X 0212 or an IBM extension of eucJP-ms: three bytes, held
            // as one pair.
            o[on++] = char(pair[0]);
            o[on++] = char(pair[1]);
            i += 3;
            continue;
        }
        size_t len = c == 0x8F ? 3 : (euc_byte(c) || c == 0x8E) ? 2 : 0;
        if (len != 0 && i + len > n && !final) return i;
        bool ok = false;
        if (len != 0 && i + len <= n) {
            ok = c == 0x8E ? p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF : euc_byte(p[i + 1]);
            if (len == 3) ok = ok && euc_byte(p[i + 2]);
        }
        if (!ok) {
            note(d.report.invalid, d.lines, p, i, [c] { return byte_text(c); });
            len = 1;
        }
        put(o, on, reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return n;
}

// The length of the EUC-JP character at p[i..n) for the messages of the
// encoders: a pair, a three-byte JIS X 0212 code, or a single byte.
size_t euc_length(const uchar* p, size_t i, size_t n) {
    uchar c = p[i];
    if (c == 0x8F && i + 2 < n && euc_byte(p[i + 1]) && euc_byte(p[i + 2])) return 3;
    if ((euc_byte(c) || c == 0x8E) && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) return 2;
    return 1;
}

void note_unencodable(Encoder& e, const uchar* p, size_t i, size_t len) {
    note(e.report.unencodable, e.lines, p, i, [&] {
        std::string what = len > 1 ? euc_char_utf8(p + i, len) : std::string();
        return what.empty() ? byte_text(p[i]) : what;
    });
}

// A high byte at the end of a block waits for its partner (or two, after
// 0x8F, so a message can name the character).
bool unfinished_euc(const uchar* p, size_t i, size_t n) {
    return (p[i] == 0x8F && i + 3 > n) || i + 2 > n;
}

// The UTF-8 of the code point of an extra character, for messages; "byte
// 0xNN" of the pair's first byte when it has none.
std::string extra_text(const ExtraChars::Entry& x, uchar hi) {
    if (x.cp == 0) return byte_text(x.len != 0 ? x.bytes[0] : hi);
    char u[4];
    size_t n = 0;
    put_utf8(x.cp, u, n);
    return std::string(u, n);
}

// The entry of the extra character whose pair is at p[i..n), null for none.
inline const ExtraChars::Entry* extra_at(const Encoder& e, const uchar* p, size_t i, size_t n) {
    if (e.extras == nullptr || !extra_row(p[i]) || i + 1 >= n || !euc_byte(p[i + 1]))
        return nullptr;
    return e.extras->entry(p[i], p[i + 1]);
}

// Writes the pairs of a text through lookup, and an extra character through
// extra (false when the code has no form for it).
template <class Table, class Extra>
size_t encode_pairs(Encoder& e, const uchar* p, size_t n, bool final, char* o, size_t& on,
                    Table lookup, Extra extra, const char* geta, size_t geta_len) {
    size_t i = 0;
    while (i < n) {
        // ASCII and the pairs of the table.
        size_t k = on;
        while (i < n) {
            const uchar a = p[i];
            if (a < 0x80) {
                if (i + 16 <= n) {
                    const size_t m = ascii16(p, i, o, k);
                    i += m;
                    k += m;
                } else {
                    o[k++] = char(a);
                    ++i;
                }
                continue;
            }
            if (i + 1 >= n || !lookup(o, k, pair_key(p + i))) break;
            i += 2;
        }
        on = k;
        if (i >= n) break;
        uchar c = p[i];
        if (c < 0x80) continue;
        if (!final && unfinished_euc(p, i, n)) return i;
        if (const ExtraChars::Entry* x = extra_at(e, p, i, n)) {
            if (!extra(o, on, *x)) {
                note(e.report.unencodable, e.lines, p, i, [&] { return extra_text(*x, c); });
                put(o, on, geta, geta_len);
            }
            i += 2;
            continue;
        }
        if ((euc_byte(c) || c == kKanaLead) && i + 1 < n && euc_byte(p[i + 1])) {
            if (lookup(o, on, pair_key(p + i))) {
                i += 2;
                continue;
            }
        }
        size_t len = euc_length(p, i, n);
        if (e.extras != nullptr && len > 1) {
            // An eucJP-ms code of a text read as it stands (row 13, 0x8F
            // codes): written in its form here, where the code has one.
            const Tables& t = tables();
            ExtraChars::Entry x;
            x.from = FileCode::Euc;
            x.cp = len == 3 ? t.euc_ms_cp3[pair_key(p + i + 1)] : t.euc_ms_cp[pair_key(p + i)];
            if (x.cp != 0 && extra(o, on, x)) {
                i += len;
                continue;
            }
        }
        note_unencodable(e, p, i, len);
        put(o, on, geta, geta_len);
        i += len;
    }
    return n;
}

size_t encode_utf8(Encoder& e, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    if (!e.started) {
        e.started = true;
        if (e.bom) put(o, on, "\xEF\xBB\xBF", 3);
    }
    const Tables& t = tables();
    auto lookup = [&t](char* o, size_t& on, uint16_t key) {
        // Four bytes are stored always; the last tells how many belong.
        const uint32_t u = t.euc_utf8[key];
        if (u == 0) return false;
        std::memcpy(o + on, &u, 4);
        on += std::endian::native == std::endian::little ? u >> 24 : u & 0xFF;
        return true;
    };
    auto extra = [](char* o, size_t& on, const ExtraChars::Entry& x) {
        if (x.cp == 0) return false;
        put_utf8(x.cp, o, on);
        if (x.cp2 != 0) put_utf8(x.cp2, o, on);
        return true;
    };
    return encode_pairs(e, p, n, final, o, on, lookup, extra, kGetaUtf8, 3);
}

size_t encode_sjis(Encoder& e, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    const Tables& t = tables();
    auto lookup = [&t](char* o, size_t& on, uint16_t key) {
        const uint16_t s = t.euc_sjis[key];
        if (s == 0) return false;
        put_pair(o, on, s);
        if (reinterpret_cast<const uchar*>(&s)[1] == 0) --on;  // one-byte katakana
        return true;
    };
    auto extra = [](char* o, size_t& on, const ExtraChars::Entry& x) {
        if (x.from == FileCode::Sjis && x.len != 0) {
            put(o, on, reinterpret_cast<const char*>(x.bytes), x.len);
            return true;
        }
        // Another character with a form in the Windows variant.
        const auto& w = variant_forms().cp932;
        const auto it = x.cp != 0 ? w.find(x.cp) : w.end();
        if (it == w.end()) return false;
        o[on++] = char(it->second >> 8);
        o[on++] = char(it->second & 0xFF);
        return true;
    };
    return encode_pairs(e, p, n, final, o, on, lookup, extra, kGetaSjis, 2);
}

// The escape that begins a run of a set in the JIS writer, and the one
// that ends it.
constexpr const char* kJisOpen[] = {"\x1b(J",  "\x1b$B",  "\x1b(I", "",
                                    "\x1b$(O", "\x1b$(P", "\x1b$(Q"};
constexpr char kJisClose[] = "\x1b(J";
constexpr char kJisCloseAscii[] = "\x1b(B";  // ISO-2022-JP-2004's, in a text read so
constexpr size_t kJisEscLen = 3;             // but ESC $ ( F of the planes of JIS X 0213

// The escape that ends a run: ESC ( J, but in a text read with the planes
// of JIS X 0213 the one-byte escape its file had first, ESC ( B if none.
const char* jis_close(const Encoder& e) {
    if (e.extras == nullptr || !e.extras->read_x0213()) return kJisClose;
    return e.extras->jis_ascii() == 'J' ? kJisClose : kJisCloseAscii;
}

// The set and cell an extra character is written in as 7-bit JIS: a JIS X
// 0213 character of the file after its own escape; the text's own code of
// the user-defined rows as JIS X 0208; in a text read with planes of JIS X
// 0213, a character they hold in its plane, plane 1 going on in a run of
// either edition's.  False when JIS has no form for it.
bool jis_form(const Encoder& e, const ExtraChars::Entry& x, uint8_t* set, uchar* cell) {
    if (x.from == FileCode::Jis && x.len == 3) {
        *set = x.bytes[0] == 'B' ? kJisKanji : x0213_set_of(x.bytes[0]);
        cell[0] = x.bytes[1];
        cell[1] = x.bytes[2];
        return true;
    }
    if (x.from == FileCode::Euc && x.len == 2 && extra_row(x.bytes[0])) {
        *set = kJisKanji;
        cell[0] = x.bytes[0] & 0x7F;
        cell[1] = x.bytes[1] & 0x7F;
        return true;
    }
    if (!e.extras->read_x0213() || x.cp == 0) return false;
    const auto& of_cp = x0213_forms().of_cp;
    const auto it = of_cp.find(uint64_t(x.cp2) << 32 | x.cp);
    if (it == of_cp.end()) return false;
    *set = x0213_set_of(uchar(it->second >> 16));
    if (*set == kJisPlane1Old && e.jis_set == kJisPlane1) *set = kJisPlane1;
    cell[0] = uchar(it->second >> 8);
    cell[1] = uchar(it->second);
    return true;
}

#ifdef __SSE2__
// The common stretch of a block written as 7-bit JIS sixteen bytes at a
// time: one-byte characters other than ESC, and JIS X 0208 pairs, whose
// JIS form is their bytes with bit 7 cleared, stored at once between the
// changes of run found in their mask.  It stops before sixteen bytes that
// hold any other byte, and leaves at least one byte of the block.  Returns
// where it stopped; *mid is set when that is inside a pair, whose second
// byte is then p[i]; *bad when a run of two-byte bytes had an odd length
// (nothing is then written).
size_t jis_fast(Encoder& e, const uchar* p, size_t n, char* o, size_t& on, bool* mid, bool* bad) {
    if (e.jis_set != kJisAscii && e.jis_set != kJisKanji) return 0;
    bool kanji = e.jis_set == kJisKanji;
    size_t run_start = 0;  // where the run of pairs being written began
    char* out = o + on;
    const __m128i low7 = _mm_set1_epi8(0x7F);
    const __m128i first_pair_byte = _mm_set1_epi8(char(0xA1));
    const __m128i esc = _mm_set1_epi8(char(kEsc));
    const __m128i ff = _mm_set1_epi8(char(0xFF));
    alignas(16) uchar kept[48];  // sixteen bytes, bit 7 cleared, and room to copy from
    size_t i = 0;
    while (i + 16 < n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // 0x80..0xA0 are the signed bytes below 0xA1's.
        const __m128i other =
            _mm_or_si128(_mm_cmplt_epi8(v, first_pair_byte),
                         _mm_or_si128(_mm_cmpeq_epi8(v, esc), _mm_cmpeq_epi8(v, ff)));
        if (_mm_movemask_epi8(other) != 0) break;
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high == (kanji ? 0xFFFFu : 0u)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(v, low7));
            out += 16;
            i += 16;
            continue;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(kept), _mm_and_si128(v, low7));
        // Bit k: byte k starts another run than the byte before it.
        unsigned turns = (high ^ ((high << 1) | (kanji ? 1u : 0u))) & 0xFFFFu;
        unsigned from = 0;
        while (turns != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(turns));
            std::memcpy(out, kept + from, 16);
            out += k - from;
            if (kanji && ((i + k - run_start) & 1) != 0) {
                *bad = true;
                return i;
            }
            if (!kanji) run_start = i + k;
            std::memcpy(out, kanji ? kJisClose : kJisOpen[kJisKanji], kJisEscLen);
            out += kJisEscLen;
            kanji = !kanji;
            from = k;
            turns &= turns - 1;
        }
        std::memcpy(out, kept + from, 16);
        out += 16 - from;
        i += 16;
    }
    on = static_cast<size_t>(out - o);
    e.jis_set = kanji ? kJisKanji : kJisAscii;
    *mid = kanji && ((i - run_start) & 1) != 0;
    return i;
}
#endif

// 7-bit JIS (see filecode.h).  What would not read back as the text (a
// byte that is no EUC-JP of JIS X 0208 or the katakana, an escape
// sequence of the text itself) is reported.
size_t encode_jis(Encoder& e, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    size_t i = 0;
#ifdef __SSE2__
    // The fast stretch takes every pair for JIS X 0208: not with extra characters.
    if (e.extras == nullptr || (e.extras->empty() && !e.extras->read_x0213())) {
        const size_t on0 = on;
        const uint8_t set0 = e.jis_set;
        bool mid = false, bad = false;
        i = jis_fast(e, p, n, o, on, &mid, &bad);
        if (mid && euc_byte(p[i])) {
            o[on++] = char(p[i] & 0x7F);
            ++i;
        } else if (mid || bad) {
            // A lone byte of a pair: the block again, byte by byte, to name it.
            on = on0;
            e.jis_set = set0;
            i = 0;
        }
    }
#endif
    auto enter = [&](uint8_t set) {
        if (e.jis_set == set) return;
        const char* esc = set != kJisAscii ? kJisOpen[set] : jis_close(e);
        put(o, on, esc, std::strlen(esc));
        e.jis_set = set;
    };
    while (i < n) {
        if (e.jis_set == kJisAscii) {
            i = ascii_run(p, i, n, o, on, true);
            if (i >= n) break;
        }
        const uchar c = p[i];
        if (c < 0x80) {
            if (c == kEsc) {
                if (i + 1 == n && !final) return i;
                // It would read back as an escape sequence, not as the text.
                if (i + 1 < n && p[i + 1] >= 0x20 && p[i + 1] <= 0x2F) {
                    const int len = escape_length(p, i, n);
                    if (len < 0 && !final) return i;
                    const size_t l = len > 0 ? size_t(len) : n - i;
                    if (jis_designation(p + i, l) >= 0)
                        note(e.report.unencodable, e.lines, p, i,
                             [&] { return escape_text(p + i, l); });
                }
            }
            enter(kJisAscii);
            o[on++] = char(c);
            ++i;
            continue;
        }
        if (!final && unfinished_euc(p, i, n)) return i;
        if (const ExtraChars::Entry* x = extra_at(e, p, i, n)) {
            uint8_t set = kJisKanji;
            uchar cell[2];
            if (jis_form(e, *x, &set, cell)) {
                enter(set);
                o[on++] = char(cell[0]);
                o[on++] = char(cell[1]);
            } else {
                note(e.report.unencodable, e.lines, p, i, [&] { return extra_text(*x, c); });
                enter(kJisKanji);
                put(o, on, kGetaJis, 2);
            }
            i += 2;
            continue;
        }
        if (i + 1 < n && euc_byte(c) && euc_byte(p[i + 1])) {
            // A run of plane 1 of JIS X 0213 goes on where the character
            // is the same there, as iconv writes it: a character of JIS X
            // 0208 that plane 1 holds unchanged.  A cell JIS X 0208 leaves
            // empty goes after ESC $ B, where it reads back as the same bytes.
            const int cell = (c - 0xA1) * kCells + (p[i + 1] - 0xA1);
            const bool same_in_plane1 =
                x0213_forms().cell[0][cell] == 0 && tables().euc_ucs[cell] != 0;
            enter(plane1_set(e.jis_set) && same_in_plane1 ? e.jis_set : kJisKanji);
            o[on++] = char(c & 0x7F);
            o[on++] = char(p[i + 1] & 0x7F);
            i += 2;
            continue;
        }
        if (i + 1 < n && c == 0x8E && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
            enter(kJisKana);
            o[on++] = char(p[i + 1] & 0x7F);
            i += 2;
            continue;
        }
        size_t len = euc_length(p, i, n);
        note_unencodable(e, p, i, len);
        enter(kJisKanji);
        put(o, on, kGetaJis, 2);
        i += len;
    }
    if (final) enter(kJisAscii);
    return n;
}

// EUC-JP is the text as it stands, but for its extra characters, which
// have no form there.
size_t encode_euc(Encoder& e, const uchar* p, size_t n, bool final, char* o, size_t& on) {
    if (e.extras == nullptr || e.extras->empty()) {
        put(o, on, reinterpret_cast<const char*>(p), n);
        return n;
    }
    size_t i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            o[on++] = char(c);
            ++i;
            continue;
        }
        if (!final && unfinished_euc(p, i, n)) return i;
        if (const ExtraChars::Entry* x = extra_at(e, p, i, n)) {
            const auto& ms = variant_forms().euc_ms;
            const auto it = x->cp != 0 && x->from != FileCode::Euc ? ms.find(x->cp) : ms.end();
            if (x->from == FileCode::Euc) {
                put(o, on, reinterpret_cast<const char*>(x->bytes), x->len);
            } else if (it != ms.end()) {
                // Another character with a form in eucJP-ms.
                if (it->second > 0xFFFF) o[on++] = char(it->second >> 16);
                o[on++] = char(it->second >> 8 & 0xFF);
                o[on++] = char(it->second & 0xFF);
            } else {
                note(e.report.unencodable, e.lines, p, i, [&] { return extra_text(*x, c); });
                put(o, on, kGetaEuc, 2);
            }
            i += 2;
            continue;
        }
        const size_t len = c == 0x8F ? std::min<size_t>(3, n - i) : std::min<size_t>(2, n - i);
        put(o, on, reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return n;
}

bool counting(const Decoder& d) {
    return d.report.unholdable.count == 0 || d.report.invalid.count == 0 ||
           d.report.foreign.count == 0;
}
bool counting(const Encoder& e) { return e.report.unencodable.count == 0; }

// A code's step and the room one input byte may need in its output: a byte
// that becomes 〓 takes two bytes in EUC-JP and Shift_JIS and three in UTF-8;
// written as JIS it may take an escape in (3), 〓 (2) and, for the next byte,
// an escape out (3), so five a byte.  Read from JIS, a byte of one-byte
// katakana becomes a pair.
template <class S>
struct Way {
    size_t (*step)(S&, const uchar*, size_t, bool, char*, size_t&);
    size_t growth;
};

template <class S>
size_t room_for(const S& s, size_t n, const Way<S>& way) {
    return (n + s.carry_len) * way.growth + kGrowthSlack;
}

// Runs one step over a block, first finishing the character a previous
// block left unfinished; o has room_for the block.  Returns the bytes
// written.
template <class S>
size_t drive_to(S& s, std::string_view block, bool final, char* o, const Way<S>& way) {
    const uchar* p = reinterpret_cast<const uchar*>(block.data());
    size_t n = block.size();
    [[maybe_unused]] const size_t room = room_for(s, n, way);
    size_t on = 0;
    if (s.carry_len != 0) {
        uchar tmp[kCarryMax + 16];
        size_t take = std::min(n, sizeof tmp - s.carry_len);
        std::memcpy(tmp, s.carry, s.carry_len);
        if (take != 0) std::memcpy(tmp + s.carry_len, p, take);
        size_t len = s.carry_len + take;
        bool last = final && take == n;
        size_t used = way.step(s, tmp, len, last, o, on);
        assert(on <= room);
        if (counting(s)) s.lines += count_lf(tmp, used);
        if (used < s.carry_len) {
            // Still unfinished: the whole block was too short to end it.
            assert(take == n && len - used <= kCarryMax);
            std::memmove(s.carry, tmp + used, len - used);
            s.carry_len = uint8_t(len - used);
            return on;
        }
        p += used - s.carry_len;
        n -= used - s.carry_len;
        s.carry_len = 0;
    }
    size_t used = way.step(s, p, n, final, o, on);
    assert(on <= room);
    if (counting(s)) s.lines += count_lf(p, used);
    assert(n - used <= kCarryMax);
    if (n != used) std::memcpy(s.carry, p + used, n - used);
    s.carry_len = uint8_t(n - used);
    return on;
}

// The same, appending to out.
template <class S>
void drive(S& s, std::string_view block, bool final, std::string& out, const Way<S>& way) {
    size_t base = out.size();
    out.resize(base + room_for(s, block.size(), way));
    out.resize(base + drive_to(s, block, final, out.data() + base, way));
}

// Each code, in the order of FileCode: what it is (the public record) and
// how it reads and writes.
struct Code {
    CodeInfo info;
    Way<Decoder> decoder;
    Way<Encoder> encoder;
};
constexpr Code kCodes[] = {
    {{FileCode::Euc, "euc", "EUC", false, false, FileCode::Jis,
      "ASCII, JIS X 0208, one-byte katakana and any other bytes as they stand"},
     {decode_euc, 1},
     {encode_euc, 2}},  // an extra character of three bytes from its pair
    {{FileCode::Jis, "jis", "JIS", true, false, FileCode::Utf8,
      "ASCII, JIS X 0208, one-byte katakana and, in a text read with its planes, JIS X 0213"},
     {decode_jis, 2},
     {encode_jis, 5}},
    {{FileCode::Utf8, "utf8", "UTF8", true, true, FileCode::Sjis,
      "every character; the text, those of JIS X 0208 and one-byte katakana"},
     {decode_utf8, 2},
     {encode_utf8, 3}},
    {{FileCode::Sjis, "sjis", "SJIS", true, false, FileCode::Euc,
      "ASCII, JIS X 0208 and one-byte katakana"},
     {decode_sjis, 2},
     {encode_sjis, 2}},
};
constexpr bool codes_in_order() {
    for (size_t i = 0; i < std::size(kCodes); ++i)
        if (size_t(kCodes[i].info.code) != i) return false;
    return true;
}
static_assert(codes_in_order(), "kCodes is indexed by FileCode");

const Code& code_of(FileCode code) {
    assert(size_t(code) < std::size(kCodes));
    return kCodes[size_t(code)];
}

}  // namespace

const CodeInfo& filecode_info(FileCode code) { return code_of(code).info; }
const char* filecode_name(FileCode code) { return code_of(code).info.name; }
const char* filecode_label(FileCode code) { return code_of(code).info.label; }
bool filecode_converts(FileCode code) { return code_of(code).info.converts; }

bool filecode_parse(std::string_view word, FileCode* code) {
    for (const Code& c : kCodes) {
        const CodeInfo& n = c.info;
        if (word.size() != std::strlen(n.name)) continue;
        bool same = true;
        for (size_t i = 0; i < word.size() && same; ++i) same = (word[i] | 0x20) == n.name[i];
        if (same) {
            *code = n.code;
            return true;
        }
    }
    return false;
}

namespace {

void utf8_step(CodeDetector& d, uchar c) {
    if (d.utf8_need != 0) {
        if (c < d.utf8_lo || c > d.utf8_hi) d.utf8_ok = false;
        d.utf8_lo = 0x80;
        d.utf8_hi = 0xBF;
        --d.utf8_need;
    } else if (c >= 0x80) {
        int len = utf8_length(c, &d.utf8_lo, &d.utf8_hi);
        if (len == 0) d.utf8_ok = false;
        d.utf8_need = uint8_t(len > 0 ? len - 1 : 0);
    }
}

void euc_step(CodeDetector& d, uchar c) {
    switch (d.euc_state) {
        case 0:
            if (euc_byte(c)) {
                d.euc_state = 1;
            } else if (c == 0x8E) {
                d.euc_state = 2;
            } else if (c == 0x8F) {
                d.euc_state = 3;
            } else if (c >= 0x80) {
                d.euc_ok = false;
            }
            break;
        case 1:
            d.euc_ok = euc_byte(c);
            d.euc_state = 0;
            break;
        case 2:
            d.euc_ok = c >= 0xA1 && c <= 0xDF;
            d.euc_state = 0;
            break;
        default:
            d.euc_ok = euc_byte(c);
            d.euc_state = 1;
            break;
    }
}

void sjis_step(CodeDetector& d, uchar c) {
    if (d.sjis_state != 0) {
        d.sjis_ok = sjis_trail(c);
        d.sjis_state = 0;
    } else if (sjis_lead(c)) {
        d.sjis_state = 1;
    } else if (c >= 0x80 && !(c >= 0xA1 && c <= 0xDF)) {
        d.sjis_ok = false;
    }
}

// The escapes of 7-bit JIS: ESC $ B, ESC $ @, ESC $ ( F (JIS X 0212 and
// the planes of JIS X 0213), ESC ( B, ESC ( J, ESC ( H and ESC ( I.
void esc_step(CodeDetector& d, uchar c) {
    enum : uint8_t { kNone, kEscSeen, kDollar, kParen, kDollarParen };
    switch (d.esc_state) {
        case kNone:
            break;
        case kEscSeen:
            d.esc_state = c == '$' ? kDollar : c == '(' ? kParen : kNone;
            if (d.esc_state != kNone) return;
            break;
        case kDollar:
            if (c == '(') {
                d.esc_state = kDollarParen;
                return;
            }
            if (c == 'B' || c == '@') d.jis_esc = true;
            break;
        case kParen:
            if (c == 'B' || c == 'J' || c == 'H' || c == 'I') d.jis_esc = true;
            break;
        default:
            if (c >= 0x40 && c <= 0x7E) d.jis_esc = true;
            break;
    }
    d.esc_state = c == kEsc ? kEscSeen : kNone;
}

}  // namespace

void detect_feed(CodeDetector& d, std::string_view block) {
    const uchar* p = reinterpret_cast<const uchar*>(block.data());
    size_t n = block.size();
    static const uchar bom[3] = {0xEF, 0xBB, 0xBF};
    for (size_t i = 0; d.fed + i < 3 && i < n && !d.no_bom; ++i) {
        if (p[i] != bom[d.fed + i]) d.no_bom = true;
        if (d.fed + i == 2 && !d.no_bom) d.bom = true;
    }
    d.fed += n;
    // The mark decides, and so does the end of both UTF-8 and Shift_JIS.
    if (d.bom || (!d.utf8_ok && !d.sjis_ok)) return;
    // Each code's check runs over the whole block on its own, which keeps
    // its loop tight; each stops at the first byte that does not fit.
    for (size_t i = 0; i < n && d.utf8_ok;) {
        if (d.utf8_need == 0) {
            uchar c = p[i];
            if (c < 0x80) {
                i = ascii_end(p, i, n, false);
                continue;
            }
            uchar lo, hi;
            int len = utf8_length(c, &lo, &hi);
            if (len != 0 && i + len <= n) {
                // A whole character in the block: checked at once.
                bool ok = p[i + 1] >= lo && p[i + 1] <= hi;
                for (int k = 2; k < len; ++k) ok = ok && (p[i + k] & 0xC0) == 0x80;
                d.utf8_ok = ok;
                i += len;
                continue;
            }
        }
        utf8_step(d, p[i++]);
    }
    for (size_t i = 0; i < n && d.euc_ok;) {
        if (d.euc_state == 0) i = ascii_end(p, i, n, false);
        if (i < n) euc_step(d, p[i++]);
    }
    for (size_t i = 0; i < n && d.sjis_ok;) {
        if (d.sjis_state == 0) {
            uchar c = p[i];
            if (c < 0x80) {
                i = ascii_end(p, i, n, false);
                continue;
            }
            if (sjis_lead(c) && i + 1 < n) {
                d.sjis_ok = sjis_trail(p[i + 1]);
                i += 2;
                continue;
            }
        }
        sjis_step(d, p[i++]);
    }
    // JIS escapes count only in a text without a byte over 0x7F.
    for (size_t i = 0; i < n && !d.high;) {
        if (d.esc_state == 0) i = ascii_end(p, i, n, !d.jis_esc);
        if (i >= n) break;
        uchar c = p[i++];
        if (c >= 0x80)
            d.high = true;
        else
            esc_step(d, c);
    }
}

FileCode detect_result(const CodeDetector& d) {
    bool utf8 = d.utf8_ok && d.utf8_need == 0;
    bool euc = d.euc_ok && d.euc_state == 0;
    bool sjis = d.sjis_ok && d.sjis_state == 0;
    if (d.bom || (utf8 && !euc)) return FileCode::Utf8;
    if (d.jis_esc && !d.high) return FileCode::Jis;
    if (sjis && !euc) return FileCode::Sjis;
    return FileCode::Euc;
}

FileCode detect_guess(const CodeDetector& d) {
    CodeDetector whole = d;
    whole.utf8_need = 0;
    whole.euc_state = 0;
    whole.sjis_state = 0;
    return detect_result(whole);
}

FileCode detect_code(std::string_view bytes, bool* bom) {
    CodeDetector d;
    detect_feed(d, bytes);
    if (bom != nullptr) *bom = d.bom;
    return detect_result(d);
}

void decoder_start(Decoder& d, FileCode code) {
    d = Decoder{};
    d.code = code;
    (void)tables();
}

void decode_block(Decoder& d, std::string_view block, std::string& out) {
    drive(d, block, false, out, code_of(d.code).decoder);
}

void decode_finish(Decoder& d, std::string& out) {
    drive(d, {}, true, out, code_of(d.code).decoder);
}

size_t decode_room(const Decoder& d, size_t n) { return room_for(d, n, code_of(d.code).decoder); }

size_t decode_block_to(Decoder& d, std::string_view block, char* out) {
    return drive_to(d, block, false, out, code_of(d.code).decoder);
}

size_t decode_finish_to(Decoder& d, char* out) {
    return drive_to(d, {}, true, out, code_of(d.code).decoder);
}

bool combining_mark(uint32_t cp) {
    // The combining blocks: diacritical marks, their extended and supplement
    // blocks, those for symbols, the kana voicing marks, the half marks.
    constexpr struct {
        uint32_t first, last;
    } kMarks[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                  {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE20, 0xFE2F}};
    for (const auto& m : kMarks)
        if (cp >= m.first && cp <= m.last) return true;
    return false;
}

void encoder_start(Encoder& e, FileCode code, bool bom) {
    e = Encoder{};
    e.code = code;
    e.bom = bom && code_of(code).info.bom;
    (void)tables();
}

void encode_block(Encoder& e, std::string_view euc, std::string& out) {
    drive(e, euc, false, out, code_of(e.code).encoder);
}

void encode_finish(Encoder& e, std::string& out) {
    drive(e, {}, true, out, code_of(e.code).encoder);
}

size_t encode_room(const Encoder& e, size_t n) { return room_for(e, n, code_of(e.code).encoder); }

size_t encode_block_to(Encoder& e, std::string_view euc, char* out) {
    return drive_to(e, euc, false, out, code_of(e.code).encoder);
}

size_t encode_finish_to(Encoder& e, char* out) {
    return drive_to(e, {}, true, out, code_of(e.code).encoder);
}

bool utf8_to_euc(std::string_view utf8, std::string* out, std::string* bad, ExtraChars* extras) {
    Decoder d;
    decoder_start(d, FileCode::Utf8);
    d.extras = extras;
    d.started = true;  // a string has no byte-order mark to drop
    out->clear();
    decode_block(d, utf8, *out);
    decode_finish(d, *out);
    const CodeTrouble& u = d.report.unholdable;
    const CodeTrouble& v = d.report.invalid;
    if (u.count == 0 && v.count == 0) return true;
    if (bad != nullptr) *bad = u.count != 0 && (v.count == 0 || u.line <= v.line) ? u.what : v.what;
    return false;
}

bool euc_to_utf8(std::string_view euc, std::string* out, std::string* bad,
                 const ExtraChars* extras) {
    Encoder e;
    encoder_start(e, FileCode::Utf8);
    e.extras = extras;
    out->clear();
    encode_block(e, euc, *out);
    encode_finish(e, *out);
    if (e.report.unencodable.count == 0) return true;
    if (bad != nullptr) *bad = e.report.unencodable.what;
    return false;
}

std::string code_point_name(std::string_view s) {
    const uchar c = s.empty() ? 0 : uchar(s[0]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || s.size() < size_t(extra) + 1) return std::string(s);
    unsigned cp = c & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (uchar(s[size_t(i)]) & 0x3Fu);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

const char* filecode_variant_label(FileCode code, const ExtraChars* extras) {
    if (extras != nullptr && extras->holds_from(code)) {
        if (code == FileCode::Sjis) return "CP932";
        if (code == FileCode::Euc) return "EUC-MS";
    }
    return filecode_label(code);
}

bool ExtraChars::add(uint64_t key, const Entry& e, unsigned char* pair) {
    auto it = index_.find(key);
    size_t slot;
    if (it != index_.end()) {
        slot = it->second;
    } else {
        slot = 0;
        while (slot < entries_.size() && entries_[slot].used) ++slot;
        if (slot >= size_t(kSlots)) return false;
        if (slot == entries_.size()) entries_.emplace_back();
        entries_[slot] = e;
        entries_[slot].used = true;
        index_.emplace(key, uint16_t(slot));
        order_.push_back(uint16_t(slot));
        if (e.len != 0) ++from_[size_t(e.from)];
        note_cp(slot);
    }
    pair[0] = uchar(kFirstRow + slot / kCells);
    pair[1] = uchar(0xA1 + slot % kCells);
    return true;
}

void ExtraChars::keep_own(unsigned char hi, unsigned char lo) {
    if (!extra_row(hi) || !euc_byte(lo)) return;
    const size_t slot = size_t(hi - kFirstRow) * kCells + size_t(lo - 0xA1);
    if (slot < entries_.size() && entries_[slot].used) return;
    Entry e;
    e.cp = tables().euc_ms_cp[pair_key(std::array<uchar, 2>{hi, lo}.data())];
    e.from = FileCode::Euc;
    e.len = 2;
    e.bytes[0] = hi;
    e.bytes[1] = lo;
    e.used = true;
    const uint64_t key = key_of(e);
    if (index_.count(key) != 0) return;  // already held in another pair
    if (slot >= entries_.size()) entries_.resize(slot + 1);
    entries_[slot] = e;
    index_.emplace(key, uint16_t(slot));
    order_.push_back(uint16_t(slot));
    ++from_[size_t(FileCode::Euc)];
    note_cp(slot);
}

void ExtraChars::note_cp(size_t slot) {
    const Entry& e = entries_[slot];
    if (e.len != 0 && e.cp != 0 && e.cp2 == 0) by_cp_.emplace(e.cp, uint16_t(slot));
}

uint64_t ExtraChars::key_of(const Entry& e) {
    if (e.len == 0) return e.cp;
    // Keys of bytes lie above every code point.
    uint64_t key = uint64_t(1) << 40 | uint64_t(e.from) << 32;
    for (size_t k = 0; k < e.len; ++k) key |= uint64_t(e.bytes[k]) << (8 * k);
    return key;
}

bool ExtraChars::pair_of_cp(uint32_t cp, unsigned char* pair) {
    Entry e;
    e.cp = cp;
    auto file_own = by_cp_.find(cp);
    if (file_own != by_cp_.end() && index_.count(key_of(e)) == 0) {
        pair[0] = uchar(kFirstRow + file_own->second / kCells);
        pair[1] = uchar(0xA1 + file_own->second % kCells);
        return true;
    }
    return add(key_of(e), e, pair);
}

bool ExtraChars::pair_of_bytes(FileCode code, const unsigned char* bytes, size_t n, uint32_t cp,
                               unsigned char* pair, uint32_t cp2) {
    assert(n > 0 && n <= sizeof(Entry::bytes));
    Entry e;
    e.cp = cp;
    e.cp2 = cp2;
    e.from = code;
    e.len = uint8_t(n);
    std::memcpy(e.bytes, bytes, n);
    return add(key_of(e), e, pair);
}

const ExtraChars::Entry* ExtraChars::entry(unsigned char hi, unsigned char lo) const {
    if (!extra_row(hi) || lo < 0xA1 || lo > 0xFE) return nullptr;
    const size_t slot = size_t(hi - kFirstRow) * kCells + size_t(lo - 0xA1);
    return slot < entries_.size() && entries_[slot].used ? &entries_[slot] : nullptr;
}

void ExtraChars::clear() {
    entries_.clear();
    order_.clear();
    index_.clear();
    by_cp_.clear();
    for (uint32_t& n : from_) n = 0;
    x0213_ = false;
    jis_ascii_ = 0;
}

void ExtraChars::truncate(size_t n) {
    if (n == 0) {  // read from the start: as the file has it
        x0213_ = false;
        jis_ascii_ = 0;
    }
    const bool dropping = order_.size() > n;
    while (order_.size() > n) {
        Entry& e = entries_[order_.back()];
        index_.erase(key_of(e));
        if (e.len != 0) --from_[size_t(e.from)];
        auto file_own = by_cp_.find(e.cp);
        if (file_own != by_cp_.end() && file_own->second == order_.back()) by_cp_.erase(file_own);
        e = Entry{};
        order_.pop_back();
    }
    // Another entry of the same code point may be left to stand for it.
    if (dropping)
        for (uint16_t slot : order_) note_cp(slot);
}
