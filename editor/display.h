// The editor's view of the text on the one Screen: which part of which line
// each row shows (lines wider than the screen wrapped over several rows, or
// with wrap off one row scrolled sideways with "$" where it goes on), the
// caret kept on the screen, the status line and the prompt-line message.
// Nothing here knows pixels; the Screen of the front end draws.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen.h"
#include "state.h"

// Forgets the view (test support).
void display_reset();
// Rows and columns of the text area.
int text_rows();
int text_cols();
// Wrap on: a line wider than the screen takes as many rows as it needs.
void set_wrap(bool on);
bool wrap_on();

// Ends the front end and the program with status 0.
[[noreturn]] void leaveeditor();
// The same with the given status (fatal errors after the screen opened).
[[noreturn]] void leaveeditor_status(int status);

// What a command asks to be drawn besides what the view finds changed:
// kRedrawScreen clears the screen and draws all of it again (after a help
// page or a look-up drew over it).  The other requests are kept for their
// callers; the view draws what changed in any case.
enum Redraw : unsigned {
    kRedrawCaret = 1,
    kRedrawScreen = 2,
    kRedrawLine = 4,
    kRedrawStatus = 8,
    kRedrawScrollUp = 16,
    kRedrawScrollDown = 32,
    kRedrawPrompt = 64,  // the prompt line cleared
};
void request_redraw(unsigned what);
// Draws the text rows, the status line and the caret as the state is now,
// moving the view only as far as the caret needs; sets pos.cursor_row.
// caret_width is 2 under a two-byte character in cursor mode; keep leaves
// the carets drawn before (the trail of a marked word).
void view_draw(int caret_width = 1, bool keep = false);
// The column of the caret on pos.cursor_row when the view last drew.
int view_caret_col();
// Someone drew over a text row (inline input's pending reading): the next
// view_draw draws it again.
void view_row_drawn_over(int row);
// Draws what was asked and what changed (view_draw with a one-column caret).
void draw_requests();
// The whole screen again.
void redrawscreen();
void statusline();

// The rows of a line as the view wraps it (one row with wrap off): where
// each row starts, found only as far as they are asked for, so a long line
// is not read to its end to show its first rows.  With end_row a line whose
// last row is full gets one more, empty row for a caret after its last
// character.  Valid until the text or the screen's size changes.
struct KnownRows;
class LineRows {
  public:
    explicit LineRows(int32_t line, bool end_row = false);
    // Whether the line has a row r.
    bool has(int r);
    // The offset row r starts at, and the one after its last character.
    int32_t start(int r);
    int32_t end(int r);
    // The row holding offset off (the last row for off at or after the end).
    int of(int32_t off);
    // The number of rows (reads the line to its end).
    int count();

  private:
    bool extra_row();
    int32_t line_;
    int32_t len_ = 0;
    KnownRows* known_ = nullptr;
    bool end_row_ = false;
    int extra_ = -1;
};
// The start of the character before offset col of line, found from the
// start of its row where the view knows it (a walk of one row, not back
// over the line's run of two-byte bytes, which in a line of kanji alone is
// the whole line).
int32_t char_before(int32_t line, int32_t col);
// Every row start of a line (test support).
std::vector<int32_t> line_rows(int32_t line, bool end_row = false);

// The program's name in katakana and the help banner, as EUC (written only
// by convert_titles).
struct Titles {
    char title_euc[16] = {};
    char banner_euc[64] = {};
};
extern const Titles& titles;
// Turns the JIS title strings into EUC (start-up step 1).
void convert_titles();
