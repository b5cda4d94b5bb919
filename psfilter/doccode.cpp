#include "doccode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The bytes that end a run of program text, and those that end a run of a
// string's body, for the scan below.
constexpr std::array<bool, 256> textstop = [] {
    std::array<bool, 256> t{};
    t['%'] = t['('] = t['<'] = true;
    return t;
}();
constexpr std::array<bool, 256> strstop = [] {
    std::array<bool, 256> t{};
    t['\\'] = t['('] = t[')'] = t[0x1B] = true;
    return t;
}();

// Feeds the body of every string literal of doc that holds a byte from 0x80
// on or an ESC to d, each followed by a blank, so that no character runs
// from one string into the next (a string of other bytes fits every code).
// Calls ruledout with the line where a string began when, after it, the
// strings fit no code.
// Returns false when it stopped after detectbytes.
template <typename F>
bool feedstrings(std::string_view doc, CodeDetector& d, F ruledout) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(doc.data());
    const size_t n = doc.size();
    bool fitted = true;
    for (size_t i = 0; i < n; ++i) {
        if (d.fed >= detectbytes) return false;
        while (i < n && !textstop[p[i]]) ++i;
        if (i == n) break;
        const unsigned char c = p[i];
        if (c == '%') {  // a comment, to its line's end
            const void* nl = std::memchr(p + i, '\n', n - i);
            i = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - p) : n;
        } else if (c == '<') {
            if (i + 1 < n && p[i + 1] == '<') {
                ++i;
                continue;
            }
            const bool a85 = i + 1 < n && p[i + 1] == '~';
            for (++i; i < n; ++i)
                if (p[i] == '>' && (!a85 || p[i - 1] == '~')) break;
        } else {  // a string
            const size_t start = i + 1;
            int depth = 1;
            unsigned char seen = 0;
            for (++i; i < n; ++i) {
                const size_t from = i;
                while (i < n && !strstop[p[i]]) ++i;
                for (size_t k = from; k < i; ++k) seen |= p[k];
                if (i == n) break;
                if (p[i] == 0x1B) {
                    // ESC ( x ends 7-bit JIS text, ESC $ x begins it: pairs of
                    // bytes, parentheses and backslashes among them, up to the
                    // next ESC, as the scanner reads them.
                    seen |= 0x80;
                    const bool jis = i + 1 < n && p[i + 1] == '$';
                    i = std::min(n - 1, i + 2);
                    if (jis) {
                        size_t j = i + 1;
                        while (j < n && p[j] != 0x1B) j += j + 1 < n && p[j + 1] != 0x1B ? 2 : 1;
                        i = j - 1;
                    }
                } else if (p[i] == '\\') {
                    ++i;
                    if (i < n) seen |= p[i];
                } else if (p[i] == '(') {
                    ++depth;
                } else if (--depth == 0) {
                    break;
                }
            }
            if (!(seen & 0x80)) continue;
            detect_feed(d, doc.substr(start, std::min(i, n) - start));
            detect_feed(d, " ");
            if (fitted && d.high && !d.utf8_ok && !d.euc_ok && !d.sjis_ok) {
                fitted = false;
                const long line =
                    1 + static_cast<long>(std::count(doc.begin(), doc.begin() + start, '\n'));
                ruledout(line);
            }
        }
    }
    return true;
}

// The code point of the first UTF-8 character of s, or -1.
long firstpoint(const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    if (s.empty()) return -1;
    if (p[0] < 0x80) return p[0];
    int need = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    if (s.size() < static_cast<size_t>(need) + 1) return -1;
    long u = p[0] & (0x3F >> need);
    for (int k = 1; k <= need; ++k) u = u << 6 | (p[k] & 0x3F);
    return u;
}

constexpr char geta[] = "\xe3\x80\x93";  // 〓 in UTF-8, for messages

ExtraChars extras_rec;  // written by the conversions alone

}  // namespace

const ExtraChars& doc_extras() { return extras_rec; }
void doc_extras_reset() { extras_rec.clear(); }

DocCode detectdoc(std::string_view doc) {
    CodeDetector d;
    DocCode r;
    r.whole = feedstrings(doc, d, [&](long line) {
        r.fits = false;
        r.line = line;
    });
    r.code = detect_result(d);
    return r;
}

std::string doctoeuc(std::string_view doc, FileCode code, std::string* warnings, long* badline) {
    if (badline) *badline = 0;
    if (code == FileCode::Euc || code == FileCode::Jis) return std::string(doc);
    std::string out;
    out.reserve(doc.size() + doc.size() / 8);
    Decoder dec;
    decoder_start(dec, code);
    dec.extras = &extras_rec;
    // Half-width katakana go to EUC-JP's 0x8E form, which the scanner
    // prints as the full-width kana; everything else through the decoder.
    size_t from = 0;
    auto kana = [&](size_t at, size_t len, unsigned char b) {
        decode_block(dec, doc.substr(from, at - from), out);
        out += '\x8e';
        out += static_cast<char>(b);
        from = at + len;
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(doc.data());
    const size_t n = doc.size();
    for (size_t i = 0; i < n;) {
        if (code == FileCode::Utf8) {
            if (p[i] == 0xEF && i + 2 < n &&
                ((p[i + 1] == 0xBD && p[i + 2] >= 0xA1) ||
                 (p[i + 1] == 0xBE && p[i + 2] <= 0x9F))) {
                const unsigned u = 0xFF00u | (p[i + 1] & 3u) << 6 | (p[i + 2] & 0x3Fu);
                kana(i, 3, static_cast<unsigned char>(0xA1 + (u - 0xFF61)));
                i += 3;
            } else {
                ++i;
            }
        } else {  // Shift_JIS: a lead byte takes the next byte with it
            const unsigned char b = p[i];
            if (b >= 0xA1 && b <= 0xDF) {
                kana(i, 1, b);
                ++i;
            } else {
                i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < n ? 2 : 1;
            }
        }
    }
    decode_block(dec, doc.substr(from), out);
    decode_finish(dec, out);
    const DecodeReport& rep = dec.report;
    char msg[256];
    if (rep.unholdable.count) {
        const long u = firstpoint(rep.unholdable.what);
        std::snprintf(msg, sizeof msg,
                      "doraku: line %llu: U+%04lX is printed as %s: the document holds more "
                      "than %d characters with no JIS X 0208 form\n",
                      static_cast<unsigned long long>(rep.unholdable.line), u < 0 ? 0 : u, geta,
                      ExtraChars::kSlots);
        *warnings += msg;
    }
    if (rep.invalid.count && badline) *badline = static_cast<long>(rep.invalid.line);
    if (rep.invalid.count) {
        std::snprintf(
            msg, sizeof msg, "doraku: line %llu: bytes that are not %s (%s) are printed as %s\n",
            static_cast<unsigned long long>(rep.invalid.line),
            code == FileCode::Utf8 ? "UTF-8" : "Shift_JIS", rep.invalid.what.c_str(), geta);
        *warnings += msg;
    }
    return out;
}

std::string texttoeuc(std::string_view text, FileCode code, std::string* warnings) {
    if (code != FileCode::Jis) return doctoeuc(text, code, warnings);
    std::string out;
    Decoder dec;
    decoder_start(dec, code);
    dec.extras = &extras_rec;
    decode_block(dec, text, out);
    decode_finish(dec, out);
    return out;
}
