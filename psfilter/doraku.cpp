#include "doraku.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "doccode.h"
#include "filecode.h"
#include "fonts.h"
#include "header.h"
#include "layout.h"
#include "outline.h"
#include "progopts.h"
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

// The scanner: the current piece of input (in the input block where it lies
// there whole, else put together in lineroom), the byte being scanned and
// the four automata.  Written by the scan only; zzinit resets it.
struct Scanner {
    const unsigned char* linebuf = nullptr;
    unsigned char lineroom[linesize];
    int linelen = 0;
    int zs = 0;  // index of the byte being scanned; an action moves it back to scan a byte again
    int zzsubstate = 0;
    ZZstm zzstm0, zzstm1, zzstm2, zzstm3;
};
Scanner sc;

// How runs go: set by the program (and the tests) between runs, read by the
// scan.
struct RunSettings {
    bool stepwise = false;    // every byte through zztrans, without the bulk runs
    bool quiet = false;       // warnings were given by an earlier run over the same input
    bool strictcode = false;  // a byte that begins no character fails the run
    bool cached = false;      // the cached prologue: strings keep their EUC bytes
};
RunSettings run;

// The scan's own state beyond the automata: the line being read, the
// nesting of parentheses in the current string, a hexadecimal or ASCII85
// string, and the first failure.
struct ScanState {
    long line = 1;          // line of the input being scanned, from 1
    long strline = 0;       // line where the current string began
    int strdepth = 0;       // unescaped "(" inside the current string not yet closed
    bool hexfirst = false;  // the byte after "<" comes next
    bool a85 = false;       // the "<" began an ASCII85 string "<~ ... ~>"
    unsigned char hexprev = 0;
    bool failed = false;       // a message was written and the run ends with status 1
    bool straywarned = false;  // the warning about bytes that are no character was given
};
ScanState scan;

constexpr char nocode[] =
    "the strings fit no code (EUC-JP, JIS, UTF-8, Shift_JIS); name the code with -e CODE";

// Reports the first failure, at the current line unless the input has ended.
void scanfail(const char* what, bool atend = false) {
    if (!scan.failed) {
        if (atend)
            std::fprintf(stderr, "doraku: %s\n", what);
        else
            std::fprintf(stderr, "doraku: line %ld: %s\n", scan.line, what);
    }
    scan.failed = true;
}

const ZZFUNC zzfuncs[4] = {zztrans0, zztrans1, zztrans2, zztrans3};

// A string is held whole, from its "(" to its ")", so that the glyphs it
// needs are defined before it.  In the cached form, when it holds a
// two-byte code, its one-byte characters become two-byte codes too (0x80
// and the character), as the composite font reads them.
// Written by the string actions; strbufreset empties it.
struct StringBuf {
    std::string cbuf;
    bool cjapanese = false;  // cbuf holds a two-byte code
};
StringBuf str;

void strbufreset() {
    str.cbuf.clear();
    str.cjapanese = false;
}

constexpr unsigned geta = 0xA2AE;  // the EUC code of the substitute for unprintable characters

// A byte from 0x80 on that begins no character of the string: a dot font
// prints the substitute in its place, whose glyph is defined here.
void stray(unsigned char b) {
    if (run.strictcode) {
        scanfail(nocode);
        return;
    }
    if (!run.quiet && !scan.straywarned)
        std::fprintf(stderr,
                     "doraku: line %ld: byte 0x%02X in a string is no character and prints as "
                     "\xe3\x80\x93 in a dot font (and so does any other such byte)\n",
                     scan.line, b);
    scan.straywarned = true;
    regist(geta);
}

// Appends bytes of the document that go into the string as they stand.
void strayappend(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80) stray(p[i]);
    str.cbuf.append(reinterpret_cast<const char*>(p), n);
}

