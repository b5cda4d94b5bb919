// Emulated graphics library and one-key keyboard for the editor and the viewer.
//
// The operations keep the classic names and arguments so the program code reads
// as it would on the original adapters.  Everything draws into one framebuffer
// of palette indices; a display backend (an SDL2 window, or memory only)
// shows it whenever the program waits for a key.
//
// Environment:
//   BGI_ADAPTER  cga | ega | herc | att400 | vga   adapter reported by detectgraph
//   BGI_DISPLAY  sdl (default) | headless
//   BGI_KEYS     file of keys to read instead of the keyboard (key script)
//   BGI_SHOT     PNG file written with the screen when graphics is closed
//                (also when the key script runs out while graphics is open)
//   SDL_VIDEODRIVER  when set, whatever SDL driver it names counts as a
//                display, even the invisible "offscreen" one (for tests)
//
// Key script syntax: every byte stands for itself except line ends, which
// are ignored, and the tokens <Enter> <Esc> <BS> <Tab> <LF> <lt> <F1>..<F12>
// <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>
// <Alt-a>..<Alt-z> <Ctrl-a>..<Ctrl-z> <Byte:HH> and <Shot:FILE> (saves the
// screen as a PNG file when the reader reaches it).  A script that runs out
// ends the program with status 120, an unknown token with status 2.
#pragma once
#include <cstddef>
#include <string>

// Driver numbers of the emulated adapters.
enum { DETECT = 0, CGA = 1, EGA = 3, HERCMONO = 7, ATT400 = 8, VGA = 9 };
// Mode numbers of the high-resolution mode of each adapter.
enum { CGAHI = 4, EGAHI = 1, HERCMONOHI = 0, ATT400HI = 5, VGAHI = 2 };
// graphresult codes.
enum {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grInvalidDriver = -4,
    grInvalidMode = -10
};
// Fill, line and put styles.
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum { SOLID_LINE = 0 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum { COPY_PUT = 0 };
// Colours of the standard 16-colour palette.
enum {
    BLACK = 0,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};

void detectgraph(int* driver, int* mode);
void initgraph(int* driver, int* mode, const char* driver_path);
int graphresult();
const char* grapherrormsg(int code);
void closegraph();
void cleardevice();
int getmaxx();
int getmaxy();
void moveto(int x, int y);
int getx();
int gety();
void setcolor(int colour);
int getcolor();
void outtext(const char* text);
void outtextxy(int x, int y, const char* text);
void putpixel(int x, int y, int colour);
int getpixel(int x, int y);
void setfillstyle(int pattern, int colour);
void bar(int left, int top, int right, int bottom);
void setlinestyle(int style, unsigned pattern, int thickness);
void rectangle(int left, int top, int right, int bottom);
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* buf);
void putimage(int left, int top, const void* buf, int op);

// One key without echo: an ordinary key gives its byte, an extended key gives 0
// and then its PC scan code on the next call.  Before graphics is open the key
// is read from the terminal in raw mode (or from the key script).  When the key
// script runs out the program ends with status 120.
int getch();

#include "coreleft.h"

// Name shown in the window title; set once by main() before initgraph.
void bgi_set_program_name(const char* name);

// Saves the framebuffer as a PNG file in the real palette colours, one image
// pixel per screen pixel.  Returns false (and leaves no file) on failure.
bool bgi_save_png(const char* path);

// Called when the user closes the window.  The handler decides what happens
// (the editor treats it like its quit command); without one, closing the
// window is ignored so no text is ever lost silently.
void bgi_set_close_handler(void (*handler)());

// Test support: forget every state (framebuffer, position, colours, pending
// keys, key script) as if the program had just started.
void bgi_reset();
// Test support: take keys from this script text instead of BGI_KEYS.
void bgi_set_key_script(const std::string& script);
