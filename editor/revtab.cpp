// Reverse kanji table access.
#include "revtab.h"
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostpath.h"
#include "kanjicode.h"
#include "notice.h"
#include "state.h"

namespace {
// The open table and the record last read from it.
struct RevTable {
    FILE* revtab_fp = nullptr;
    RevRecord last;
};
RevTable table;
}  // namespace
const RevRecord& revtab = table.last;
const char* const revtab_path = "\\kanji\\revtab";

void revtab_reset() {
    if (table.revtab_fp != nullptr) std::fclose(table.revtab_fp);
    table = RevTable{};
}

int open_revtab() {
    if (table.revtab_fp != nullptr) std::fclose(table.revtab_fp);
    table.revtab_fp = open_start_file(revtab_path, nullptr);
    return table.revtab_fp != nullptr;
}

int read_revrecord(long n) { return read_revtab_record(table.revtab_fp, n, table.last.rev_record); }

int getrecord(long n) {
    errno = 0;
    if (read_revrecord(n)) return 1;
    // The text stays: the look-up ends with the message instead.
    const char* why = errno != 0 ? std::strerror(errno) : "the table is cut short";
    char msg[kMessageBuf];
    std::snprintf(msg, sizeof msg, "Can't read %s: %s", host_path(revtab_path).c_str(), why);
    show_message(msg);
    return 0;
}
