#include "doraku.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "fonts.h"
#include "header.h"
#include "sub.h"

namespace {

// The stored tables of one automaton.  A state s with a default transition
// goes there on any byte; otherwise the entry zznindex[s] + class is its
// transition if zzpstate marks it as owned by s.  States above top accept
// with the action zzout[state - top - 1].
struct ZZtables {
    const unsigned char* zzctype;
    const int16_t* zznindex;
    const int16_t* zzdeftrans;
    const int16_t* zznstate;
    const int16_t* zzpstate;
    int nsize;
    const int16_t* zzout;
    int top;
};

struct ZZstm {
    uint16_t zzstate;
    unsigned char zzseq[seqsize];
    uint16_t zznth;
};

static_assert(sizeof(ZZstm::zzseq) == seqsize);

using Classes = std::array<unsigned char, 256>;

constexpr Classes ctype0 = [] {
    Classes t{};
    t['\t'] = t[' '] = 1;
    t['\n'] = 2;
    t['%'] = 3;
    t['('] = 4;
    t[')'] = t['>'] = 5;
    t['<'] = 6;
    t['['] = 7;
    t[']'] = 8;
    return t;
}();
constexpr int16_t zznstate0[] = {1, 3, 3, 2, 4, 0, 5, 6, 7, 1, 8, 8, 8, 8,
                                 8, 8, 8, 8, 2, 2, 9, 2, 2, 2, 2, 2, 2};
constexpr int16_t zzpstate0[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,
                                 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int16_t zznindex0[] = {0, 9, 18};
constexpr int16_t zzdeftrans0[] = {0, 0, 0};
constexpr int16_t zzout0[] = {1, 6, 7, 3, 4, 2, 5};

constexpr Classes ctype1 = [] {
    Classes t{};
    for (int c = '0'; c <= '9'; ++c) t[c] = 1;
    for (int c = 'A'; c <= 'F'; ++c) t[c] = t[c + 'a' - 'A'] = 1;
    t['>'] = 2;
    return t;
}();
constexpr int16_t zznstate1[] = {1, 2, 3};
constexpr int16_t zzpstate1[] = {0, 0, 0};
constexpr int16_t zznindex1[] = {0};
constexpr int16_t zzdeftrans1[] = {0};
constexpr int16_t zzout1[] = {2, 1, 3};

constexpr Classes ctype2 = [] {
    Classes t{};
    t[0x1B] = 1;
    t['('] = 2;
    return t;
}();
constexpr int16_t zznstate2[] = {1, 3, 1, 2};
constexpr int16_t zzpstate2[] = {0, 0, 0, 3};
constexpr int16_t zznindex2[] = {0, 0, 0, 1};
constexpr int16_t zzdeftrans2[] = {0, 4, 5, 0};
constexpr int16_t zzout2[] = {2, 1};

constexpr Classes ctype3 = [] {
    Classes t{};
    t[0x1B] = 1;
    t['$'] = 2;
    t[')'] = 3;
    for (int c = '0'; c <= '9'; ++c) t[c] = 4;
    t['\\'] = 5;
    t[0x8E] = 6;
    for (int c = 0xA1; c <= 0xFE; ++c) t[c] = 7;
    return t;
}();
constexpr int16_t zznstate3[] = {9, 7, 9, 8, 9, 4, 2, 3, 13, 13, 13, 13, 6, 13, 13, 13, 1};
constexpr int16_t zzpstate3[] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 7};
constexpr int16_t zznindex3[] = {0, 0, 0, 0, 8, 0, 0, 14};
constexpr int16_t zzdeftrans3[] = {0, 12, 10, 11, 0, 14, 5, 0};
constexpr int16_t zzout3[] = {1, 7, 6, 5, 4, 3, 2};

#define ZZTABLES(k, T)                                                                \
    ZZtables {                                                                        \
        ctype##k.data(), zznindex##k, zzdeftrans##k, zznstate##k, zzpstate##k,        \
            static_cast<int>(sizeof zznstate##k / sizeof zznstate##k[0]), zzout##k, T \
    }
constexpr ZZtables zztab0 = ZZTABLES(0, 2);
constexpr ZZtables zztab1 = ZZTABLES(1, 0);
constexpr ZZtables zztab2 = ZZTABLES(2, 3);
constexpr ZZtables zztab3 = ZZTABLES(3, 7);
#undef ZZTABLES
static_assert(sizeof zzpstate0 == sizeof zznstate0 && sizeof zzpstate3 == sizeof zznstate3);

// The full-width EUC code of each half-width katakana byte 0xA0..0xDF.
constexpr uint16_t jiscode[64] = {
    0xA1A0, 0xA1A3, 0xA1D6, 0xA1D7, 0xA1A2, 0xA1A6, 0xA5F2, 0xA5A1, 0xA5A3, 0xA5A5, 0xA5A7,
    0xA5A9, 0xA5E3, 0xA5E5, 0xA5E7, 0xA5C3, 0xA1BC, 0xA5A2, 0xA5A4, 0xA5A6, 0xA5A8, 0xA5AA,
    0xA5AB, 0xA5AD, 0xA5AF, 0xA5B1, 0xA5B3, 0xA5B5, 0xA5B7, 0xA5B9, 0xA5BB, 0xA5BD, 0xA5BF,
    0xA5C1, 0xA5C4, 0xA5C6, 0xA5C8, 0xA5CA, 0xA5CB, 0xA5CC, 0xA5CD, 0xA5CE, 0xA5CF, 0xA5D2,
    0xA5D5, 0xA5D8, 0xA5DB, 0xA5DE, 0xA5DF, 0xA5E0, 0xA5E1, 0xA5E2, 0xA5E4, 0xA5E6, 0xA5E8,
    0xA5E9, 0xA5EA, 0xA5EB, 0xA5EC, 0xA5ED, 0xA5EF, 0xA5F3, 0xA1AB, 0xA1AC,
};

// The current piece of input: in the input block where it lies there whole,
// else put together in lineroom.
const unsigned char* linebuf = nullptr;
unsigned char lineroom[linesize];
int linelen = 0;
int zs = 0;  // index of the byte being scanned; an action moves it back to scan a byte again
int zzsubstate = 0;
ZZstm zzstm0, zzstm1, zzstm2, zzstm3;
char strbuf[strbufsize];
size_t strbuflen = 0;
bool spilled = false;   // part of the current string is already written
bool stepwise = false;  // every byte through zztrans, without the bulk runs

const ZZFUNC zzfuncs[4] = {zztrans0, zztrans1, zztrans2, zztrans3};

void strbufreset() {
    strbuflen = 0;
    spilled = false;
}

// Appends rewritten text to strbuf; every byte of strbuf is filled here.  A
// string whose rewritten form outgrows strbuf is written as far as it goes
// and collected on; the definitions of glyphs it meets from then on are held
// until it ends.
void strspill(const char* p, size_t n) {
    while (n > sizeof strbuf - strbuflen) {
        size_t room = sizeof strbuf - strbuflen;
        bool fits = bufappend(strbuf, sizeof strbuf, &strbuflen, p, room);
        assert(fits);
        (void)fits;
        p += room;
        n -= room;
        outbytes(strbuf, strbuflen);
        strbuflen = 0;
        if (!spilled) {
            spilled = true;
            holddefs(true);
        }
    }
    std::memcpy(strbuf + strbuflen, p, n);
    strbuflen += n;
}

inline __attribute__((always_inline)) void strappend(const void* s, size_t n) {
    if (n <= sizeof strbuf - strbuflen) {
        std::memcpy(strbuf + strbuflen, s, n);
        strbuflen += n;
    } else {
        strspill(static_cast<const char*>(s), n);
    }
}

void strwrite() {
    outbytes(strbuf, strbuflen);
    if (spilled) holddefs(false);
    strbufreset();
}

// The octal escape of every byte: a backslash and three octal digits.
constexpr std::array<std::array<char, 4>, 256> octalesc = [] {
    std::array<std::array<char, 4>, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                static_cast<char>('0' + (b & 7))};
    return t;
}();

// Appends the two octal escapes of an EUC code and registers it.
void appendcode(unsigned code) {
    regist(code);
    char esc[8];
    std::memcpy(esc, octalesc[(code >> 8) & 0xFF].data(), 4);
    std::memcpy(esc + 4, octalesc[code & 0xFF].data(), 4);
    strappend(esc, sizeof esc);
}

void zzaction0(int zzact, int) {
    const ZZstm& m = zzstm0;
    switch (zzact) {
        case 0:
            outtext("<?>");
            break;
        case 1:
        case 3:
        case 4:
        case 5:
            outbytes(m.zzseq, m.zznth);
            break;
        case 2:
            outbytes(m.zzseq, m.zznth - 1);
            --zs;
            break;
        case 6:
            strbufreset();
            strappend("(", 1);
            zzsubstate = 3;
            break;
        case 7:
            outtext("<");
            zzsubstate = 1;
            break;
        default:
            assert(!"automaton 0 has actions 0 to 7");
    }
}

void zzaction1(int zzact, int) {
    switch (zzact) {
        case 0:
            outtext("<?>");
            break;
        case 1:
        case 2:
            outbytes(zzstm1.zzseq, zzstm1.zznth);
            break;
        case 3:
            outtext(">");
            zzsubstate = 0;
            break;
        default:
            assert(!"automaton 1 has actions 0 to 3");
    }
}

void zzaction2(int zzact, int) {
    const ZZstm& m = zzstm2;
    switch (zzact) {
        case 0:  // ESC not followed by "(": reported, and the byte after it is scanned again
            outtext("<?>");
            --zs;
            break;
        case 1:
            zzsubstate = 3;
            break;
        case 2:
            appendcode(((m.zzseq[0] | 0x80u) << 8) | (m.zzseq[1] | 0x80u));
            break;
        default:
            assert(!"automaton 2 has actions 0 to 2");
    }
}

void zzaction3(int zzact, int) {
    const ZZstm& m = zzstm3;
    switch (zzact) {
        case 0:  // ESC not followed by "$": reported, and the byte after it is scanned again
            outtext("<?>");
            --zs;
            break;
        case 1:
            strappend(m.zzseq, m.zznth);
            strwrite();
            zzsubstate = 0;
            break;
        case 2:
        case 3:
        case 7:
            strappend(m.zzseq, m.zznth);
            break;
        case 4:
            zzsubstate = 2;
            break;
        case 5:
            appendcode((m.zzseq[0] << 8) | m.zzseq[1]);
            break;
        case 6: {
            unsigned b = m.zzseq[1];
            if (b >= 0xA0 && b <= 0xDF) {
                appendcode(jiscode[b - 0xA0]);
            } else {  // not half-width katakana: 0x8E is an ordinary byte
                strappend(m.zzseq, 1);
                --zs;
            }
            break;
        }
        default:
            assert(!"automaton 3 has actions 0 to 7");
    }
}

// One transition step of an automaton over its tables; 1 when a token was
// completed.
template <void (*action)(int, int)>
inline int zzstep(const ZZtables& t, ZZstm& m, int c, int n) {
    const int s = m.zzstate;
    int next = t.zzdeftrans[s];
    if (next == 0) {
        int i = t.zznindex[s] + t.zzctype[c];
        next = (i < t.nsize && t.zzpstate[i] == s) ? t.zznstate[i] : 0;
    }
    if (m.zznth == seqsize) {
        // Only words and comments grow this long; their bytes are written as
        // they stand, so the collected part can go out now.
        assert(&m == &zzstm0 && s != 0);
        outbytes(m.zzseq, m.zznth);
        m.zznth = 0;
    }
    m.zzseq[m.zznth++] = static_cast<unsigned char>(c);
    if (next == 0) {
        m.zzstate = 0;
        action(0, n);
        m.zznth = 0;
        return 0;
    }
    if (next > t.top) {
        m.zzstate = 0;
        action(t.zzout[next - t.top - 1], n);
        m.zznth = 0;
        return 1;
    }
    m.zzstate = static_cast<uint16_t>(next);
    return 0;
}

// Writes what the scanner still holds at the end of the input: an open word
// or comment, or an unterminated string with its partial token.
void zzflush() {
    switch (zzsubstate) {
        case 0:
            outbytes(zzstm0.zzseq, zzstm0.zznth);
            break;
        case 2:
            outbytes(strbuf, strbuflen);
            outbytes(zzstm2.zzseq, zzstm2.zznth);
            break;
        case 3:
            outbytes(strbuf, strbuflen);
            outbytes(zzstm3.zzseq, zzstm3.zznth);
            break;
        default:
            break;
    }
    if (spilled) holddefs(false);
    strbufreset();
    zzinit(0);
}

// The input is read in blocks; readpiece cuts lines from them.
constexpr size_t inblocksize = 1 << 16;
unsigned char inblock[inblocksize];
size_t inpos = 0, inend = 0;

// Reads up to linesize - 1 bytes, through the next newline; the count.
int readpiece(FILE* in) {
    if (inpos == inend) {
        inpos = 0;
        inend = std::fread(inblock, 1, sizeof inblock, in);
        if (inend == 0) return 0;
    }
    size_t avail = std::min(inend - inpos, static_cast<size_t>(linesize - 1));
    if (const void* nl = std::memchr(inblock + inpos, '\n', avail); nl || avail == linesize - 1) {
        size_t take =
            nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - (inblock + inpos)) + 1
               : avail;
        linebuf = inblock + inpos;
        inpos += take;
        return static_cast<int>(take);
    }
    // The piece goes on in the next block.
    size_t n = 0;
    while (n < linesize - 1) {
        if (inpos == inend) {
            inpos = 0;
            inend = std::fread(inblock, 1, sizeof inblock, in);
            if (inend == 0) break;
        }
        avail = std::min(inend - inpos, static_cast<size_t>(linesize - 1) - n);
        const void* nl = std::memchr(inblock + inpos, '\n', avail);
        size_t take =
            nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - (inblock + inpos)) + 1
               : avail;
        std::memcpy(lineroom + n, inblock + inpos, take);
        n += take;
        inpos += take;
        if (nl) break;
    }
    linebuf = lineroom;
    return static_cast<int>(n);
}

}  // namespace

