#include "doraku.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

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
constexpr int16_t zznstate0[] = {1, 3, 3, 2, 4, 0, 5, 6, 7, 1, 8, 8, 8, 8, 8, 8, 8, 8,
                                 2, 2, 9, 2, 2, 2, 2, 2, 2};
constexpr int16_t zzpstate0[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int16_t zznindex0[] = {0, 9, 18};
constexpr int16_t zzdeftrans0[] = {0, 0, 0};
constexpr int16_t zzout0[] = {1, 6, 7, 3, 4, 2, 5};

constexpr Classes ctype1 = [] {
    Classes t{};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = 1;
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = t[c + 'a' - 'A'] = 1;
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
    for (int c = '0'; c <= '9'; ++c)
        t[c] = 4;
    t['\\'] = 5;
    t[0x8E] = 6;
    for (int c = 0xA1; c <= 0xFE; ++c)
        t[c] = 7;
    return t;
}();
constexpr int16_t zznstate3[] = {9, 7, 9, 8, 9, 4, 2, 3, 13, 13, 13, 13, 6, 13, 13, 13, 1};
constexpr int16_t zzpstate3[] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 7};
constexpr int16_t zznindex3[] = {0, 0, 0, 0, 8, 0, 0, 14};
constexpr int16_t zzdeftrans3[] = {0, 12, 10, 11, 0, 14, 5, 0};
constexpr int16_t zzout3[] = {1, 7, 6, 5, 4, 3, 2};

