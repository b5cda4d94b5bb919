// Dictionary line parsers, the first-byte index and the reverse-table records.
#include "dictparse.h"

#include <cstring>

#include "bounded.h"
#include "kanjicode.h"

namespace {

// Turns raw dictionary lines into fixed-size records and finds where in a file to start reading. A
// lookup loads the slots with read_index, seeks with find_section, then reads records from that
// position on. The parsers clear a record before filling it and set each field through copy_field,
// so a rejected line leaves empty strings and a zero count. Streams are used at their current
// position unless a function seeks.
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kSlash = '/';

unsigned char byte_at(const char* s, int i) { return static_cast<unsigned char>(s[i]); }

// Copies text[from, to) into a field of cap bytes (NUL not counted), cut on
// a character boundary.  Every field of the records is filled through this.
template <size_t N>
void copy_field(char (&dst)[N], const char* text, int from, int to) {
    bounded_copy(dst,
                 char_prefix(std::string_view(text + from, static_cast<size_t>(to - from)), N - 1));
}

int find_byte(const char* text, int from, int to, unsigned char b) {
    for (int i = from; i < to; ++i)
        if (byte_at(text, i) == b) return i;
    return -1;
}

}  // namespace

std::string_view char_prefix(std::string_view s, size_t cap) {
    size_t n = 0;
    while (n < s.size()) {
        // A high byte with nothing after it counts as one byte, so the scan never steps past the
        // end. With cap 3, two two-byte characters yield only the first.
        size_t w = (static_cast<unsigned char>(s[n]) >= 0x80 && n + 1 < s.size()) ? 2 : 1;
        if (n + w > cap) break;
        n += w;
    }
    return s.substr(0, n);
}

void parse_candidate_line(const char* text, int len, CandidateRecord* rec) {
    rec->count = 0;
    rec->key[0] = '\0';
    int end = content_end(text, len);
    int blank = find_byte(text, 0, end, kBlank);
    if (blank < 0) return;
    // The search starts at the blank, so a slash inside the key is not taken for the start of the
    // candidates.
    int slash = find_byte(text, blank, end, kSlash);
    if (slash < 0) return;
    copy_field(rec->key, text, 0, blank);
    int i = slash + 1;
    while (i < end && rec->count < kMaxCands) {
        int stop = find_byte(text, i, end, kSlash);
        if (stop < 0) stop = end;  // a last candidate without its closing "/"
        copy_field(rec->cand[rec->count], text, i, stop);
        // Measured on the stored copy, so a candidate that was cut gets its cut length.
        rec->len[rec->count] = static_cast<int16_t>(std::strlen(rec->cand[rec->count]));
        ++rec->count;
        // Steps over the slash; after an unclosed last candidate i becomes end + 1, which ends the
        // loop. Two slashes in a row store an empty candidate: "k /a//b/" gives "a", "" and "b".
        i = stop + 1;
    }
}

void parse_glosa_line(const char* text, int len, GlosaRecord* rec) {
    rec->count = 0;
    rec->head[0] = '\0';
    rec->reading[0] = '\0';
    rec->meaning[0][0] = '\0';
    int end = content_end(text, len);
    int blank = find_byte(text, 0, end, kBlank);
    if (blank < 0) return;
    int i = blank + 1;
    int rstart = -1, rend = -1;
    if (i < end && text[i] == '[') {
        rstart = i + 1;
        rend = find_byte(text, rstart, end, ']');
        // An unclosed bracket makes the reading run to the end of the line. i then passes end, so
        // the headword and reading are kept with no meanings.
        if (rend < 0) rend = end;
        i = rend + 1;
    }
    int slash = -1;  // stays -1 when the line ends after the headword or the reading
    if (i < end) {
        slash = find_byte(text, i, end, kSlash);
        if (slash < 0) return;  // text after the reading but no meanings: empty record
    }
    copy_field(rec->head, text, 0, blank);
    if (rstart >= 0) copy_field(rec->reading, text, rstart, rend);
    if (slash < 0) return;
    i = slash + 1;
    while (i < end && rec->count < kMaxMeanings) {
        while (i < end && text[i] == ' ') ++i;
        // Blanks after the last slash do not count as a meaning.
        if (i >= end) break;
        int stop = find_byte(text, i, end, kSlash);
        if (stop < 0) stop = end;
        copy_field(rec->meaning[rec->count], text, i, stop);
        ++rec->count;
        i = stop + 1;
    }
}

int read_candidate_line(FILE* fp, CandidateRecord* rec) {
    DictLine line;
    rec->count = 0;
    rec->key[0] = '\0';
    if (!read_dict_line(fp, &line)) return 0;
    parse_candidate_line(line.text, line.len, rec);
    return 1;
}

int read_glosa_line(FILE* fp, GlosaRecord* rec) {
    DictLine line;
    // Cleared before the read, so end of file also leaves an empty record and not the previous
    // line's.
    rec->count = 0;
    rec->head[0] = '\0';
    rec->reading[0] = '\0';
    rec->meaning[0][0] = '\0';
    if (!read_dict_line(fp, &line)) return 0;
    parse_glosa_line(line.text, line.len, rec);
    return 1;
}

int find_section(FILE* fp, const uint32_t* slots, const char* key, IndexRule rule) {
    int ib = index_byte(key, rule);
    // Index byte 255 would read past the 255 slots.
    if (ib >= kSlots) return 0;
    uint32_t off = slots[ib];
    if (off == 0) return 0;
    return std::fseek(fp, static_cast<long>(off), SEEK_SET) == 0 ? 1 : 0;
}

void read_index(FILE* fp, uint32_t* slots) {
    std::memset(slots, 0, sizeof(uint32_t) * kSlots);
    unsigned char raw[kIndexFileBytes];
    // A file of 10 bytes fills two slots; its last two bytes are ignored.
    size_t got = std::fread(raw, 1, sizeof raw, fp);
    // Only whole offsets count; a short file leaves the remaining slots 0.
    for (size_t k = 0; k < got / 4; ++k) slots[k] = le32_get(raw + 4 * k);
}

int read_revtab_record(FILE* fp, long n, uint32_t* rec) {
    std::memset(rec, 0, sizeof(uint32_t) * kRevSlots);
    if (fp == nullptr || n < 0) return 0;
    uint32_t off = static_cast<uint32_t>(n) * kRevRecordBytes;
    if (std::fseek(fp, static_cast<long>(off), SEEK_SET) != 0) return 0;
    unsigned char raw[kRevRecordBytes];
    // A partly read record is refused before rec is touched, so it keeps its zeros.
    if (std::fread(raw, 1, sizeof raw, fp) != sizeof raw) return 0;
    for (int k = 0; k < kRevSlots; ++k) rec[k] = le32_get(raw + 4 * k);
    return 1;
}

int revtab_record_of(unsigned char b0, unsigned char b1) {
    // Dropping the high bit of both bytes turns EUC-JP into JIS: A4 A2 becomes 0x2422.
    unsigned code = unsigned(b0 & 0x7F) << 8 | unsigned(b1 & 0x7F);
    return jis2index(code);
}

// Scans forward from the stream's current position, so lines before it are not searched. rec is
// written only on a match; a matching line without a slash still returns 1, with an empty record.
int find_personal_entry(FILE* fp, const char* reading, CandidateRecord* rec) {
    DictLine line;
    while (read_dict_line(fp, &line)) {
        if (line_key_is(line, reading)) {
            parse_candidate_line(line.text, line.len, rec);
            return 1;
        }
    }
    return 0;
}