// The body of a string literal with every one-byte character, an escape
// sequence included, preceded by 0x80; pairs of bytes from 0xA1 stay as
// they are and any other byte from 0x80 on, with the byte after it,
// becomes the substitute.  The result has an
// even number of characters.
void widen(const char* p, size_t n, std::string* out) {
    for (size_t i = 0; i < n;) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80) {
            // A byte from 0x80 on and the byte after it are one character, as
            // the default form's prologue reads them: the substitute unless
            // both are from 0xA1 on.
            if (b >= 0xA1 && i + 1 < n && static_cast<unsigned char>(p[i + 1]) >= 0xA1)
                out->append(p + i, 2);
            else
                out->append(kGetaEuc, 2);
            i += i + 1 < n ? 2 : 1;
            continue;
        }
        size_t len = 1;
        if (b == '\\' && i + 1 < n) {
            unsigned char e = static_cast<unsigned char>(p[i + 1]);
            if (e == '\n' || e == '\r') {  // a line continued: no character
                len = e == '\r' && i + 2 < n && p[i + 2] == '\n' ? 3 : 2;
                out->append(p + i, len);
                i += len;
                continue;
            }
            len = 2;
            if (e >= '0' && e <= '7')
                while (len < 4 && i + len < n && p[i + len] >= '0' && p[i + len] <= '7') ++len;
        } else if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
            len = 2;  // one end of line
        }
        out->push_back('\x80');
        out->append(p + i, len);
        i += len;
    }
}

inline void strappend(const void* s, size_t n) { str.cbuf.append(static_cast<const char*>(s), n); }

// Whether p[0 .. n) holds a byte below 0x80.
bool hasonebyte(const char* p, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) != 0xFFFF)
            return true;
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 0x80) return true;
    return false;
}

// PostScript's longest string and longest array, in bytes and elements.
constexpr size_t maxpsstring = 65535;
constexpr size_t maxpsarray = 65535;

// The bytes the body of a string literal stands for, as the printer reads it.
std::string psdecode(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\r') {  // an end of line, CR or CR LF, is one LF
            out += '\n';
            if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
            continue;
        }
        if (c != '\\' || i + 1 == body.size()) {
            out += c;
            continue;
        }
        char e = body[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '\n':
                break;  // a line continued
            case '\r':
                if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0;
                         k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                         ++k)
                        v = v * 8 + (body[++i] - '0');
                    out += static_cast<char>(v & 0xFF);
                } else {
                    out += e;  // the backslash is ignored
                }
        }
    }
    return out;
}

// Writes a string literal (its text from "(" to ")").  One that stands for
// more bytes than a PostScript string holds is written as an array of
// strings, each as long as it may be without cutting a two-byte code; the
// prologue's show and the other string operators take such an array as the
// string it stands for.
void writestring(const std::string& lit) {
    if (lit.size() - 2 <= maxpsstring) {
        outbytes(lit.data(), lit.size());
        return;
    }
    const std::string bytes = psdecode(std::string_view(lit).substr(1, lit.size() - 2));
    if (bytes.size() <= maxpsstring) {
        outbytes(lit.data(), lit.size());
        return;
    }
    if (bytes.size() / (maxpsstring - 1) + 1 > maxpsarray) {
        char what[128];
        std::snprintf(what, sizeof what,
                      "the string that begins on line %ld holds %zu bytes, more than a printer "
                      "can take",
                      scan.strline, bytes.size());
        scanfail(what, true);
        return;
    }
    std::string out = "[(";
    size_t piece = 0;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const size_t unit = b >= 0x80 && i + 1 < bytes.size() ? 2 : 1;
        if (piece + unit > maxpsstring) {
            out += ")\n(";
            piece = 0;
        }
        for (size_t k = i; k < i + unit; ++k) {
            const char c = bytes[k];
            if (c == '(' || c == ')' || c == '\\')
                out += '\\', out += c;
            else if (c == '\r')
                out += "\\r";
            else
                out += c;
        }
        piece += unit;
        i += unit;
    }
    out += ")]";
    outbytes(out.data(), out.size());
}

