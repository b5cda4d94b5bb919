// The editor's screen: layout, graphics start and end, text rows, scrolling,
// the status line and the "Enter:" label.
#pragma once
#include "state.h"

constexpr int kScreenWidth = 640;  // width cleared by clearband and used for max_cols
constexpr int kCaretWidth = 720;   // width of the cleared caret band (the widest display)

// Restores the default (Hercules) layout and forgets the scroll buffer (test support).
void display_reset();
// Applies a "graphicstype" letter: c, e, v or h; any other is ignored.
void set_layout(char letter);
// Sets the width of a one-byte character and the widths derived from it.
void set_char_width(int half);

// Opens graphics (BGI directory from the environment); fatal on failure.
void initscreen();
// Closes graphics and ends the program with status 0.
[[noreturn]] void leaveeditor();
// Closes graphics and ends the program with the given status (fatal errors
// after graphics started).
[[noreturn]] void leaveeditor_status(int status);

// What a command asks to be drawn; the main loop draws it once, after the
// command (draw_requests).
enum Redraw : unsigned {
    kRedrawCaret = 1,        // the caret band of a row is cleared (request_caret_clear)
    kRedrawScreen = 2,       // the whole screen, cleared first
    kRedrawLine = 4,         // the current line on the cursor row
    kRedrawStatus = 8,       // the status line
    kRedrawScrollUp = 16,    // the rows moved up by one (request_scroll_up)
    kRedrawScrollDown = 32,  // the rows moved down by one (scrolldown)
    kRedrawPrompt = 64,      // the prompt line cleared, once its answer is taken
};
void request_redraw(unsigned what);
// Asks for the caret band of row to be cleared.
void request_caret_clear(int row);
// Asks for the rows to move up by one with shown drawn on the bottom row (scrollup).
void request_scroll_up(int32_t shown);
// Draws what was asked since the last call: the caret band, the prompt line,
// the scroll, the screen, the line, the status line, in that order.
void draw_requests();

void clearband(int y);
// y is the top of a caret band: row * row_pitch + glyph_size.
void clearcaret(int y);
void redrawscreen();
void redrawline();
// The screen after top_line moved down by one: the rows move up and shown
// (the line after the old bottom row; the end marker when it is no line of
// the text) is drawn on the bottom row.  The screen only draws; the caller
// moves top_line.
void scrollup(int32_t shown);
// The screen after top_line moved up by one: the rows move down and the new
// top line is drawn on row 0.
void scrolldown();
void statusline();
void enterlabel();
// Draws "^" at (x, the caret band of row).
void drawcaret(int x, int row);
// The y of the caret band of a row.
inline int caret_y(int row) { return row * row_pitch + glyph_size; }

// The program's name in katakana and the help banner, as EUC (written only
// by convert_titles).
struct Titles {
    char title_euc[16] = {};
    char banner_euc[64] = {};
};
extern const Titles& titles;
// Turns the JIS title strings into EUC (start-up step 1).
void convert_titles();
