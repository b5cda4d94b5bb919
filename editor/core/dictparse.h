// Parsing of the dictionary files: the candidate and glosa line readers,
// the first-byte index and the reverse-table records, on streams the caller
// opened.
//
// Candidate line:  key " /" cand "/" cand "/" ... LF
// Glosa line:      headword [" [" reading "]"] " /" meaning "/" ... LF
// The raw line reader, the index-byte rules and the index layout are in
// dictformat.h, shared with the index tools.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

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

// The longest start of s of at most cap bytes that ends on a character
// boundary (a two-byte EUC-JP character is never cut).
std::string_view char_prefix(std::string_view s, size_t cap);

// Parses a raw line into a record.  Every field is cut at its size on a
// character boundary; extra candidates and meanings are dropped; a line
// without a blank or without "/" gives an empty record.
void parse_candidate_line(const char* text, int len, CandidateRecord* rec);
void parse_glosa_line(const char* text, int len, GlosaRecord* rec);

// Reads the next line into the record; 1 when a line was read, 0 at end of file.
int read_candidate_line(FILE* fp, CandidateRecord* rec);
int read_glosa_line(FILE* fp, GlosaRecord* rec);

// Positions fp at the first line of the key's section; 0 when the slot is 0
// (the key is not in the file) or the seek fails.
int find_section(FILE* fp, const uint32_t* slots, const char* key, IndexRule rule);

// Reads up to 255 slots of an index file from fp; the slots not read stay 0.
void read_index(FILE* fp, uint32_t* slots);

// Reads record n of the reverse kanji table into rec; 0 when it cannot be read
// (rec is then all 0).
int read_revtab_record(FILE* fp, long n, uint32_t* rec);
// Record number of an EUC-JP two-byte character: jis2index of its JIS code.
int revtab_record_of(unsigned char b0, unsigned char b1);

// The first line of the personal dictionary fp whose key is reading, parsed
// into rec; 0 when there is none.
int find_personal_entry(FILE* fp, const char* reading, CandidateRecord* rec);
