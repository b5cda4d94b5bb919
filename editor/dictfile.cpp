// Dictionary line parsers, first-byte index look-up and the start-up opening
// of the main dictionary, the reverse kanji table and the token index.
#include "dictfile.h"

#include <cstring>

#include "hostpath.h"
#include "kanjicode.h"
#include "linestore.h"
#include "revtab.h"
#include "startup.h"
#include "state.h"

CandidateRecord cand_rec;
GlosaRecord glosa_rec;
uint32_t main_slots[kSlots];
uint32_t token_slots[kSlots];
FILE* main_dict_fp = nullptr;

const char* const revtab_path = "\\kanji\\revtab";
const char* const glosa_path = "\\kanji\\glosa";
const char* const mydict_path = "\\kanji\\mydict";

namespace {

constexpr unsigned char kBlank = ' ';
constexpr unsigned char kSlash = '/';

unsigned char byte_at(const char* s, int i) { return static_cast<unsigned char>(s[i]); }

// Copies text[from, to) into a field of cap bytes (NUL not counted), cut at
// cap on a character boundary so that no two-byte character is split.
// Every field of the records is filled through this.
void copy_field(char* dst, int cap, const char* text, int from, int to) {
    int n = 0;
    int i = from;
    while (i < to) {
        int w = (byte_at(text, i) >= 0x80 && i + 1 < to) ? 2 : 1;
        if (n + w > cap) break;
        n += w;
        i += w;
    }
    copy_bounded_n(dst, static_cast<size_t>(cap) + 1, text + from, static_cast<size_t>(n));
}

int find_byte(const char* text, int from, int to, unsigned char b) {
    for (int i = from; i < to; ++i)
        if (byte_at(text, i) == b) return i;
    return -1;
}

}  // namespace

void copy_chars_n(char* dst, int cap, const char* src, int n) {
    int len = 0;
    while (len < n && src[len] != '\0') ++len;
    copy_field(dst, cap, src, 0, len);
}

void copy_chars(char* dst, int cap, const char* src) {
    copy_chars_n(dst, cap, src, static_cast<int>(std::strlen(src)));
}

void dictfile_reset() {
    if (main_dict_fp != nullptr) std::fclose(main_dict_fp);
    main_dict_fp = nullptr;
    std::memset(&cand_rec, 0, sizeof cand_rec);
    std::memset(&glosa_rec, 0, sizeof glosa_rec);
    std::memset(main_slots, 0, sizeof main_slots);
    std::memset(token_slots, 0, sizeof token_slots);
    revtab_reset();
}

void parse_candidate_line(const char* text, int len, CandidateRecord* rec) {
    rec->count = 0;
    rec->key[0] = '\0';
    int end = content_end(text, len);
    int blank = find_byte(text, 0, end, kBlank);
    if (blank < 0) return;
    int slash = find_byte(text, blank, end, kSlash);
    if (slash < 0) return;
    copy_field(rec->key, kKeyMax, text, 0, blank);
    int i = slash + 1;
    while (i < end && rec->count < kMaxCands) {
        int stop = find_byte(text, i, end, kSlash);
        if (stop < 0) stop = end;  // a last candidate without its closing "/"
        copy_field(rec->cand[rec->count], kCandMax, text, i, stop);
        rec->len[rec->count] = static_cast<int16_t>(std::strlen(rec->cand[rec->count]));
        ++rec->count;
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
        if (rend < 0) rend = end;
        i = rend + 1;
    }
    int slash = -1;  // stays -1 when the line ends after the headword or the reading
    if (i < end) {
        slash = find_byte(text, i, end, kSlash);
        if (slash < 0) return;  // text after the reading but no meanings: empty record
    }
    copy_field(rec->head, kHeadMax, text, 0, blank);
    if (rstart >= 0) copy_field(rec->reading, kReadingMax, text, rstart, rend);
    if (slash < 0) return;
    i = slash + 1;
    while (i < end && rec->count < kMaxMeanings) {
        while (i < end && text[i] == ' ') ++i;
        if (i >= end) break;
        int stop = find_byte(text, i, end, kSlash);
        if (stop < 0) stop = end;
        copy_field(rec->meaning[rec->count], kMeaningMax, text, i, stop);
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
    if (ib >= kSlots) return 0;
    uint32_t off = slots[ib];
    if (off == 0) return 0;
    return std::fseek(fp, static_cast<long>(off), SEEK_SET) == 0 ? 1 : 0;
}

int load_index(const char* path, uint32_t* slots) {
    std::memset(slots, 0, sizeof(uint32_t) * kSlots);
    FILE* fp = host_fopen(path, "r+b");
    if (fp == nullptr) return 0;
    unsigned char raw[kIndexFileBytes];
    size_t got = std::fread(raw, 1, sizeof raw, fp);
    std::fclose(fp);
    // Only whole offsets count; a short file leaves the remaining slots 0.
    for (size_t k = 0; k < got / 4; ++k) slots[k] = le32_get(raw + 4 * k);
    return 1;
}

const char* token_dict_path() {
    return dict_kind == 2 ? "\\kanji\\skkktok.dat" : "\\kanji\\wsktok.dat";
}

const char* token_index_path() {
    return dict_kind == 2 ? "\\kanji\\skkktok.ind" : "\\kanji\\wsktok.ind";
}

int open_dictionaries_checked() {
    // wnnlook: the main index, then the main dictionary, which stays open.
    if (!load_index(dict_index_path, main_slots)) {
        std::printf("wnnlook: couldn't open %s \n", dict_index_path);
        return 0;
    }
    if (main_dict_fp != nullptr) std::fclose(main_dict_fp);
    main_dict_fp = host_fopen(dict_path, "r+b");
    if (main_dict_fp == nullptr) {
        std::printf("wnnlook: couldn't open %s \n", dict_path);
        return 0;
    }
    if (!open_revtab()) {
        std::printf("Error: can't open revtab file %s\n", revtab_path);
        return 0;
    }
    have_token_index = load_index(token_index_path(), token_slots);
    return 1;
}

void open_dictionaries() {
    if (!open_dictionaries_checked()) {
        std::fflush(stdout);
        kobri_exit(1);
    }
}
