// Goto and the text searches of cursor mode.
#pragma once
#include "state.h"

constexpr int kSearchMax = 79;        // bytes of search text, NUL not counted
constexpr int kSearchAnswerMax = 80;  // characters of one "Fsearch: " answer
constexpr int kGotoAnswerMax = 5;     // characters of a "Goto Line: " answer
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
// n, N, and the end of searchinput: the next occurrence of search_text from
// the current line.  On a match sets cur_line, top_line, cursor_col and the
// match position; 1 when found.
int findnext(int direction);
// Appends piece to search_text; 0 (text unchanged) when it would pass kSearchMax.
int append_search_piece(const char* piece);
// A line record leaves the text: a match there is forgotten.
void search_forget_line(const Line* rec);

extern char search_text[kSearchMax + 1];
extern Line* match_line;
extern int16_t match_end;