void strwrite() {
    if (run.cached && str.cjapanese && str.cbuf.size() >= 2 &&
        hasonebyte(str.cbuf.data() + 1, str.cbuf.size() - 2)) {
        std::string wide = "(";
        widen(str.cbuf.data() + 1, str.cbuf.size() - 2, &wide);
        wide += ')';
        writestring(wide);
    } else {
        writestring(str.cbuf);
    }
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

// Appends an EUC code and registers it: two octal escapes in the default
// form, the two bytes themselves in the cached one.
void appendcode(unsigned code) {
    regist(code);
    if (run.cached) {
        char raw[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        strappend(raw, 2);
        str.cjapanese = true;
        return;
    }
    char esc[8];
    std::memcpy(esc, octalesc[(code >> 8) & 0xFF].data(), 4);
    std::memcpy(esc + 4, octalesc[code & 0xFF].data(), 4);
    strappend(esc, sizeof esc);
}

void zzaction0(int zzact, int) {
    const ZZstm& m = sc.zzstm0;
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
            --sc.zs;
            break;
        case 6:
            strbufreset();
            strappend("(", 1);
            scan.strline = scan.line;
            scan.strdepth = 0;
            sc.zzsubstate = 3;
            break;
        case 7:
            outtext("<");
            scan.hexfirst = true;
            scan.a85 = false;
            scan.hexprev = 0;
            sc.zzsubstate = 1;
            break;
        default:
            assert(!"automaton 0 has actions 0 to 7");
    }
}

void zzaction3(int zzact, int) {
    const ZZstm& m = sc.zzstm3;
    switch (zzact) {
        case 0:  // ESC not followed by "$": an ordinary byte, and the byte after it is scanned
                 // again
            strappend(m.zzseq, 1);
            --sc.zs;
            break;
        case 1:
            strappend(m.zzseq, m.zznth);
            strwrite();
            sc.zzsubstate = 0;
            break;
        case 2:
        case 3:
        case 7:
            strayappend(m.zzseq, m.zznth);
            break;
        case 4:
            sc.zzsubstate = 2;
            break;
        case 5:
            appendcode((m.zzseq[0] << 8) | m.zzseq[1]);
            break;
        case 6: {
            unsigned b = m.zzseq[1];
            if (b >= 0xA0 && b <= 0xDF) {
                appendcode(jiscode[b - 0xA0]);
            } else {  // not half-width katakana: 0x8E is an ordinary byte
                strayappend(m.zzseq, 1);
                --sc.zs;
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
        assert(&m == &sc.zzstm0 && s != 0);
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
// or comment.  A string or a hexadecimal string still open cannot be printed:
// that is a failure.
void zzflush() {
    switch (sc.zzsubstate) {
        case 0:
            outbytes(sc.zzstm0.zzseq, sc.zzstm0.zznth);
            break;
        case 1:
            scanfail("a hexadecimal string is not closed at the end of the input", true);
            break;
        default: {
            char what[96];
            std::snprintf(
                what, sizeof what,
                "the string that begins on line %ld is not closed at the end of the input",
                scan.strline);
            scanfail(what, true);
            break;
        }
    }
    strbufreset();
    zzinit(0);
}

// The input is read in blocks; readpiece cuts lines from them.
constexpr size_t inblocksize = 1 << 16;
struct InputBlocks {
    unsigned char inblock[inblocksize];
    size_t inpos = 0, inend = 0;
};
InputBlocks blk;

// Reads up to linesize - 1 bytes, through the next newline; the count.
int readpiece(FILE* in) {
    if (blk.inpos == blk.inend) {
        blk.inpos = 0;
        blk.inend = std::fread(blk.inblock, 1, sizeof blk.inblock, in);
        if (blk.inend == 0) return 0;
    }
    size_t avail = std::min(blk.inend - blk.inpos, static_cast<size_t>(linesize - 1));
    if (const void* nl = std::memchr(blk.inblock + blk.inpos, '\n', avail);
        nl || avail == linesize - 1) {
        size_t take = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) -
                                               (blk.inblock + blk.inpos)) +
                               1
                         : avail;
        sc.linebuf = blk.inblock + blk.inpos;
        blk.inpos += take;
        return static_cast<int>(take);
    }
    // The piece goes on in the next block.
    size_t n = 0;
    while (n < linesize - 1) {
        if (blk.inpos == blk.inend) {
            blk.inpos = 0;
            blk.inend = std::fread(blk.inblock, 1, sizeof blk.inblock, in);
            if (blk.inend == 0) break;
        }
        avail = std::min(blk.inend - blk.inpos, static_cast<size_t>(linesize - 1) - n);
        const void* nl = std::memchr(blk.inblock + blk.inpos, '\n', avail);
        size_t take = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) -
                                               (blk.inblock + blk.inpos)) +
                               1
                         : avail;
        std::memcpy(sc.lineroom + n, blk.inblock + blk.inpos, take);
        n += take;
        blk.inpos += take;
        if (nl) break;
    }
    sc.linebuf = sc.lineroom;
    return static_cast<int>(n);
}

}  // namespace

void zzinit(int) {
    for (ZZstm* m : {&sc.zzstm0, &sc.zzstm1, &sc.zzstm2, &sc.zzstm3}) {
        m->zzstate = 0;
        m->zznth = 0;
    }
    sc.zzsubstate = 0;
}

