// Dictionary-side files of the editor: the candidate and glosa line readers,
// the first-byte index look-up and the opening of the long-lived dictionary
// files at start-up.
//
// Candidate line:  key " /" cand "/" cand "/" ... LF
// Glosa line:      headword [" [" reading "]"] " /" meaning "/" ... LF
// The raw line reader, the index-byte rules and the index layout are in
// dictformat.h, shared with the index tools.
#pragma once
#include <cstdint>
#include <cstdio>

#include "dictformat.h"

// The editor's parse of one candidate line.
struct CandidateRecord {
    char key[kKeyMax + 1];
    char cand[kMaxCands][kCandMax + 1];
    int16_t len[kMaxCands];
    int16_t count;
};
static_assert(sizeof(CandidateRecord) ==
              (kKeyMax + 1) + kMaxCands * (kCandMax + 1) + kMaxCands * 2 + 2);

// The editor's parse of one glosa line.
struct GlosaRecord {
    char head[kHeadMax + 1];
    char reading[kReadingMax + 1];
    char meaning[kMaxMeanings][kMeaningMax + 1];
    int16_t count;
};
static_assert(sizeof(GlosaRecord) ==
              (kHeadMax + 1) + (kReadingMax + 1) + kMaxMeanings * (kMeaningMax + 1) + 2);

// The working records, overwritten by every read.
extern CandidateRecord cand_rec;
extern GlosaRecord glosa_rec;
// Slot arrays of the main index and the token index.
extern uint32_t main_slots[kSlots];
extern uint32_t token_slots[kSlots];
// The main dictionary, open for the whole run.
extern FILE* main_dict_fp;

// Closes the long-lived files and clears the records and slots (test support).
void dictfile_reset();

// Parses a raw line into a record.  Every field is cut at its size on a
// character boundary; extra candidates and meanings are dropped; a line
// without a blank or without "/" gives an empty record.
void parse_candidate_line(const char* text, int len, CandidateRecord* rec);
void parse_glosa_line(const char* text, int len, GlosaRecord* rec);

// Copies at most cap bytes of src (at most n bytes for the _n form) into dst
// of cap + 1 bytes, cut on a character boundary.
void copy_chars(char* dst, int cap, const char* src);
void copy_chars_n(char* dst, int cap, const char* src, int n);

// Reads the next line into the record; 1 when a line was read, 0 at end of file.
int read_candidate_line(FILE* fp, CandidateRecord* rec);
int read_glosa_line(FILE* fp, GlosaRecord* rec);

// Positions fp at the first line of the key's section; 0 when the slot is 0
// (the key is not in the file) or the seek fails.
int find_section(FILE* fp, const uint32_t* slots, const char* key, IndexRule rule);

// Loads up to 255 slots from an index file; the slots not read stay 0.
// Returns 0 when the file cannot be opened.
int load_index(const char* path, uint32_t* slots);

// Paths of the token dictionary and token index of the current dict_kind.
const char* token_dict_path();
const char* token_index_path();
extern const char* const revtab_path;
extern const char* const glosa_path;
extern const char* const mydict_path;

// Start-up: the main index and dictionary, the reverse kanji table and the
// token index.  A missing main file or reverse table prints its message on
// standard output and ends the program with status 1.
void open_dictionaries();
// The same steps without ending the program: returns 0 after the message.
int open_dictionaries_checked();
