// Goto and the text searches of cursor mode.
#pragma once
#include "state.h"
#include "textstore.h"

constexpr int kSearchMax = 79;        // bytes of search text, NUL not counted
constexpr int kSearchAnswerMax = 80;  // characters of one "Fsearch: " answer
constexpr int kGotoAnswerMax = 9;     // digits of a "Goto Line: " answer: files pass 99,999 lines
constexpr int kLookupInputMax = 29;   // longest answer handed to a dictionary lookup
constexpr int kSearchForward = '/';
constexpr int kSearchBackward = '?';

// Forgets the search text and the last match (test support).
void search_reset();

// g: asks "Goto Line: " and makes that line (counted from 0) current and top.
void gotoline();
// / or ?: builds a new search text piece by piece from prompt-line answers,
// then searches in that direction.  1 when a match was found.
int searchinput(int direction);
// n, N, and the end of searchinput: the next occurrence of search.search_text from
// the current line.  On a match sets pos.cur_line, pos.top_line, pos.cursor_col and the
// match position; 1 when found.
int findnext(int direction);
// Appends piece to search.search_text; 0 (text unchanged) when it would pass kSearchMax.
int append_search_piece(const char* piece);
// Follows a change of the text: count lines were added at line at (count
// > 0) or removed from it on (count < 0); a match on a removed line is
// forgotten.
void search_note_change(const Change& c, int32_t at, int32_t count);

// The search state (search.cpp).
struct SearchState {
    char search_text[kSearchMax + 1] = {};
    int32_t match_line = -1;  // line of the last match, -1 none
    int32_t match_end = 0;
};
extern const SearchState& search;