int zztrans(int c, int n) { return zzfuncs[sc.zzsubstate](c, n); }
// Program text: the automaton, except that ">" (of ">>") is written as it
// stands and a ")" that closes no string, where the printer would stop, fails
// the
int zztrans0(int c, int n) {
    if (sc.zzstm0.zzstate == 0 && (c == ')' || c == '>')) {
        if (c == ')') {
            scanfail("a \")\" closes no string");
        } else {
            unsigned char b = static_cast<unsigned char>(c);
            outbytes(&b, 1);
        }
        return 1;
    }
    return zzstep<zzaction0>(zztab0, sc.zzstm0, c, n);
}

// A hexadecimal string is written as it stands up to its ">"; "<<" opens a
// dictionary and "<~" an ASCII85 string, which ends at "~>".
int zztrans1(int c, int) {
    unsigned char b = static_cast<unsigned char>(c);
    outbytes(&b, 1);
    if (scan.hexfirst) {
        scan.hexfirst = false;
        if (b == '<') {
            sc.zzsubstate = 0;
            return 1;
        }
        scan.a85 = b == '~';
        scan.hexprev = 0;
        if (scan.a85) return 0;
    }
    if (b == '>' && (!scan.a85 || scan.hexprev == '~')) {
        sc.zzsubstate = 0;
        return 1;
    }
    scan.hexprev = b;
    return 0;
}

// JIS text: pairs of 7-bit bytes up to ESC ( x.  An ESC that begins neither
// ESC ( x nor ESC $ x goes into the string with the byte after it, and JIS
// text goes on; an ESC in the middle of a pair drops the odd byte before it.
int zztrans2(int c, int) {
    ZZstm& m = sc.zzstm2;
    unsigned char b = static_cast<unsigned char>(c);
    switch (m.zzstate) {
        case 0:
            m.zzseq[0] = b;
            m.zznth = 1;
            m.zzstate = b == 0x1B ? 3 : 1;
            return 0;
        case 1:
            if (b == 0x1B) {
                m.zzseq[0] = b;
                m.zzstate = 3;
                return 0;
            }
            appendcode(((m.zzseq[0] | 0x80u) << 8) | (b | 0x80u));
            break;
        case 3:
            if (b == '(' || b == '$') {
                m.zzseq[m.zznth++] = b;
                m.zzstate = b == '(' ? 2 : 4;
                return 0;
            }
            m.zzseq[m.zznth++] = b;
            strayappend(m.zzseq, m.zznth);
            break;
        case 2:
            sc.zzsubstate = 3;
            break;
        default:  // ESC $ x again: JIS text goes on
            break;
    }
    m.zzstate = 0;
    m.zznth = 0;
    return 1;
}

// String text: the automaton, with the nesting of parentheses, a lead byte
// that pairs only with a second byte of the EUC range, and UTF-8.
int zztrans3(int c, int n) {
    if (sc.zzstm3.zzstate == 0) {
        if (c == '(') {
            ++scan.strdepth;
            strappend("(", 1);
            return 0;
        }
        if (c == ')' && scan.strdepth > 0) {
            --scan.strdepth;
            strappend(")", 1);
            return 0;
        }
    } else if (sc.zzstm3.zzstate == 3 && c < 0xA1) {
        // A lead byte before a byte that cannot follow it is an ordinary byte.
        strayappend(sc.zzstm3.zzseq, 1);
        sc.zzstm3.zzstate = 0;
        sc.zzstm3.zznth = 0;
        return zztrans3(c, n);
    }
    return zzstep<zzaction3>(zztab3, sc.zzstm3, c, n);
}

namespace {

// Bytes of program text that automaton 0 writes as they stand, from its start
// state or within a word: word bytes, blanks, newlines, "[" and "]".
constexpr bool plain0(unsigned char k) { return k == 0 || k == 1 || k == 2 || k == 7 || k == 8; }

// Bytes of a string that automaton 3 appends as they stand from its start
// state.
constexpr bool plain3(unsigned char k) { return k == 0 || k == 2 || k == 4; }

// Bytes of a string that go in as they stand: plain3, but not "(", which
// nests; in UTF-8 strings no byte above 0x7F.
constexpr std::array<bool, 256> plainstr = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = plain3(ctype3[c]) && c != '(' && c < 0x80;
    return t;
}();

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
    for (; i + 16 <= sc.linelen; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sc.linebuf + i));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, open)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, less)),
                         _mm_cmpeq_epi8(v, greater)));
        if (int bits = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(static_cast<unsigned>(bits));
    }
#endif
    while (i < sc.linelen && plaintext[sc.linebuf[i]]) ++i;
    return i;
}

