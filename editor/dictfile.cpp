// The look-up records and their writers, the main-dictionary look-up through
// the first-byte index, and the start-up opening of the main dictionary, the
// reverse kanji table and the token index.
#include "dictfile.h"
#include "files.h"

#include <cstring>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <string>

#include "atomicfile.h"
#include "bounded.h"
#include "hostpath.h"
#include "kanjicode.h"
#include "revtab.h"
#include "settings.h"
#include "state.h"

namespace {
DictIndex dict_rec;
LookupScratch scratch_rec;
}  // namespace
// Other modules read through this const reference to the one object above, so they see every later
// load or reset without fetching it again.
const DictIndex& dict = dict_rec;
const LookupScratch& scratch = scratch_rec;

const char* const glosa_path = "\\kanji\\glosa";
const char* const mydict_path = "\\kanji\\mydict";

void dictfile_reset() {
    // The handle must be closed before the next assignment, which sets the only pointer to it back
    // to null.
    if (dict_rec.main_dict_fp != nullptr) std::fclose(dict_rec.main_dict_fp);
    dict_rec = DictIndex{};
    scratch_rec = LookupScratch{};
    revtab_reset();
}

// The index narrows the search to one section of the file, which is then read line by line until a
// key equals the reading. A miss returns before anything is parsed, so the candidate record still
// holds the previous look-up's line.
int main_dict_lookup(const char* reading) {
    if (dict_rec.main_dict_fp == nullptr || reading[0] == '\0') return 0;
    if (!find_section(dict_rec.main_dict_fp, dict_rec.main_slots, reading, MAIN_RULE)) return 0;
    DictLine line;
    while (read_dict_line(dict_rec.main_dict_fp, &line)) {
        // Leaving the section ends the search, so a missing reading does not cost a read to the
        // end of the file.
        if (!in_section(line.text, reading, MAIN_RULE)) return 0;
        if (line_key_is(line, reading)) {
            parse_candidate_line(line.text, line.len, &scratch_rec.cand_rec);
            return 1;
        }
    }
    return 0;
}

int read_main_line_at(uint32_t off) {
    CandidateRecord& c = scratch_rec.cand_rec;
    // Emptied before the seek, so a closed dictionary or a failed seek does not leave the previous
    // look-up's candidates on offer.
    c.count = 0;
    c.key[0] = '\0';
    if (dict_rec.main_dict_fp == nullptr ||
        std::fseek(dict_rec.main_dict_fp, static_cast<long>(off), SEEK_SET) != 0)
        return 0;
    return read_candidate_line(dict_rec.main_dict_fp, &c);
}

int personal_lookup(FILE* fp, const char* reading) {
    return find_personal_entry(fp, reading, &scratch_rec.cand_rec);
}

void set_candidates(const char* key, const std::vector<std::string>& words) {
    CandidateRecord& c = scratch_rec.cand_rec;
    bounded_copy(c.key, char_prefix(key, sizeof c.key - 1));
    c.count = 0;
    for (const std::string& w : words) {
        if (c.count >= kMaxCands) break;
        bounded_copy(c.cand[c.count], char_prefix(w.c_str(), sizeof c.cand[0] - 1));
        c.len[c.count] = static_cast<int16_t>(std::strlen(c.cand[c.count]));
        ++c.count;
    }
}

// Only slot 0 and the count change: the key stays that of the earlier look-up, and words in later
// slots are hidden by the count.
void set_only_candidate(const char* word) {
    CandidateRecord& c = scratch_rec.cand_rec;
    bounded_copy(c.cand[0], char_prefix(word, sizeof c.cand[0] - 1));
    c.len[0] = static_cast<int16_t>(std::strlen(c.cand[0]));
    c.count = 1;
}

