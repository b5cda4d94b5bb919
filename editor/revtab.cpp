// Reverse kanji table access.
#include "revtab.h"

#include <cstring>

#include "dictfile.h"
#include "display.h"
#include "hostpath.h"
#include "kanjicode.h"

FILE* revtab_fp = nullptr;
uint32_t rev_record[kRevSlots];

void revtab_reset() {
    if (revtab_fp != nullptr) std::fclose(revtab_fp);
    revtab_fp = nullptr;
    std::memset(rev_record, 0, sizeof rev_record);
}

int open_revtab() {
    if (revtab_fp != nullptr) std::fclose(revtab_fp);
    revtab_fp = host_fopen(revtab_path, "r+b");
    return revtab_fp != nullptr;
}

int read_revrecord(long n) {
    std::memset(rev_record, 0, sizeof rev_record);
    if (revtab_fp == nullptr || n < 0) return 0;
    uint32_t off = static_cast<uint32_t>(n) * kRevRecordBytes;
    if (std::fseek(revtab_fp, static_cast<long>(off), SEEK_SET) != 0) return 0;
    unsigned char raw[kRevRecordBytes];
    if (std::fread(raw, 1, sizeof raw, revtab_fp) != sizeof raw) return 0;
    for (int k = 0; k < kRevSlots; ++k) rev_record[k] = le32_get(raw + 4 * k);
    return 1;
}

void getrecord(long n) {
    if (read_revrecord(n)) return;
    std::printf("didn't read nothing \n");
    std::fflush(stdout);
    leaveeditor_status(1);
}

int revtab_record_of(unsigned char b0, unsigned char b1) {
    unsigned code = unsigned(b0 & 0x7F) << 8 | unsigned(b1 & 0x7F);
    return jis2index(code);
}