// appendcode of each EUC pair of the run that begins at linebuf[i], up to
// the end of the piece; returns the end of the run: the pairs are appended
// and then their codes registered at once.  The escapes of as many
// pairs as fit in strbuf are appended and then their codes registered all at
// once: nothing is written in between, so the output is the same.  A pair
// that does not fit goes through appendcode, which writes the string so far.
int eucrun(int i) {
    const int start = i;
    for (; i + 1 < sc.linelen && ctype3[sc.linebuf[i]] == 7 && sc.linebuf[i + 1] >= 0xA1; i += 2) {
    }
    if (i == start) return start;  // not a pair: the automaton takes the lead byte
    const size_t pairs = static_cast<size_t>(i - start) / 2;
    if (run.cached) {
        str.cbuf.append(reinterpret_cast<const char*>(sc.linebuf + start),
                        static_cast<size_t>(i - start));
        str.cjapanese = true;
    } else {
        size_t at = str.cbuf.size();
        str.cbuf.resize(at + 8 * pairs);
        char* out = str.cbuf.data() + at;
        for (int k = start; k < i; k += 2, out += 8) {
            std::memcpy(out, octalesc[sc.linebuf[k]].data(), 4);
            std::memcpy(out + 4, octalesc[sc.linebuf[k + 1]].data(), 4);
        }
    }
    registpairs(sc.linebuf + start, pairs);
    return i;
}

// Scans linebuf[zs ..] up to the end of the piece.  Runs of bytes that only
// extend the current token are taken at once: their effect is the same as
// stepping the automaton byte by byte, because a word, a comment or a
// hexadecimal string is written exactly as it stands and plain bytes of a
// string are appended as they stand.
void scanpiece() {
    if (run.stepwise) {
        for (sc.zs = 0; sc.zs < sc.linelen; ++sc.zs) zztrans(sc.linebuf[sc.zs], 0);
        return;
    }
    for (sc.zs = 0; sc.zs < sc.linelen; ++sc.zs) {
        int c = sc.linebuf[sc.zs];
        switch (sc.zzsubstate) {
            case 0: {
                int s = sc.zzstm0.zzstate;
                unsigned char k = ctype0[c];
                if ((s == 0 || s == 1) && plain0(k)) {
                    int end = textrun(sc.zs + 1);
                    if (sc.zzstm0.zznth) outbytes(sc.zzstm0.zzseq, sc.zzstm0.zznth);
                    outbytes(sc.linebuf + sc.zs, end - sc.zs);
                    sc.zzstm0.zznth = 0;
                    sc.zzstm0.zzstate =
                        ctype0[sc.linebuf[end - 1]] == 0 ? 1 : 0;  // a word may go on
                    sc.zs = end - 1;
                } else if (s == 2 && k != 2) {  // a comment runs to its newline
                    int end = sc.zs + 1;
                    while (end < sc.linelen && sc.linebuf[end] != '\n') ++end;
                    outbytes(sc.zzstm0.zzseq, sc.zzstm0.zznth);
                    outbytes(sc.linebuf + sc.zs, end - sc.zs);
                    sc.zzstm0.zznth = 0;
                    sc.zs = end - 1;
                } else {
                    zztrans0(c, 0);
                }
                break;
            }
            case 1:
                if (!scan.hexfirst && !scan.a85 && c != '>') {
                    // hexadecimal string bytes are written one for one
                    int end = sc.zs + 1;
                    while (end < sc.linelen && sc.linebuf[end] != '>') ++end;
                    outbytes(sc.linebuf + sc.zs, end - sc.zs);
                    sc.zs = end - 1;
                } else {
                    zztrans1(c, 0);
                }
                break;
            case 2:
                zztrans2(c, 0);
                break;
            default: {
                if (sc.zzstm3.zzstate != 0) {
                    zztrans3(c, 0);
                    break;
                }
                // From the start state of a string: EUC pairs within the piece
                // (the two steps of states 0 and 3) and plain bytes, up to the
                // first byte that needs the automaton.
                int i = sc.zs;
                while (i < sc.linelen) {
                    unsigned char k = ctype3[sc.linebuf[i]];
                    if (k == 7 && i + 1 < sc.linelen) {
                        int end = eucrun(i);
                        if (end == i) break;
                        i = end;
                    } else if (plainstr[sc.linebuf[i]]) {
                        int end = i + 1;
                        while (end < sc.linelen && plainstr[sc.linebuf[end]]) ++end;
                        strappend(sc.linebuf + i, end - i);
                        i = end;
                    } else {
                        break;
                    }
                }
                if (i == sc.zs) {
                    zztrans3(c, 0);
                } else {
                    sc.zs = i - 1;
                }
                break;
            }
        }
    }
}

}  // namespace