void zzinit(int) {
    for (ZZstm* m : {&zzstm0, &zzstm1, &zzstm2, &zzstm3}) {
        m->zzstate = 0;
        m->zznth = 0;
    }
    zzsubstate = 0;
}

int zztrans(int c, int n) { return zzfuncs[zzsubstate](c, n); }
int zztrans0(int c, int n) { return zzstep<zzaction0>(zztab0, zzstm0, c, n); }
int zztrans1(int c, int n) { return zzstep<zzaction1>(zztab1, zzstm1, c, n); }
int zztrans2(int c, int n) { return zzstep<zzaction2>(zztab2, zzstm2, c, n); }
int zztrans3(int c, int n) { return zzstep<zzaction3>(zztab3, zzstm3, c, n); }

namespace {

// Bytes of program text that automaton 0 writes as they stand, from its start
// state or within a word: word bytes, blanks, newlines, "[" and "]".
constexpr bool plain0(unsigned char k) { return k == 0 || k == 1 || k == 2 || k == 7 || k == 8; }

// Bytes of a string that automaton 3 appends as they stand from its start
// state.
constexpr bool plain3(unsigned char k) { return k == 0 || k == 2 || k == 4; }

constexpr std::array<bool, 256> plaintext = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = plain0(ctype0[c]);
    return t;
}();
static_assert(!plaintext['%'] && !plaintext['('] && !plaintext[')'] && !plaintext['<'] &&
              !plaintext['>']);

