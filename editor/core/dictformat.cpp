// Dictionary line reader and the index-byte rules.
#include "dictformat.h"

#include <cstring>

namespace {

// Reads dictionary lines into a fixed buffer and picks the byte that files a key in the index. The
// reader leaves raw bytes, line ending included; the line helpers then work on those bytes and
// their length. index_byte and in_section take the same rule, so a lookup must pass one rule to
// both.
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kLF = '\n';
constexpr unsigned char kCR = '\r';

unsigned char byte_at(const char* s, int i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

int read_dict_line(FILE* fp, DictLine* line) {
    int n = 0;
    int c = 0;
    while (n < kDictLineMax && (c = getc_unlocked(fp)) != EOF) {
        line->text[n++] = static_cast<char>(c);
        if (c == kLF) break;
    }
    line->text[n] = '\0';
    line->len = n;
    if (n == 0) return 0;
    // A line of exactly 511 bytes ending in LF is complete; skipping then would swallow the next
    // line.
    if (n == kDictLineMax && byte_at(line->text, n - 1) != kLF) {
        // Over-long line: drop its rest so the next read starts at a line.
        while ((c = getc_unlocked(fp)) != EOF && c != kLF) {
        }
    }
    return 1;
}

int content_end(const char* text, int len) {
    int end = len;
    if (end > 0 && byte_at(text, end - 1) == kLF) --end;
    if (end > 0 && byte_at(text, end - 1) == kCR) --end;
    return end;
}

int line_key_is(const DictLine& line, const char* key) {
    size_t n = std::strlen(key);
    return static_cast<size_t>(line.len) > n && std::memcmp(line.text, key, n) == 0 &&
           byte_at(line.text, static_cast<int>(n)) == kBlank;
}

int index_byte(const char* key, IndexRule rule) {
    unsigned char b0 = static_cast<unsigned char>(key[0]);
    if (rule == TOKEN_RULE || b0 < 0x80) return b0;
    // Key A4 A2 gives A2 here, but A4 under TOKEN_RULE.
    return static_cast<unsigned char>(key[1]);
}

int in_section(const char* lkey, const char* sought, IndexRule rule) {
    unsigned char l0 = static_cast<unsigned char>(lkey[0]);
    if (rule == MAIN_RULE && l0 >= 0x80) return lkey[1] == sought[1];
    return lkey[0] == sought[0];
}
