// The position in the text and the editor's side of the text core: line
// numbers as positions (a position on a line follows that line when lines
// are added or removed before it), the insertion at the cursor and the
// messages of failed edits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state.h"
#include "textstore.h"

// The position before the first line (the old list head).
constexpr int32_t kHeadLine = -1;

// A module that keeps a line number of its own (a search match) follows the
// changes of the text: count lines were added at line at (count > 0) or
// removed from it on (count < 0).  Each follower is added once.
using LineFollower = void (*)(const Change& c, int32_t at, int32_t count);
void add_line_follower(LineFollower f);

// Forgets every line and position (test support); create_store starts a new text.
void linestore_reset();
// Starts the empty text and the change observer of the positions.
void create_store();

// The first and the last line of the text; end_line() and kHeadLine in an empty text.
inline int32_t first_line() { return 0; }
inline int32_t last_line() { return store_lines() - 1; }
// The position after the last line (the old list tail).
inline int32_t end_line() { return store_lines(); }
// 1 when no line is in the text.
inline int text_empty() { return store_lines() == 0 ? 1 : 0; }
// 1 when n is a line of the text.
inline int is_text_line(int32_t n) { return n >= 0 && n < store_lines() ? 1 : 0; }

// The writers of pos: the commands move the cursor and the view with these.
void set_cur_line(int32_t line);
void set_top_line(int32_t line);
// Makes line the current line and the top line of the screen.
void set_cur_and_top(int32_t line);
void set_cursor_col(int col);
void set_cursor_row(int row);
void set_caret_x(int x);
// 1 while the text differs from the one last read or written: derived from
// the history of changes, so an edit undone to the saved text is no change.
int text_modified();
// The text as it stands is the one in its file (after a load or a save).
void note_text_saved();

// Puts pos.cursor_col on a character boundary of pos.cur_line after a move
// (last is its last character index) and sets pos.caret_x (its column).
void fix_column(int last);

// Inserts bytes at pos.cursor_col of pos.cur_line and moves pos.cursor_col past them; with
// two_byte set, bit 7 of every inserted byte is set on the way in.  0 after
// the memory messages.
int insert_text(const char* bytes, int two_byte);
// Inserts dictionary text (EUC-JP, possibly with ASCII parts) at the cursor
// as it is and advances pos.caret_x by its length; 0 when the line could not take it.
int insert_euc(const char* s);
// Posts the message of a failed edit (notice.h: the main loop shows it);
// mem_message follows the allocation message when memory ran out.  Returns
// 1 for Done.
int edit_ok(EditStatus s, const char* mem_message);