void move_candidate_first(int i) {
    CandidateRecord& c = scratch_rec.cand_rec;
    // An index of 0 is already in front, and one outside the record is ignored.
    if (i <= 0 || i >= c.count) return;
    char first[kCandMax + 1];
    bounded_copy(first, c.cand[i]);
    int16_t len = c.len[i];
    // Runs downwards so each slot is copied before it is overwritten. With A B C and i = 2, B goes
    // to slot 2, A to slot 1, and the saved C then takes slot 0.
    for (int j = i; j > 0; --j) {
        std::memcpy(c.cand[j], c.cand[j - 1], sizeof c.cand[j]);
        c.len[j] = c.len[j - 1];
    }
    std::memcpy(c.cand[0], first, sizeof first);
    c.len[0] = len;
}

void set_glosa_entry(const GlosaRecord& entry) { scratch_rec.glosa_rec = entry; }

int load_index(const char* path, uint32_t* slots) {
    // slots must have room for kSlots entries. They are cleared before the opening, so a file that
    // cannot be opened leaves zeros and not an earlier index.
    std::memset(slots, 0, sizeof(uint32_t) * kSlots);
    FILE* fp = open_start_file(path, nullptr);
    if (fp == nullptr) return 0;
    read_index(fp, slots);
    std::fclose(fp);
    return 1;
}

const char* token_dict_path() {
    return settings.dict_kind == 2 ? "\\kanji\\skkktok.dat" : "\\kanji\\wsktok.dat";
}

const char* token_index_path() {
    // Tests dict_kind the same way as token_dict_path, so that the index and the dictionary are of
    // one pair; any value but 2 selects the wsktok files.
    return settings.dict_kind == 2 ? "\\kanji\\skkktok.ind" : "\\kanji\\wsktok.ind";
}

void explain_missing(const char* dos_path) {
    const std::string host = host_path(dos_path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        // It is there: the reason the opening gives (not a regular file,
        // permission denied).
        std::string reason;
        FILE* fp = open_regular(host, "rb", &reason);
        if (fp != nullptr) std::fclose(fp);
        std::printf("kobri: tried %s: %s\n", host.c_str(), reason.c_str());
        return;
    }
    // errno still holds the failure of the stat above; it is read here, before further calls can
    // change it.
    std::printf("kobri: tried %s: %s\n", host.c_str(), std::strerror(errno));
    const std::string dir = host_path("\\kanji");
    if (stat(dir.c_str(), &st) != 0)
        std::printf(
            "kobri: the kanji directory %s is missing: kanji-setup prepares it "
            "(in a build tree, DOSROOT=build/drive)\n",
            dir.c_str());
}

int open_dictionaries_checked() {
    // wnnlook: the main index, then the main dictionary, which stays open.
    if (!load_index(settings.dict_index_path, dict_rec.main_slots)) {
        std::printf("wnnlook: couldn't open %s \n", settings.dict_index_path);
        explain_missing(settings.dict_index_path);
        return 0;
    }
    // A repeated call would otherwise lose the handle opened by the previous one.
    if (dict_rec.main_dict_fp != nullptr) std::fclose(dict_rec.main_dict_fp);
    dict_rec.main_dict_fp = open_start_file(settings.dict_path, nullptr);
    if (dict_rec.main_dict_fp == nullptr) {
        std::printf("wnnlook: couldn't open %s \n", settings.dict_path);
        explain_missing(settings.dict_path);
        return 0;
    }
    if (!open_revtab()) {
        std::printf("Error: can't open revtab file %s\n", revtab_path);
        explain_missing(revtab_path);
        return 0;
    }
    // A token index that cannot be opened is not an error: the flag records 0, the slots stay zero
    // and start-up goes on.
    set_have_token_index(load_index(token_index_path(), dict_rec.token_slots));
    return 1;
}

void open_dictionaries() {
    if (!open_dictionaries_checked()) {
        // The messages may still be buffered, so they are written out before the program ends.
        std::fflush(stdout);
        kobri_exit(1);
    }
}
