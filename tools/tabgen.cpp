// Reverse kanji table builder.
//
// Usage: tabgen DICTIONARY
// Writes "revtab" (7000 records of 8 little-endian 32-bit offsets): for each
// two-byte character that stands alone as a candidate in a line of the
// dictionary, up to eight offsets of such lines, in the record jis2index
// gives the character.  Overflowing characters are listed in "revdbg".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dictformat.h"
#include "kanjicode.h"
#include "outfile.h"

namespace {

constexpr int kExitInput = 255;  // the input cannot be opened
constexpr int kExitFail = 1;     // any other failure

OutFile table;                          // "revtab" while it is being built
OutFile debug;                          // "revdbg"
unsigned char record[kRevRecordBytes];  // the record buffer
long record_offset = 0;                 // where getrecord last read it
long count = 0;                         // one-character candidates seen

[[noreturn]] void fail(const char* message, int status) {
    std::fputs(message, stdout);
    out_abandon(&table);
    out_abandon(&debug);
    std::exit(status);
}

void getrecord(int n) {
    record_offset = static_cast<long>(static_cast<uint32_t>(n) * kRevRecordBytes);
    if (std::fseek(table.fp, record_offset, SEEK_SET) != 0 ||
        std::fread(record, 1, kRevRecordBytes, table.fp) != kRevRecordBytes)
        fail("didn't read nothing \n", kExitFail);
}

void putrecord() {
    if (std::fseek(table.fp, record_offset, SEEK_SET) != 0 ||
        std::fwrite(record, 1, kRevRecordBytes, table.fp) != kRevRecordBytes)
        fail("putrecord: didn't write nothing \n", kExitFail);
}

// Records offset off under the two-byte character c.
void store(const unsigned char* c, uint32_t off) {
    int row = c[0] & 0x7F, cell = c[1] & 0x7F;
    int n = jis2index(static_cast<unsigned>(row * 256 + cell));
    std::printf("index is %d %d %d\n", n, row, cell);
    getrecord(n);
    for (int k = 0; k < kRevSlots; ++k) {
        if (le32_get(record + 4 * k) == 0) {
            le32_put(record + 4 * k, off);
            putrecord();
            return;
        }
    }
    char s[3] = {static_cast<char>(c[0]), static_cast<char>(c[1]), '\0'};
    if (std::fprintf(debug.fp, "No room in table for %s\n", s) < 0) debug.failed = true;
}

// Walks the candidates of one line (after the first "/" that follows the
// key's blank, up to the line end) and stores each one-character candidate.
// Every candidate counts here, however many the line has.
void scan_line(const DictLine& line, uint32_t off) {
    const unsigned char* buf = reinterpret_cast<const unsigned char*>(line.text);
    int end = content_end(line.text, line.len);
    int i = 0;
    while (i < end && buf[i] != ' ') ++i;
    while (i < end && buf[i] != '/') ++i;
    if (i >= end) return;
    ++i;
    while (i < end) {
        int start = i;
        while (i < end && buf[i] != '/') ++i;
        if (i - start == 2 && buf[start] >= 0x80 && buf[start + 1] >= 0x80) {
            ++count;
            store(buf + start, off);
            std::printf("%ld/", count);
        }
        ++i;
    }
}

}  // namespace

// Clears the counters, the record and the files of a run, so that a second
// run in the same process starts as the first did.
void tabgen_reset() {
    count = 0;
    record_offset = 0;
    std::memset(record, 0, sizeof record);
    table = OutFile{};
    debug = OutFile{};
}

int main(int argc, char** argv) {
    tabgen_reset();
    // The empty table.
    if (!out_create(&table, "revtab")) fail("error opening hashtab\n", kExitFail);
    std::memset(record, 0, sizeof record);
    for (int r = 0; r < kRevRecords; ++r)
        if (std::fwrite(record, 1, kRevRecordBytes, table.fp) != kRevRecordBytes)
            fail("error opening hashtab\n", kExitFail);
    if (std::fflush(table.fp) != 0) fail("error opening hashtab\n", kExitFail);

    const char* in_name = argc > 1 ? argv[1] : "";
    FILE* in = argc > 1 ? std::fopen(in_name, "r+b") : nullptr;
    if (in == nullptr) {
        std::printf("tabgen: couldn't open %s \n", in_name);
        out_abandon(&table);
        return kExitInput;
    }
    if (!out_create(&debug, "revdbg")) {
        std::fclose(in);
        fail("Error: can't open file debug\n", kExitFail);
    }

    DictLine line;
    for (;;) {
        long off = std::ftell(in);
        if (!read_dict_line(in, &line)) break;
        scan_line(line, static_cast<uint32_t>(off));
    }
    bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error) fail("tabgen: error reading the dictionary\n", kExitFail);

    std::printf("reverse lookup kanji number is %ld\n", count);
    if (!out_commit(&table)) fail("Error: can't write file revtab\n", kExitFail);
    if (!out_commit(&debug)) fail("Error: can't write file debug\n", kExitFail);
    return 0;
}