void setstepwise(bool on) { run.stepwise = on; }
void setstrictcode(bool on) { run.strictcode = on; }

namespace {

// Whether a whole comment line belongs to the header comments: a "%%" line
// up to the first that begins the prologue, the setup, a page or the
// trailer.  "%%EndComments" is the header's last line.
bool headercomment(const std::string& line) {
    static const char* const after[] = {"%%Begin", "%%Page:",           "%%Trailer",
                                        "%%EOF",   "%%IncludeResource", "%%IncludeFeature"};
    for (const char* word : after)
        if (line.compare(0, std::strlen(word), word) == 0) return false;
    return true;
}

}  // namespace

int filter(FILE* in) {
    zzinit(0);
    strbufreset();
    scan = ScanState{};
    run.cached = fonts_cached();
    sc.linelen = 0;
    blk.inpos = blk.inend = 0;
    long lineindex = 0;
    bool linestart = true;
    bool commentline = false;
    // The first line and the header comments after it are copied first; the
    // prologue follows them, and then what the header's "DocumentFonts:"
    // made (the dot fonts' definitions), which needs the prologue.
    bool inheader = true;
    std::string pending;
    std::string comment;  // the "%%" line being read, whole, whatever its length
    auto endheader = [&] {
        inheader = false;
        outheader();
        outbytes(pending.data(), pending.size());
        pending.clear();
    };
    // A whole comment line: copied, then given to conform.
    auto commentdone = [&]() -> bool {
        const bool header = inheader && (lineindex == 0 || headercomment(comment));
        if (inheader && !header) endheader();
        // The cached form defines the glyphs of the job before its first page.
        if (run.cached && comment.compare(0, 7, "%%Page:") == 0) outmark();
        outbytes(comment.data(), comment.size());
        bool ok;
        if (header) {
            outcapture();
            ok = conform(comment.c_str());
            size_t len;
            const char* made = outcaptured(&len);
            pending.append(made, len);
            if (comment.compare(0, 13, "%%EndComments") == 0 && lineindex > 0) endheader();
        } else {
            ok = conform(comment.c_str());
        }
        comment.clear();
        return ok;
    };
    while ((sc.linelen = readpiece(in)) > 0) {
        if (linestart)
            commentline = sc.linelen >= 2 && sc.linebuf[0] == '%' && sc.linebuf[1] == '%';
        if (commentline) {
            comment.append(reinterpret_cast<const char*>(sc.linebuf), sc.linelen);
            if (sc.linebuf[sc.linelen - 1] == '\n' && !commentdone()) {
                outdiscard();
                return 1;
            }
        } else {
            if (linestart && inheader && lineindex > 0) endheader();
            scanpiece();
        }
        linestart = sc.linebuf[sc.linelen - 1] == '\n';
        if (linestart) {
            ++lineindex;
            ++scan.line;
        }
        if (scan.failed) break;
    }
    if (!comment.empty() && !scan.failed && !commentdone()) {  // a last line without a newline
        outdiscard();
        return 1;
    }
    if (inheader) {
        // The document is all header: the prologue still goes after its
        // first line, unless that is all there is.
        if (lineindex > 1 || (lineindex == 1 && !linestart))
            endheader();
        else
            outbytes(pending.data(), pending.size());
    }
    if (!scan.failed) zzflush();
    if (std::ferror(in)) {
        std::fputs("Can't read the input\n", stderr);
        scan.failed = true;
    }
    if (scan.failed) {
        outdiscard();
        zzinit(0);
        strbufreset();
        return 1;
    }
    return outflush() ? 0 : 1;
}

