// First-byte index builder, compiled twice: lemdex (main rule: the key's
// first byte below 0x80, else its second byte; with progress lines) and pardex
// (token rule: the key's first byte; silent).  DEX_MAIN_RULE selects the tool.
//
// Usage: lemdex DICTIONARY   writes the 1020-byte index "lemdex"
//        pardex DICTIONARY   writes the 1020-byte index "pardex"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dictformat.h"
#include "dictreader.h"
#include "kanjicode.h"
#include "outfile.h"
#include "progopts.h"

#ifndef DEX_MAIN_RULE
#error "DEX_MAIN_RULE must be 1 (lemdex) or 0 (pardex)"
#endif

namespace {

#if DEX_MAIN_RULE
constexpr const char* kTool = "lemdex";
constexpr IndexRule kRule = MAIN_RULE;
#else
constexpr const char* kTool = "pardex";
constexpr IndexRule kRule = TOKEN_RULE;
#endif

constexpr int kDexKeyMax = 39;    // bytes of the key kept from a line
constexpr int kExitFail = 255;    // input or output cannot be opened
constexpr int kExitTooLarge = 1;  // the input is too large for the index

uint32_t slots[kSlots];

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

#if DEX_MAIN_RULE
// The first whitespace-delimited word of the line, cut at kDexKeyMax bytes.
void first_word(const char* buf, int n, char* key) {
    int i = 0;
    while (i < n && is_space(static_cast<unsigned char>(buf[i]))) ++i;
    int k = 0;
    while (i < n && !is_space(static_cast<unsigned char>(buf[i]))) {
        if (k < kDexKeyMax) key[k++] = buf[i];
        ++i;
    }
    key[k] = '\0';
}
#endif

// The first two bytes of the line's key, all the index byte needs, in key
// (NUL-terminated like the whole key); returns key.  Most lines need no more
// of the key than this.
const char* key_start(const char* buf, int n, char* key) {
    int i = 0;
    while (i < n && is_space(static_cast<unsigned char>(buf[i]))) ++i;
    int k = 0;
    for (; k < 2 && i < n && !is_space(static_cast<unsigned char>(buf[i])); ++k, ++i)
        key[k] = buf[i];
    key[k] = '\0';
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = std::string("usage: ") + kTool + " DICTIONARY\n" +
                              "Writes the first-byte index \"" + kTool +
                              "\" of DICTIONARY into the current directory.\n";
    if (answer_standard_options(argc, argv, kTool, usage.c_str())) return 0;
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        report_unknown_option(stdout, kTool, argv[1]);
        std::fputs(usage.c_str(), stdout);
        return kExitFail;
    }
    const char* in_name = argc > 1 ? argv[1] : "";
    DictReader in;
    std::string reason = std::string("usage: ") + kTool + " DICTIONARY";
    DictOpen opened = argc > 1 ? dict_open(in, in_name, &reason) : DICT_CANNOT_OPEN;
    if (opened == DICT_TOO_LARGE) {
        report_too_large(kTool, in.host);
        return kExitTooLarge;
    }
    if (opened != DICT_OPENED) {
        report_cannot_open(kTool, in_name, in.host, reason);
        return kExitFail;
    }

    std::memset(slots, 0, sizeof slots);
    DictView line;
    char key[kDexKeyMax + 1];
    while (dict_next_fast(in, &line)) {
        int ib = index_byte(key_start(line.text, line.len, key), kRule);
        if (ib >= kSlots || slots[ib] != 0) continue;
#if DEX_MAIN_RULE
        if (ib == 0x2F) {
            first_word(line.text, line.len, key);
            std::printf("40: %s \n", key);
        }
        std::printf("j is %d \n", ib);
#endif
        slots[ib] = static_cast<uint32_t>(line.offset);
    }
    if (in.too_large) {
        report_too_large(kTool, in.host);
        dict_close(in);
        return kExitTooLarge;
    }
    if (in.err != 0) {
        report_read_error(kTool, in_name, in);
        dict_close(in);
        return kExitFail;
    }
    dict_close(in);
#if DEX_MAIN_RULE
    std::printf("count %d count2 = %d\n", 0, 0);
#endif

    OutFile out;
    if (!out_create(&out, kTool)) {
        report_cannot_open(kTool, kTool, kTool, out.reason);
        return kExitFail;
    }
    unsigned char raw[kIndexFileBytes];
    for (int k = 0; k < kSlots; ++k) le32_put(raw + 4 * k, slots[k]);
    if (std::fwrite(raw, 1, sizeof raw, out.fp) != sizeof raw) out.failed = true;
    if (!out_commit(&out)) {
        std::printf("%s: couldn't write %s \n", kTool, kTool);
        std::printf("%s: tried %s: %s\n", kTool, absolute_path(kTool).c_str(), out.reason.c_str());
        return kExitFail;
    }
    return 0;
}