// The end of the run of plain program text that begins at linebuf[i]: the
// first "%", "(", ")", "<" or ">" after it, or the end of the piece.
int textrun(int i) {
#ifdef __SSE2__
    const __m128i percent = _mm_set1_epi8('%'), open = _mm_set1_epi8('('),
                  close = _mm_set1_epi8(')'), less = _mm_set1_epi8('<'),
                  greater = _mm_set1_epi8('>');
    for (; i + 16 <= linelen; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(linebuf + i));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, open)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, less)),
                         _mm_cmpeq_epi8(v, greater)));
        if (int bits = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(static_cast<unsigned>(bits));
    }
#endif
    while (i < linelen && plaintext[linebuf[i]]) ++i;
    return i;
}

// appendcode of each EUC pair of the run that begins at linebuf[i], up to
// the end of the piece; returns the end of the run.  The escapes of as many
// pairs as fit in strbuf are appended and then their codes registered all at
// once: nothing is written in between, so the output is the same.  A pair
// that does not fit goes through appendcode, which writes the string so far.
int eucrun(int i) {
    const int start = i;
    size_t room = (sizeof strbuf - strbuflen) / 8;
    char* out = strbuf + strbuflen;
    for (; room && i + 1 < linelen && ctype3[linebuf[i]] == 7; i += 2, out += 8, --room) {
        std::memcpy(out, octalesc[linebuf[i]].data(), 4);
        std::memcpy(out + 4, octalesc[linebuf[i + 1]].data(), 4);
    }
    if (i == start) {
        appendcode(static_cast<unsigned>(linebuf[i]) << 8 | linebuf[i + 1]);
        return i + 2;
    }
    strbuflen = static_cast<size_t>(out - strbuf);
    registpairs(linebuf + start, static_cast<size_t>(i - start) / 2);
    return i;
}