namespace {

// Opens the input without waiting on it, then looks at what it is: a named
// pipe is opened again to wait for its writer, as the user asked.
FILE* openinput(const char* name) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    if (S_ISFIFO(st.st_mode)) {
        // A named pipe is read once its writer came: the kernel reports
        // nothing on a pipe no writer has opened yet, and its data (or its
        // end) once one has, even when the writer is already gone.  Opening
        // the pipe again instead would wait for a second writer.
        struct pollfd p = {fd, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* fp = fdopen(fd, "r");
    if (!fp) close(fd);
    return fp;
}

}  // namespace

namespace {

constexpr char usage[] =
    "doraku [-c] [-u] [-e CODE] [-o [FONT]] [-t [-p PAPER] [-H] [-T TITLE]] [filename]\n";

// Whether the word after -o names its font: gothic, mincho or a font file.
bool isfontname(const char* w) {
    const std::string s = w;
    auto ends = [&](const char* x) {
        const size_t n = std::strlen(x);
        return s.size() > n && strcasecmp(s.c_str() + s.size() - n, x) == 0;
    };
    return s == "gothic" || s == "mincho" || ends(".ttf") || ends(".otf") || ends(".ttc");
}

// Reads all of in; false on a read error.
bool readall(FILE* in, std::string* text) {
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text->append(buf, n);
    return !std::ferror(in);
}

// A stream over text in memory.
FILE* memsource(std::string_view text) {
    return text.empty() ? std::fopen("/dev/null", "r")
                        : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

// Filters a document in EUC-JP, opened afresh by source for each run, in the
// form fonts_setcached chose; the exit status.
template <typename Source>
int filterfrom(Source source, size_t size) {
    int status;
    if (fonts_cached()) {
        // The output is not much larger than the input: it is held until the
        // run has succeeded.
        outreserve(size + size / 4 + (1 << 20));
        FILE* f = source();
        fonts_init();
        status = filter(f);
        forgetfont();
        std::fclose(f);
        return status;
    }
    // The output is many times the input: a first run without output makes
    // every check, and the second writes as it goes.
    setoutmode(OutMode::sink);
    FILE* f = source();
    fonts_init();
    status = filter(f);
    forgetfont();
    std::fclose(f);
    if (status == 0) {
        setoutmode(OutMode::direct);
        run.quiet = true;  // the first run has given the warnings
        f = source();
        fonts_init();
        status = filter(f);
        forgetfont();
        std::fclose(f);
        run.quiet = false;
    }
    setoutmode(OutMode::hold);
    return status;
}

// The input: a regular file mapped, anything else read whole.
struct Input {
    std::string held;
    const char* map = nullptr;
    size_t size = 0;
    std::string_view text() const { return map ? std::string_view(map, size) : held; }
    ~Input() {
        if (map) munmap(const_cast<char*>(map), size);
    }
};

}  // namespace

constexpr char help[] =
    "Makes PostScript with Japanese strings printable on any PostScript printer.\n"
    "  -c          the cached form: each glyph defined once (use it for a printer)\n"
    "  -e CODE     the document's code: euc, jis, utf8 or sjis (default: found)\n"
    "  -u          the same as -e utf8\n"
    "  -o [FONT]   kanji and kana from outlines: gothic (default), mincho or a font file\n"
    "  -t          lay out a plain text file in pages (written in the cached form)\n"
    "  -p PAPER    with -t: a4, a3, a5, b4, b5, letter or legal (default: LC_PAPER)\n"
    "  -H          with -t: no header line\n"
    "  -T TITLE    with -t: the name in the header\n"
    "Examples:\n"
    "  doraku -c letter.ps | lpr\n"
    "  doraku -t notes.txt | lpr\n"
    "  doraku -c letter.ps > print.ps\n";

int doraku_main(int argc, char** argv) {
    bool cachedform = false, textform = false, forced = false, partial = false;
    FileCode code = FileCode::Euc;
    LayoutOptions layout;
    std::string title;
    bool titled = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1]; ++arg) {
        if (std::strcmp(argv[arg], "--") == 0) {
            ++arg;
            break;
        }
        // --help and --version among the options (after "--" they name files).
        if (std::strcmp(argv[arg], "--help") == 0 || std::strcmp(argv[arg], "--version") == 0) {
            char* word[] = {argv[0], argv[arg], nullptr};
            if (answer_standard_options(2, word, "doraku", (std::string(usage) + help).c_str()))
                return 0;
        }
        for (const char* o = argv[arg] + 1; *o; ++o) {
            // An option's value is the rest of the word or the next word.
            auto value = [&]() -> const char* {
                const char* v = o[1] ? o + 1 : arg + 1 < argc ? argv[++arg] : nullptr;
                o += std::strlen(o) - 1;
                return v;
            };
            if (*o == 'c') {
                cachedform = true;
            } else if (*o == 'u') {
                code = FileCode::Utf8;
                forced = true;
            } else if (*o == 'e') {
                const char* v = value();
                if (!v || !filecode_parse(v, &code)) {
                    std::fprintf(stderr, "doraku: -e takes one of euc, jis, utf8, sjis\n");
                    std::fputs(usage, stderr);
                    return 1;
                }
                forced = true;
            } else if (*o == 't') {
                textform = true;
            } else if (*o == 'T') {
                const char* v = value();
                if (!v) {
                    std::fputs(usage, stderr);
                    return 1;
                }
                title = v;
                titled = true;
            } else if (*o == 'o') {
                // The font is the rest of the word, or the next word when it
                // names one: gothic, mincho or a font file.
                std::string name;
                if (o[1]) {
                    name = o + 1;
                    o += std::strlen(o) - 1;
                } else if (arg + 1 < argc && isfontname(argv[arg + 1])) {
                    name = argv[++arg];
                }
                if (!outline_open(name)) return 1;
                cachedform = true;  // outlines are defined once for the job
            } else if (*o == 'H') {
                layout.header = false;
            } else if (*o == 'p') {
                const char* v = value();
                if (!v || !paper_parse(v, &layout.paper)) {
                    std::fprintf(stderr, "doraku: -p takes a paper size: %s\n", paper_names());
                    std::fputs(usage, stderr);
                    return 1;
                }
                layout.paperset = true;
            } else {
                const char wrong[] = {'-', *o, '\0'};
                report_unknown_option(stderr, "doraku", argv[arg][1] == '-' ? argv[arg] : wrong);
                std::fputs(usage, stderr);
                return 1;
            }
        }
    }
    if (argc - arg > 1) {
        std::fputs(usage, stderr);
        return 1;
    }
    FILE* in = stdin;
    if (arg < argc && !(in = openinput(argv[arg]))) {
        const int err = errno;
        std::fprintf(stderr, "Can't open %s: %s\n", argv[arg], std::strerror(err));
        return 1;
    }
    Input input;
    struct stat st;
    const bool regular = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        char date[64];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&st.st_mtime));
        layout.date = date;
        if (st.st_size > 0) {
            void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                           fileno(in), 0);
            if (m != MAP_FAILED) {
                input.map = static_cast<const char*>(m);
                input.size = static_cast<size_t>(st.st_size);
            }
        }
    }
    if (!input.map && !readall(in, &input.held)) {
        const int err = errno;
        if (in != stdin) std::fclose(in);
        if (arg < argc)
            std::fprintf(stderr, "Can't read %s: %s\n", argv[arg], std::strerror(err));
        else
            std::fprintf(stderr, "Can't read the standard input: %s\n", std::strerror(err));
        return 1;
    }
    const std::string_view raw = input.text();
    // The code: named, else found from the document's strings (from the
    // whole text with -t).
    if (!forced) {
        if (textform) {
            code = detect_code(raw);
        } else {
            DocCode found = detectdoc(raw);
            if (!found.fits) {
                std::fprintf(stderr, "doraku: line %ld: %s\n", found.line, nocode);
                if (in != stdin) std::fclose(in);
                return 1;
            }
            code = found.code;
            // Found from the first strings, the code holds for the rest.
            partial = !found.whole;
        }
    }
    std::string warnings;
    std::string converted;
    bool inmemory = !regular || textform || code == FileCode::Utf8 || code == FileCode::Sjis;
    if (textform) {
        std::string euc = texttoeuc(raw, code, &warnings);
        layout.name = titled ? title : arg < argc ? argv[arg] : "";
        converted = layout_text(euc, layout);
        cachedform = true;  // the layout's glyphs are defined once for the job
    } else if (code == FileCode::Utf8 || code == FileCode::Sjis) {
        long badline = 0;
        converted = doctoeuc(raw, code, &warnings, &badline);
        if (partial && badline) {
            std::fprintf(stderr, "doraku: line %ld: %s\n", badline, nocode);
            if (in != stdin) std::fclose(in);
            return 1;
        }
    } else if (!regular) {
        converted = std::move(input.held);
    }
    std::fputs(warnings.c_str(), stderr);
    sub_init(stdout);
    fonts_setcached(cachedform);
    setstrictcode(partial);
    int status;
    if (inmemory) {
        status = filterfrom([&] { return memsource(converted); }, converted.size());
    } else {
        // A file in EUC-JP or JIS is read as it stands, again for each
        const int fd = fileno(in);
        status = filterfrom(
            [&] {
                lseek(fd, 0, SEEK_SET);
                return fdopen(dup(fd), "r");
            },
            raw.size());
    }
    setstrictcode(false);
    if (in != stdin) std::fclose(in);
    if (!outflush() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("Can't write the output\n", stderr);
        status = 1;
    }
    return status;
}