#define ZZTABLES(k, T) \
    ZZtables{ctype##k.data(), zznindex##k, zzdeftrans##k, zznstate##k, zzpstate##k, \
             static_cast<int>(sizeof zznstate##k / sizeof zznstate##k[0]), zzout##k, T}
constexpr ZZtables zztab0 = ZZTABLES(0, 2);
constexpr ZZtables zztab1 = ZZTABLES(1, 0);
constexpr ZZtables zztab2 = ZZTABLES(2, 3);
constexpr ZZtables zztab3 = ZZTABLES(3, 7);
#undef ZZTABLES
static_assert(sizeof zzpstate0 == sizeof zznstate0 && sizeof zzpstate3 == sizeof zznstate3);

// The full-width EUC code of each half-width katakana byte 0xA0..0xDF.
constexpr uint16_t jiscode[64] = {
    0xA1A0, 0xA1A3, 0xA1D6, 0xA1D7, 0xA1A2, 0xA1A6, 0xA5F2, 0xA5A1,
    0xA5A3, 0xA5A5, 0xA5A7, 0xA5A9, 0xA5E3, 0xA5E5, 0xA5E7, 0xA5C3,
    0xA1BC, 0xA5A2, 0xA5A4, 0xA5A6, 0xA5A8, 0xA5AA, 0xA5AB, 0xA5AD,
    0xA5AF, 0xA5B1, 0xA5B3, 0xA5B5, 0xA5B7, 0xA5B9, 0xA5BB, 0xA5BD,
    0xA5BF, 0xA5C1, 0xA5C4, 0xA5C6, 0xA5C8, 0xA5CA, 0xA5CB, 0xA5CC,
    0xA5CD, 0xA5CE, 0xA5CF, 0xA5D2, 0xA5D5, 0xA5D8, 0xA5DB, 0xA5DE,
    0xA5DF, 0xA5E0, 0xA5E1, 0xA5E2, 0xA5E4, 0xA5E6, 0xA5E8, 0xA5E9,
    0xA5EA, 0xA5EB, 0xA5EC, 0xA5ED, 0xA5EF, 0xA5F3, 0xA1AB, 0xA1AC,
};

unsigned char linebuf[linesize];
int linelen = 0;
int zs = 0;  // index of the byte being scanned; an action moves it back to scan a byte again
int zzsubstate = 0;
ZZstm zzstm0, zzstm1, zzstm2, zzstm3;
char strbuf[strbufsize];
size_t strbuflen = 0;
bool spilled = false;  // part of the current string is already written

const ZZFUNC zzfuncs[4] = {zztrans0, zztrans1, zztrans2, zztrans3};

void put(const void* p, size_t n) { fwrite_unlocked(p, 1, n, outfile); }
void puts_(const char* s) { put(s, std::strlen(s)); }

void strbufreset()
{
    strbuflen = 0;
    spilled = false;
}

// Appends rewritten text to strbuf.  A string whose rewritten form outgrows
// strbuf is written as far as it goes and collected on; the definitions of
// glyphs it meets from then on are held until it ends.
void strappend(const void* s, size_t n)
{
    if (bufappend(strbuf, sizeof strbuf, &strbuflen, static_cast<const char*>(s), n))
        return;
    put(strbuf, strbuflen);
    strbuflen = 0;
    if (!spilled) {
        spilled = true;
        holddefs(true);
    }
    bool fits = bufappend(strbuf, sizeof strbuf, &strbuflen, static_cast<const char*>(s), n);
    assert(fits);
    (void)fits;
}

void strwrite()
{
    put(strbuf, strbuflen);
    if (spilled)
        holddefs(false);
    strbufreset();
}

// Appends the two octal escapes of an EUC code and registers it.
void appendcode(unsigned code)
{
    static const char digits[] = "01234567";
    regist(code);
    unsigned b1 = (code >> 8) & 0xFF, b2 = code & 0xFF;
    char esc[8] = {'\\', digits[b1 >> 6], digits[(b1 >> 3) & 7], digits[b1 & 7],
                   '\\', digits[b2 >> 6], digits[(b2 >> 3) & 7], digits[b2 & 7]};
    strappend(esc, sizeof esc);
}

void zzaction0(int zzact, int)
{
    const ZZstm& m = zzstm0;
    switch (zzact) {
    case 0:
        puts_("<?>");
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        put(m.zzseq, m.zznth);
        break;
    case 2:
        put(m.zzseq, m.zznth - 1);
        --zs;
        break;
    case 6:
        strbufreset();
        strappend("(", 1);
        zzsubstate = 3;
        break;
    case 7:
        puts_("<");
        zzsubstate = 1;
        break;
    default:
        assert(!"automaton 0 has actions 0 to 7");
    }
}

void zzaction1(int zzact, int)
{
    switch (zzact) {
    case 0:
        puts_("<?>");
        break;
    case 1:
    case 2:
        put(zzstm1.zzseq, zzstm1.zznth);
        break;
    case 3:
        puts_(">");
        zzsubstate = 0;
        break;
    default:
        assert(!"automaton 1 has actions 0 to 3");
    }
}

void zzaction2(int zzact, int)
{
    const ZZstm& m = zzstm2;
    switch (zzact) {
    case 0:  // ESC not followed by "(": reported, and the byte after it is scanned again
        puts_("<?>");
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

void zzaction3(int zzact, int)
{
    const ZZstm& m = zzstm3;
    switch (zzact) {
    case 0:  // ESC not followed by "$": reported, and the byte after it is scanned again
        puts_("<?>");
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
inline int zzstep(const ZZtables& t, ZZstm& m, int c, void (*action)(int, int), int n)
{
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
        put(m.zzseq, m.zznth);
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
void zzflush()
{
    switch (zzsubstate) {
    case 0:
        put(zzstm0.zzseq, zzstm0.zznth);
        break;
    case 2:
        put(strbuf, strbuflen);
        put(zzstm2.zzseq, zzstm2.zznth);
        break;
    case 3:
        put(strbuf, strbuflen);
        put(zzstm3.zzseq, zzstm3.zznth);
        break;
    default:
        break;
    }
    if (spilled)
        holddefs(false);
    strbufreset();
    zzinit(0);
}

// Reads up to linesize - 1 bytes, through the next newline; the count.
int readpiece(FILE* in)
{
    int n = 0;
    int c;
    while (n < linesize - 1 && (c = getc_unlocked(in)) != EOF) {
        linebuf[n++] = static_cast<unsigned char>(c);
        if (c == '\n')
            break;
    }
    linebuf[n] = '\0';
    return n;
}

}  // namespace

void zzinit(int)
{
    for (ZZstm* m : {&zzstm0, &zzstm1, &zzstm2, &zzstm3}) {
        m->zzstate = 0;
        m->zznth = 0;
    }
    zzsubstate = 0;
}

int zztrans(int c, int n) { return zzfuncs[zzsubstate](c, n); }
int zztrans0(int c, int n) { return zzstep(zztab0, zzstm0, c, zzaction0, n); }
int zztrans1(int c, int n) { return zzstep(zztab1, zzstm1, c, zzaction1, n); }
int zztrans2(int c, int n) { return zzstep(zztab2, zzstm2, c, zzaction2, n); }
int zztrans3(int c, int n) { return zzstep(zztab3, zzstm3, c, zzaction3, n); }

int filter(FILE* in)
{
    zzinit(0);
    strbufreset();
    linelen = 0;
    int lineindex = 0;
    bool linestart = true;
    bool commentline = false;
    while ((linelen = readpiece(in)) > 0) {
        if (linestart) {
            if (lineindex == 1)
                outheader();
            commentline = linelen >= 2 && linebuf[0] == '%' && linebuf[1] == '%';
        }
        if (commentline) {
            put(linebuf, linelen);
            if (linestart && !conform(reinterpret_cast<const char*>(linebuf)))
                return 1;
        } else {
            for (zs = 0; zs < linelen; ++zs)
                zztrans(linebuf[zs], 0);
        }
        linestart = linebuf[linelen - 1] == '\n';
        if (linestart)
            ++lineindex;
    }
    zzflush();
    if (std::ferror(in)) {
        std::fputs("Can't read the input\n", stderr);
        return 1;
    }
    return 0;
}

int doraku_main(int argc, char** argv)
{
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
    static char outbuf[1 << 16];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    sub_init(stdout);
    fonts_init();
    int status = filter(in);
    forgetfont();
    if (in != stdin)
        std::fclose(in);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("Can't write the output\n", stderr);
        status = 1;
    }
    return status;
}