// Scans linebuf[zs ..] up to the end of the piece.  Runs of bytes that only
// extend the current token are taken at once: their effect is the same as
// stepping the automaton byte by byte, because a word, a comment or a
// hexadecimal string is written exactly as it stands and plain bytes of a
// string are appended as they stand.
void scanpiece() {
    if (stepwise) {
        for (zs = 0; zs < linelen; ++zs) zztrans(linebuf[zs], 0);
        return;
    }
    for (zs = 0; zs < linelen; ++zs) {
        int c = linebuf[zs];
        switch (zzsubstate) {
            case 0: {
                int s = zzstm0.zzstate;
                unsigned char k = ctype0[c];
                if ((s == 0 || s == 1) && plain0(k)) {
                    int end = textrun(zs + 1);
                    if (zzstm0.zznth) outbytes(zzstm0.zzseq, zzstm0.zznth);
                    outbytes(linebuf + zs, end - zs);
                    zzstm0.zznth = 0;
                    zzstm0.zzstate = ctype0[linebuf[end - 1]] == 0 ? 1 : 0;  // a word may go on
                    zs = end - 1;
                } else if (s == 2 && k != 2) {  // a comment runs to its newline
                    int end = zs + 1;
                    while (end < linelen && linebuf[end] != '\n') ++end;
                    outbytes(zzstm0.zzseq, zzstm0.zznth);
                    outbytes(linebuf + zs, end - zs);
                    zzstm0.zznth = 0;
                    zs = end - 1;
                } else {
                    zztrans0(c, 0);
                }
                break;
            }
            case 1:
                if (ctype1[c] != 2) {  // hexadecimal string bytes are written one for one
                    int end = zs + 1;
                    while (end < linelen && ctype1[linebuf[end]] != 2) ++end;
                    outbytes(linebuf + zs, end - zs);
                    zs = end - 1;
                } else {
                    zztrans1(c, 0);
                }
                break;
            case 2:
                zztrans2(c, 0);
                break;
            default: {
                if (zzstm3.zzstate != 0) {
                    zztrans3(c, 0);
                    break;
                }
                // From the start state of a string: EUC pairs within the piece
                // (the two steps of states 0 and 3) and plain bytes, up to the
                // first byte that needs the automaton.
                int i = zs;
                while (i < linelen) {
                    unsigned char k = ctype3[linebuf[i]];
                    if (k == 7 && i + 1 < linelen) {
                        i = eucrun(i);
                    } else if (plain3(k)) {
                        int end = i + 1;
                        while (end < linelen && plain3(ctype3[linebuf[end]])) ++end;
                        strappend(linebuf + i, end - i);
                        i = end;
                    } else {
                        break;
                    }
                }
                if (i == zs) {
                    zztrans3(c, 0);
                } else {
                    zs = i - 1;
                }
                break;
            }
        }
    }
}

}  // namespace

