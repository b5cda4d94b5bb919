// Writes the character mappings of the file codes as C++ tables, read off
// glibc's iconv when the suite is built: for each JIS X 0208 code, its
// Unicode code point and its Shift_JIS pair (a code is there only when
// iconv takes it there and back to the very same bytes, so every character
// of these tables round trips); and the code points of the Windows form's
// (CP932) other pairs and of eucJP-ms's other codes, whose bytes a text
// keeps; and the JIS X 0213 cells with no JIS X 0208 form, as 7-bit
// ISO-2022-JP-3 writes them (the escape's final byte and the cell), with
// their code point or two.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using uchar = unsigned char;

constexpr int kCells = 94;                  // cells of a JIS X 0208 row, and rows
constexpr int kJisCodes = kCells * kCells;  // every row and cell
constexpr uint32_t kBmp = 0x10000;          // the tables hold code points below this

bool euc_byte(uchar c) { return c >= 0xA1 && c <= 0xFE; }
bool sjis_lead(uchar c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool sjis_trail(uchar c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
int jis_index(uchar hi, uchar lo) { return (hi - 0xA1) * kCells + (lo - 0xA1); }

// Converts in to out with cd; true when all of in became exactly one
// character of out.
bool convert(iconv_t cd, const uchar* in, size_t n, uchar* out, size_t* outn) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(in));
    char* op = reinterpret_cast<char*>(out);
    size_t il = n, ol = 8;
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return false;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == size_t(-1)) return false;
    *outn = 8 - ol;
    return true;
}

iconv_t open_or_die(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "gen_tables: iconv has no conversion from %s to %s\n", from, to);
        std::exit(1);
    }
    return cd;
}

uint16_t ucs[kJisCodes];              // code point of each code, 0 for none
uint16_t sjis[kJisCodes];             // Shift_JIS pair (lead << 8 | trail) of each code, 0 for none
bool taken[kBmp];                     // the code point belongs to a code already
constexpr int kSjisPairs = 188 * 60;  // more than every lead and trail byte of Shift_JIS
uint32_t cp932_extra[kSjisPairs][2];  // Shift_JIS pair and code point
int cp932_count = 0;
uint32_t euc_ms_extra[2 * kJisCodes][2];  // EUC-JP bytes (two or three) and code point
int euc_ms_count = 0;
constexpr int kX0213Max = 2 * kJisCodes;  // both planes
uint32_t x0213_extra[kX0213Max][3];       // final << 16 | cell, code point, second code point
int x0213_count = 0;

// The code points of a UTF-32LE string of one or two.
bool utf32_points(const uchar* u, size_t un, uint32_t* cp, uint32_t* cp2) {
    if (un != 4 && un != 8) return false;
    *cp = u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24;
    *cp2 = un == 8 ? u[4] | u[5] << 8 | u[6] << 16 | uint32_t(u[7]) << 24 : 0;
    return *cp != 0;
}

