// Reverse kanji table access.
#include "revtab.h"
#include "files.h"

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
    revtab_fp = open_start_file(revtab_path, nullptr);
    return revtab_fp != nullptr;
}

int read_revrecord(long n) { return read_revtab_record(revtab_fp, n, rev_record); }

void getrecord(long n) {
    if (read_revrecord(n)) return;
    std::printf("didn't read nothing \n");
    std::fflush(stdout);
    leaveeditor_status(1);
}
