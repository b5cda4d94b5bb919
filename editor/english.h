// The editor and the glosa file: English search (ALT-e), the dictionary-entry
// skeleton (ALT-d), the look-up of a marked word or of the kanji under the
// cursor (F7, F8), and new English entries appended to the glosa file.
#pragma once
#include <cstdio>
#include "prompt.h"

constexpr int kEnglishAnswerMax = 39;  // characters of one English answer
constexpr int kEnglishListMax = 119;   // bytes of the "/word/word/" list
constexpr int kMarkedWordMax = 80;     // bytes of a marked word
constexpr int kMeaningRowCol = 16;     // column of the first meaning on the prompt line
constexpr int kMeaningRowStop = 70;    // the meaning row ends after column 70
constexpr int kAddEnglishCol = 50;     // column of "Add English? "

// Cursor-mode key codes of F7 and F8.
constexpr int kKeyF7 = kExt + kScanF7, kKeyF8 = kExt + kScanF8;

// Test support; nothing persists between calls.
void english_reset();

// ALT-e: offers every glosa entry with a meaning that contains word (folded
// to lower case); 1 with the chosen headword as the only candidate.
int english_search(const char* word);
// Shows every entry of fp whose headword is word; 1 when the last one shown
// was answered with Esc or Enter.  Closes fp.
int headword_search(FILE* fp, const char* word);
// ALT-d: inserts "k [r] /" unless an existing entry of k is accepted; 1 when
// the skeleton was inserted.
int insert_skeleton(const char* k, const char* r);

// Cursor-mode F7 and F8 (key codes kKeyF7, kKeyF8).
void kanji_lookup_command(int key);
// Looks up word w with F7 or F8.
void marked_word_lookup(const char* w, int key);
// Shows w's reading when w is a headword of the token dictionary fp; closes fp.
int token_lookup(FILE* fp, const char* w);
// Shows the readings of the kanji at byte p of the current line; 1 when shown.
int show_kanji_readings(int p);
// Offers the readings of kanji w in turn; 1 with the chosen line in the
// candidate record.
int reading_choice(const char* w);
// Asks for English words and appends one glosa line; 1 when a line was written.
int add_english(int found, const char* w);
int add_english_kanji(const char* w);

// Builds the glosa line "head [reading] list\n" in out (outsize bytes); 0 when
// it does not fit.
int build_glosa_line(const char* head, const char* reading, const char* list, char* out,
                     int outsize);
// Appends one whole line to the glosa file: the line is written with one
// write and, when anything fails, the file is cut back to its old length.
// Returns 1, or 0 after the message on the prompt line.
int append_glosa_line(const char* line);
