// The Screen of the window front end, drawn on the platform's graphics: the
// only part of the editor that knows pixels.  Its layouts ("graphicstype"),
// the row pitch, the caret band and the width of a one-byte character are
// here; glyphs come from the font files (fonts.h).
#pragma once
#include "screen.h"

constexpr int glyph_size = 16;
constexpr int row_pitch = glyph_size + 4;  // a row of glyphs and the caret band under it
constexpr int kScreenWidth = 640;          // width cleared by a band and used for the columns
constexpr int kCaretWidth = 720;           // width of the cleared caret band (the widest display)

// The window's layout, in pixels (set_layout, set_char_width).
struct ScreenLayout {
    int last_row = 14;  // the last text row
    int status_y = 302;
    int prompt_y = 324;
    int result_y = 324;
    int half_width = 8;  // width of a one-byte character
    int full_width = 16;
    int max_cols = 80;  // one-byte characters on a row
};
extern const ScreenLayout& layout;

// Restores the default (Hercules) layout (test support).
void window_layout_reset();
// Applies a "graphicstype" letter: c, e, v or h; any other is ignored.
void set_layout(char letter);
// Sets the width of a one-byte character and the widths derived from it.
void set_char_width(int half);
// Derives half_width, full_width and max_cols from settings.fonthalfsize.
void set_metrics();

// Opens graphics (BGI directory from the environment); fatal on failure.
void initscreen();
// Opens the window of the program name (initscreen); closing it calls on_close.
void open_window(const char* name, void (*on_close)());
// The window's Screen (graphics must be open to draw on it).
Screen& window_screen();

// Drawing on the window, for the window screen and its tests.
// Draws the glyph of a JIS code with its top-left corner at (x, y) in colour 3.
void drawglyph(int x, int y, unsigned code);
// Draws a NUL-terminated mixed string of one-byte and EUC two-byte
// characters from (x, y), clipped at max_cols byte positions; returns x
// after the last character drawn.
int drawstring(int x, int y, const char* s);
// Clears the 16 x 16 cell at (x, y).
void erasecell(int x, int y);