// The JIS X 0213 cells: each read off EUC-JISX0213 (plane 2 after 0x8F),
// and kept when ISO-2022-JP-3 writes its code points back as that very
// cell after an escape of its plane rather than as JIS X 0208.
void read_x0213() {
    iconv_t to_ucs = open_or_die("UTF-32LE", "EUC-JISX0213"),
            to_jis = open_or_die("ISO-2022-JP-3", "UTF-32LE");
    for (int plane = 1; plane <= 2; ++plane)
        for (int hi = 0xA1; hi <= 0xFE; ++hi)
            for (int lo = 0xA1; lo <= 0xFE; ++lo) {
                const uchar e[3] = {0x8F, uchar(hi), uchar(lo)};
                const uchar* in = plane == 1 ? e + 1 : e;
                uchar u[16], j[32];
                char* ip = const_cast<char*>(reinterpret_cast<const char*>(in));
                char* op = reinterpret_cast<char*>(u);
                size_t il = plane == 1 ? 2 : 3, ol = sizeof u;
                iconv(to_ucs, nullptr, nullptr, nullptr, nullptr);
                if (iconv(to_ucs, &ip, &il, &op, &ol) == size_t(-1) || il != 0 ||
                    iconv(to_ucs, nullptr, nullptr, &op, &ol) == size_t(-1))
                    continue;
                uint32_t cp = 0, cp2 = 0;
                const size_t un = sizeof u - ol;
                if (!utf32_points(u, un, &cp, &cp2)) continue;
                if (plane == 1 && cp2 == 0 && ucs[jis_index(uchar(hi), uchar(lo))] == cp)
                    continue;  // JIS X 0208's own
                ip = reinterpret_cast<char*>(u);
                il = un;
                op = reinterpret_cast<char*>(j);
                ol = sizeof j;
                iconv(to_jis, nullptr, nullptr, nullptr, nullptr);
                if (iconv(to_jis, &ip, &il, &op, &ol) == size_t(-1) || il != 0 ||
                    iconv(to_jis, nullptr, nullptr, &op, &ol) == size_t(-1))
                    continue;
                // ESC $ ( F, the cell, and ESC ( B.
                const size_t jn = sizeof j - ol;
                if (jn != 9 || j[0] != 0x1B || j[1] != '$' || j[2] != '(' || j[4] != (hi & 0x7F) ||
                    j[5] != (lo & 0x7F))
                    continue;
                if ((plane == 2) != (j[3] == 'P')) continue;
                x0213_extra[x0213_count][0] = uint32_t(j[3]) << 16 | uint32_t(j[4]) << 8 | j[5];
                x0213_extra[x0213_count][1] = cp;
                x0213_extra[x0213_count][2] = cp2;
                ++x0213_count;
            }
    iconv_close(to_ucs);
    iconv_close(to_jis);
}

