// Reverse kanji table access.
#include "revtab.h"
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dictfile.h"
#include "display.h"
#include "hostpath.h"
#include "kanjicode.h"
#include "linestore.h"

namespace {
// Keeps the table open between reads and leaves each record in the shared rev_record, which the
// next read reuses. open_revtab has to come before the reads, as they use the handle it leaves.
FILE* revtab_fp = nullptr;
}  // namespace
uint32_t rev_record[kRevSlots];

void revtab_reset() {
    if (revtab_fp != nullptr) std::fclose(revtab_fp);
    revtab_fp = nullptr;
    std::memset(rev_record, 0, sizeof rev_record);
}

int open_revtab() {
    // Opening again closes the earlier handle first; if the new open fails, none is left.
    if (revtab_fp != nullptr) std::fclose(revtab_fp);
    revtab_fp = open_start_file(revtab_path, nullptr);
    return revtab_fp != nullptr;
}

int read_revrecord(long n) { return read_revtab_record(revtab_fp, n, rev_record); }

int getrecord(long n) {
    // Cleared so that an old error is not reported; still 0 after a failed read, it selects the
    // "cut short" text.
    errno = 0;
    if (read_revrecord(n)) return 1;
    // The text stays: the look-up ends with the message instead.
    const char* why = errno != 0 ? std::strerror(errno) : "the table is cut short";
    char msg[kLineBuf];
    std::snprintf(msg, sizeof msg, "Can't read %s: %s", host_path(revtab_path).c_str(), why);
    show_message(msg);
    return 0;
}
