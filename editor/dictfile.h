// Dictionary-side files of the editor: the working records, the index
// slots and the opening of the long-lived dictionary files at start-up.  The
// parsers are in the text core (dictparse.h).
#pragma once
#include <cstdint>
#include <cstdio>

#include "dictparse.h"

// The working records, overwritten by every read.
extern CandidateRecord cand_rec;
extern GlosaRecord glosa_rec;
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

// Loads up to 255 slots from an index file; the slots not read stay 0.
// Returns 0 when the file cannot be opened.
int load_index(const char* path, uint32_t* slots);

// Paths of the token dictionary and token index of the current settings.dict_kind.
const char* token_dict_path();
const char* token_index_path();
extern const char* const revtab_path;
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