void print(std::FILE* out, const char* name, const char* what, const uint16_t* v) {
    std::fprintf(out, "// %s\nconstexpr uint16_t %s[%d] = {", what, name, kJisCodes);
    for (int i = 0; i < kJisCodes; ++i)
        std::fprintf(out, "%s0x%04X,", i % 12 == 0 ? "\n    " : " ", v[i]);
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_tables OUTPUT\n");
        return 1;
    }
    iconv_t to_ucs = open_or_die("UTF-32LE", "EUC-JP"),
            from_ucs = open_or_die("EUC-JP", "UTF-32LE");
    for (int hi = 0xA1; hi <= 0xFE; ++hi) {
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            uchar e[2] = {uchar(hi), uchar(lo)}, u[8], back[8];
            size_t un = 0, bn = 0;
            if (!convert(to_ucs, e, 2, u, &un) || un != 4) continue;
            uint32_t cp = u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24;
            if (!convert(from_ucs, u, 4, back, &bn) || bn != 2 || back[0] != hi || back[1] != lo ||
                cp >= kBmp || cp == 0 || taken[cp])
                continue;
            taken[cp] = true;
            ucs[jis_index(e[0], e[1])] = uint16_t(cp);
        }
    }
    iconv_t to_euc = open_or_die("EUC-JP", "SHIFT_JIS"),
            to_sjis = open_or_die("SHIFT_JIS", "EUC-JP");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_lead(uchar(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis_trail(uchar(trail))) continue;
            uchar s[2] = {uchar(lead), uchar(trail)}, e[8], back[8];
            size_t en = 0, bn = 0;
            if (!convert(to_euc, s, 2, e, &en) || en != 2 || !euc_byte(e[0]) || !euc_byte(e[1]) ||
                ucs[jis_index(e[0], e[1])] == 0)
                continue;
            if (!convert(to_sjis, e, 2, back, &bn) || bn != 2 || back[0] != lead ||
                back[1] != trail)
                continue;
            sjis[jis_index(e[0], e[1])] = uint16_t(lead << 8 | trail);
        }
    }
    // The Windows form's characters with no JIS X 0208 form (NEC row 13,
    // the IBM extensions, the user area): their code points.
    iconv_t cp932 = open_or_die("UTF-32LE", "CP932");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis_lead(uchar(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis_trail(uchar(trail))) continue;
            uchar s[2] = {uchar(lead), uchar(trail)}, u[8];
            size_t un = 0;
            if (!convert(cp932, s, 2, u, &un) || un != 4) continue;
            const uint32_t cp = u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24;
            uchar e[8];
            size_t en = 0;
            if (convert(to_euc, s, 2, e, &en) && en == 2 && euc_byte(e[0]) && euc_byte(e[1]) &&
                sjis[jis_index(e[0], e[1])] == uint16_t(lead << 8 | trail))
                continue;  // a JIS X 0208 character
            cp932_extra[cp932_count][0] = uint32_t(lead << 8 | trail);
            cp932_extra[cp932_count][1] = cp;
            ++cp932_count;
        }
    }
    // The eucJP-ms characters with no JIS X 0208 form: NEC row 13 and the
    // user-defined rows as pairs, JIS X 0212 and the IBM extensions as
    // three bytes after 0x8F: their code points.
    iconv_t ms = open_or_die("UTF-32LE", "EUC-JP-MS");
    auto ms_code = [&](const uchar* e, size_t n) {
        uchar u[8];
        size_t un = 0;
        if (!convert(ms, e, n, u, &un) || un != 4) return;
        const uint32_t cp = u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24;
        uint32_t bytes = 0;
        for (size_t k = 0; k < n; ++k) bytes = bytes << 8 | e[k];
        euc_ms_extra[euc_ms_count][0] = bytes;
        euc_ms_extra[euc_ms_count][1] = cp;
        ++euc_ms_count;
    };
    for (int hi = 0xA1; hi <= 0xFE; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            const uchar e[3] = {0x8F, uchar(hi), uchar(lo)};
            if (ucs[jis_index(e[1], e[2])] == 0) ms_code(e + 1, 2);
            ms_code(e, 3);
        }
    for (iconv_t cd : {to_ucs, from_ucs, to_euc, to_sjis, cp932, ms}) iconv_close(cd);
    read_x0213();
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "gen_tables: can't write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "// Made by gen_tables from glibc's iconv when the suite was built.\n");
    print(out, "kJisUcs", "Code point of each JIS X 0208 code, row by row; 0 for none.", ucs);
    print(out, "kJisSjis", "Shift_JIS pair of each JIS X 0208 code; 0 for none.", sjis);
    std::fprintf(out,
                 "// The pairs of the Windows form of Shift_JIS (CP932) with no JIS X 0208\n"
                 "// form, and their code points.\nconstexpr Cp932Extra kCp932Extra[%d] = {",
                 cp932_count);
    for (int i = 0; i < cp932_count; ++i)
        std::fprintf(out, "%s{0x%04X, 0x%04X},", i % 6 == 0 ? "\n    " : " ", cp932_extra[i][0],
                     cp932_extra[i][1]);
    std::fprintf(out, "\n};\n");
    std::fprintf(out,
                 "// The eucJP-ms characters with no JIS X 0208 form (their bytes, two or\n"
                 "// three), and their code points.\nconstexpr EucMsExtra kEucMsExtra[%d] = {",
                 euc_ms_count);
    for (int i = 0; i < euc_ms_count; ++i)
        std::fprintf(out, "%s{0x%06X, 0x%04X},", i % 5 == 0 ? "\n    " : " ", euc_ms_extra[i][0],
                     euc_ms_extra[i][1]);
    std::fprintf(out, "\n};\n");
    std::fprintf(out,
                 "// The JIS X 0213 cells with no JIS X 0208 form, as ISO-2022-JP-3 writes\n"
                 "// them (the final byte of its escape, the cell's two bytes), and their\n"
                 "// code points (the second 0 for one).\nconstexpr X0213Extra kX0213Extra[%d] = {",
                 x0213_count);
    for (int i = 0; i < x0213_count; ++i)
        std::fprintf(out, "%s{0x%06X, 0x%05X, 0x%04X},", i % 4 == 0 ? "\n    " : " ",
                     x0213_extra[i][0], x0213_extra[i][1], x0213_extra[i][2]);
    std::fprintf(out, "\n};\n");
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "gen_tables: can't write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
