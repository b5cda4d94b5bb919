// Dictionary-side files of the editor: the look-up records, the index
// slots, the main-dictionary look-up and the opening of the long-lived
// dictionary files at start-up.  The parsers are in the text core
// (dictparse.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kReadingBuf = 512;  // a converted reading with its okurigana letter and NUL

#include "dictparse.h"

// The records a look-up hands on: the candidate line of the last look-up
// (the chooser offers it) and the glosa entry last taken (the compound guess
// and the token look-up leave the word there).  Written only by this module,
// through the look-ups and setters below.
struct LookupScratch {
    CandidateRecord cand_rec = {};
    GlosaRecord glosa_rec = {};
};
extern const LookupScratch& scratch;

// The main dictionary, open for the whole run, and the slot arrays of the
// main index and the token index; opened and loaded by this module only.
struct DictIndex {
    FILE* main_dict_fp = nullptr;
    uint32_t main_slots[kSlots] = {};
    uint32_t token_slots[kSlots] = {};
};
extern const DictIndex& dict;

// Closes the long-lived files and clears the records and slots (test support).
void dictfile_reset();

// Finds reading in the main dictionary through the main index; 1 with the
// candidate record holding its line.
int main_dict_lookup(const char* reading);
// Reads the main-dictionary line at a reverse-table offset into the
// candidate record; 0 (an empty record) when it cannot be read.
int read_main_line_at(uint32_t off);
// The first line of the personal dictionary fp whose key is reading, into
// the candidate record; 0 when there is none.
int personal_lookup(FILE* fp, const char* reading);
// Makes word (cut to a candidate's size) the one candidate of the record.
void set_only_candidate(const char* word);
// Makes the candidate record hold key and the words (each cut to a
// candidate's size, as many as the record holds), for the chooser.
void set_candidates(const char* key, const std::vector<std::string>& words);
// Moves candidate i to the front, the ones before it one place back.
void move_candidate_first(int i);
// Keeps entry as the glosa record.
void set_glosa_entry(const GlosaRecord& entry);

// Loads up to 255 slots from an index file; the slots not read stay 0.
// Returns 0 when the file cannot be opened.
int load_index(const char* path, uint32_t* slots);

// Paths of the token dictionary and token index of the current settings.dict_kind.
const char* token_dict_path();
const char* token_index_path();
extern const char* const glosa_path;
extern const char* const mydict_path;

// Start-up: the main index and dictionary, the reverse kanji table and the
// token index.  A missing main file or reverse table prints its message on
// standard output and ends the program with status 1.
void open_dictionaries();
// After a message that a DOS path could not be opened: the host path tried
// and why, and how to prepare the kanji directory when it is missing.
void explain_missing(const char* dos_path);
// The same steps without ending the program: returns 0 after the message.
int open_dictionaries_checked();
