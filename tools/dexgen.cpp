// First-byte index builder, compiled twice: lemdex (main rule: the key's
// first byte below 0x80, else its second byte; with progress lines) and pardex
// (token rule: the key's first byte; silent).  DEX_MAIN_RULE selects the tool.
//
// Usage: lemdex DICTIONARY   writes the 1020-byte index "lemdex"
//        pardex DICTIONARY   writes the 1020-byte index "pardex"
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dictformat.h"
#include "kanjicode.h"
#include "outfile.h"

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

constexpr int kDexKeyMax = 39;  // bytes of the key kept from a line
constexpr int kExitFail = 255;  // input or output cannot be opened

uint32_t slots[kSlots];

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

int fail_open(const char* name) {
    std::printf("%s: couldn't open %s \n", kTool, name);
    return kExitFail;
}

}  // namespace

int main(int argc, char** argv) {
    const char* in_name = argc > 1 ? argv[1] : "";
    FILE* in = argc > 1 ? std::fopen(in_name, "r+b") : nullptr;
    if (in == nullptr) return fail_open(in_name);

    std::memset(slots, 0, sizeof slots);
    DictLine line;
    char key[kDexKeyMax + 1];
    for (;;) {
        long off = std::ftell(in);
        if (!read_dict_line(in, &line)) break;
        first_word(line.text, line.len, key);
        int ib = index_byte(key, kRule);
        if (ib >= kSlots || slots[ib] != 0) continue;
#if DEX_MAIN_RULE
        if (ib == 0x2F) std::printf("40: %s \n", key);
        std::printf("j is %d \n", ib);
#endif
        slots[ib] = static_cast<uint32_t>(off);
    }
    bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error) {
        std::printf("%s: error reading %s \n", kTool, in_name);
        return kExitFail;
    }
#if DEX_MAIN_RULE
    std::printf("count %d count2 = %d\n", 0, 0);
#endif

    OutFile out;
    if (!out_create(&out, kTool)) return fail_open(kTool);
    unsigned char raw[kIndexFileBytes];
    for (int k = 0; k < kSlots; ++k) le32_put(raw + 4 * k, slots[k]);
    if (std::fwrite(raw, 1, sizeof raw, out.fp) != sizeof raw) out.failed = true;
    if (!out_commit(&out)) {
        std::printf("%s: couldn't write %s \n", kTool, kTool);
        return kExitFail;
    }
    return 0;
}
