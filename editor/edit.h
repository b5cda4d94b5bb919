// Line editing commands of cursor mode and the new-line operation shared with
// insert mode: open, delete, join, yank and put lines, clear to the end of a
// line, delete a character and add a blank.
#pragma once
#include "state.h"

// Empties the yank buffer (test support).
void edit_reset();

// Adds an empty line after the current one (after list_head in an empty text)
// and makes it current.  In insert mode the current line is split at the
// cursor and its tail moves to the new line.  Returns 1 when a line was added;
// 0 without a message at 9999 lines, or after "No memory left".
int open_line();
// o: open a line below and start insert mode on it.
void open_line_command();
// Removes the current line into the yank buffer.
void delete_line();
// d
void delete_line_command();
// j: appends the next line to the current one.
void join_lines();
// y
void yank_line();
// Puts the yank buffer as a new line below the current one.
void put_line();
// p
void put_line_command();
// D
void clear_to_eol();
// x
void delete_char();
// s: a blank before the character under the cursor.
void add_space();
