// The reverse kanji table "\kanji\revtab": 7000 records of 8 little-endian
// 32-bit offsets of main-dictionary lines in which a kanji stands alone as a
// candidate.  Record n belongs to the kanji whose jis2index is n.  Its
// layout is in dictformat.h, shared with tabgen.
#pragma once
#include <cstdint>
#include <cstdio>

#include "dictparse.h"

// The record last read by getrecord, written only by this module (the table
// itself stays open here, private, for the whole run).
struct RevRecord {
    uint32_t rev_record[kRevSlots] = {};
};
extern const RevRecord& revtab;
// The table's DOS path.
extern const char* const revtab_path;

// Closes the table and clears the record (test support).
void revtab_reset();
// Opens "\kanji\revtab"; 0 when it cannot be opened.
int open_revtab();
// Reads record n into rev_record; 0 when it cannot be read.
int read_revrecord(long n);
// Reads record n; when it cannot be read shows why on the prompt line
// (waiting for a key) and returns 0, and the editor goes on.
int getrecord(long n);
