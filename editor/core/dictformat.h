// The dictionary file format, shared by the editor, which reads the
// dictionaries and their indexes, and by the tools that write the indexes
// (lemdex, pardex, tabgen).  Nothing here draws or needs a screen.
//
// Candidate line:   key " /" cand "/" cand "/" ... LF
// First-byte index: 255 little-endian 32-bit offsets, slot k = first line
// whose index byte is k, 0 = no such line.
// Reverse table:    7000 records of 8 little-endian 32-bit line offsets.
#pragma once
#include <cstdint>
#include <cstdio>

// Fixed sizes of a dictionary line and of the index files.
constexpr int kDictLineMax = 511;               // bytes of one dictionary line, LF included
constexpr int kDictLineBuf = kDictLineMax + 1;  // the fixed line buffer with its NUL
constexpr int kSlots = 255;                     // index bytes 0..254; 255 has no slot
constexpr int kIndexFileBytes = kSlots * 4;     // 1020 bytes of an index file

// Fields of a line that a record holds: longer ones are cut, later ones dropped.
constexpr int kKeyMax = 29;       // bytes of a candidate-line key
constexpr int kCandMax = 29;      // bytes of one candidate
constexpr int kMaxCands = 120;    // candidates kept from one line
constexpr int kHeadMax = 39;      // bytes of a glosa headword
constexpr int kReadingMax = 39;   // bytes of a glosa reading
constexpr int kMeaningMax = 99;   // bytes of one English meaning
constexpr int kMaxMeanings = 40;  // meanings kept from one line

// Layout of the reverse kanji table "\kanji\revtab".
constexpr int kRevRecords = 7000;  // records in the table
constexpr int kRevSlots = 8;       // offsets in one record
constexpr int kRevRecordBytes = kRevSlots * 4;
constexpr long kRevTableBytes = long(kRevRecords) * kRevRecordBytes;  // 224000
static_assert(kRevTableBytes == 224000);

// How the index byte of a key is taken.
enum IndexRule {
    MAIN_RULE = 0,   // the first byte below 0x80, else the second byte
    TOKEN_RULE = 1,  // the first byte
};

// One raw line as read from a dictionary file: at most kDictLineMax bytes of
// it, LF included when it fitted.  A longer line is cut there and the rest of
// it, up to its LF, is skipped, so the next read starts at a real line.
struct DictLine {
    char text[kDictLineBuf];
    int len;
};

// Reads the next raw line; 0 at end of file.
int read_dict_line(FILE* fp, DictLine* line);
// End of the line's content: the LF and a CR before it are not part of it.
int content_end(const char* text, int len);
// 1 when the raw line's key (the bytes before its first blank) is exactly key.
int line_key_is(const DictLine& line, const char* key);

// Index byte of a key by a rule; 255 means the key has no slot.
int index_byte(const char* key, IndexRule rule);
// 1 while a line with key lkey still belongs to the section of the sought key.
int in_section(const char* lkey, const char* sought, IndexRule rule);
