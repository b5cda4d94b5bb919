// The viewer's word index: the stop words, the key order, the sorted table of
// word positions and its file "glosa.lex".
#pragma once
#include <cstdint>
#include <vector>

#include "sizes.h"

namespace peldo {

// The index (wordindex.cpp: read_index, build_index).  Slot 0 holds the
// dictionary's stamp, slots 1..count the text positions of the indexed
// words in key order, equal keys in text order.
struct WordIndex {
    std::vector<uint32_t> slots;
    int32_t count = 0;
};
extern const WordIndex& words;
void reset_word_index();

// Fills the stop-word list from the built-in text.
void load_stop_words();
// True for a byte that belongs to a word: a Latin letter or any byte of a
// two-byte character.
inline bool is_word_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
// Length of the word (run of word bytes) at text position p.
uint32_t word_length(uint32_t p);
// True when the word of len bytes at w is one of the stop words.
bool is_stop_word(const unsigned char* w, int len);
// Key order of the texts at two positions of the dictionary.
int16_t compare_at(uint32_t p1, uint32_t p2);
// Key order of two byte strings (at least 20 bytes readable or zero-ended).
int16_t key_compare(const unsigned char* a, const unsigned char* b);

enum class IndexState { valid, stale, missing };
// Reads the index file into the table and tells whether it fits the loaded
// text.
IndexState read_index(const char* path);
// Builds the index over the loaded text and writes "glosa.lex"; kGoOn or an
// exit status.
int build_index();
// Collects and sorts the index over the loaded text without writing it;
// false when the table cannot be had.
bool make_index();
// Writes slots 0..count to path with the shared atomic writer; false, after
// its message, on any failure.
bool write_index(const char* path);

}  // namespace peldo
