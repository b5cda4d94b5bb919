// The viewer's search dialogue: the search line, the pages of matching lines
// and the questions between them, drawn through a ViewScreen.
#pragma once
#include <cstdint>

#include "viewscreen.h"

namespace peldo {

// Where the next character of a listed line goes (page.cpp: draw_line,
// one_search).  wrap_col is the column a wrapped line goes on from: three
// columns after the line's last two-byte character so far, kept across
// lines and searches; pending is the first byte of a two-byte character
// whose second byte is still to come, 0 when none.
struct Pen {
    int row = 0;
    int col = 0;
    int wrap_col = 0;
    unsigned char pending = 0;
};
extern const Pen& pen;
void reset_page();
// Puts the pen at the start of row (for tests).
void set_pen(int row, int col);

// Draws the dictionary line starting at text position start from the pen on.
void draw_line(ViewScreen& screen, uint32_t start);
// Runs one search from the key prompt to its end; true when the user quits.
bool one_search(ViewScreen& screen);

}  // namespace peldo
