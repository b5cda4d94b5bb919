// The front ends the programs can show themselves on, and the one chosen
// at start: a property of a front end is read from its row of one table.
//
// Chosen by, first to last: bgi_choose_terminal() (the programs' -t),
// BGI_DISPLAY (sdl, headless or terminal), and else the terminal when no
// display can be opened and standard input and output are both a terminal;
// otherwise the window (which, without a display, says so and ends).
#pragma once
#include <cstdint>

enum class FrontEndKind : uint8_t { Window, Headless, Terminal };

// How a front end reaches a clipboard.
enum class ClipboardWay : uint8_t {
    Desktop,        // the window system's, through SDL
    File,           // the file BGI_CLIPBOARD names
    FileOrDesktop,  // that file when it is named, else the window system's when there is one
};

struct FrontEnd {
    FrontEndKind kind;
    const char* name;  // its BGI_DISPLAY value
    bool window;       // draws in an SDL window, so needs a display
    bool text_cells;   // draws text in the cells of a terminal
    ClipboardWay clipboard;
    bool osc52;  // a copy is also sent to the terminal (OSC 52)
};

// The front end of this run, chosen the first time it is asked for.
const FrontEnd& front_end();
// The command line asked for the terminal (-t); call before front_end().
void bgi_choose_terminal();
// Forgets the choice (test support).
void front_end_reset();