void setstepwise(bool on) { stepwise = on; }

int filter(FILE* in) {
    zzinit(0);
    strbufreset();
    linelen = 0;
    inpos = inend = 0;
    int lineindex = 0;
    bool linestart = true;
    bool commentline = false;
    while ((linelen = readpiece(in)) > 0) {
        if (linestart) {
            if (lineindex == 1) outheader();
            commentline = linelen >= 2 && linebuf[0] == '%' && linebuf[1] == '%';
        }
        if (commentline) {
            outbytes(linebuf, linelen);
            if (linestart) {
                std::memmove(lineroom, linebuf, linelen);  // conform reads the line up to a NUL
                lineroom[linelen] = '\0';
            }
            if (linestart && !conform(reinterpret_cast<const char*>(lineroom))) {
                outflush();
                return 1;
            }
        } else {
            scanpiece();
        }
        linestart = linebuf[linelen - 1] == '\n';
        if (linestart) ++lineindex;
    }
    zzflush();
    outflush();
    if (std::ferror(in)) {
        std::fputs("Can't read the input\n", stderr);
        return 1;
    }
    return 0;
}

int doraku_main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("doraku [filename]\n", stderr);
        return 1;
    }
    FILE* in = stdin;
    if (argc == 2) {
        in = std::fopen(argv[1], "r");
        if (!in) {
            std::fprintf(stderr, "Can't open %s\n", argv[1]);
            return 1;
        }
    }
    sub_init(stdout);
    fonts_init();
    int status = filter(in);
    forgetfont();
    if (in != stdin) std::fclose(in);
    if (!outflush() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("Can't write the output\n", stderr);
        status = 1;
    }
    return status;
}
