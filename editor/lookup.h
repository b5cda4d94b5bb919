// Kana-to-kanji look-up: the main-dictionary look-up, the look-up dispatch by
// lookup key, the candidate chooser on the prompt line, and the two entries
// used by insert mode (dictionary_lookup) and the search prompt
// (lookup_for_search).
#pragma once
#include "dictfile.h"

constexpr int kChooserPage = 16;  // most candidates on one page; fewer when they do not fit

// Columns of the chooser on the prompt line: the candidates are spaced one
// and a half prompt-line columns to a column of their own.
constexpr int kChooserQuestionCol = 18;  // the "?" that stands for no candidate
constexpr int kChooserBaseCol = 15;      // candidate column c starts at 15 + 3c/2
constexpr int kChooserFirstColumn = 4;

// Forgets the chooser's page and selection (test support).
void lookup_reset();

// Looks reading up in the dictionaries of a lookup key (scan code): the main
// dictionary and then, when settings.use_mydict is on, the personal dictionary; the
// personal dictionary alone for ALT-o; the English search for ALT-e.
int lookup_by_key(int key, const char* reading);

// The candidate chooser over the candidate record: the chosen number 1..count,
// or 0 when none was chosen.
int choose_candidate();

// Turns a typed lookup input into the EUC-JP reading: a final capital letter
// becomes the okurigana letter (appended in lower case), the rest is
// converted with convert_romaji.  Returns 0 when the conversion fails (out
// then holds what was converted, as EUC-JP).  *okuri receives the letter or 0.
int prepare_reading(const char* input, char* out, int outsize, int* is_jis, int* okuri);

// Insert mode: converts, looks up by lookup_key, lets the user choose and
// inserts the choice at the cursor.  Returns 1 when something was inserted.
int dictionary_lookup(const char* input, int* is_jis);
// The look-up of dictionary_lookup after the conversion: reading (EUC-JP,
// with the okurigana letter okuri at its end when okuri is not 0) looked up
// by the lookup key's scan code, chosen and inserted.  1 when something was
// inserted.
int lookup_and_insert(int key, const char* reading, int okuri);
// Search prompt: as dictionary_lookup, but the chosen candidate goes to out
// (outsize bytes).  0 when the conversion failed, nothing was found (out holds
// the reading) or nothing was chosen.
int lookup_for_search(const char* input, char* out, int outsize);
