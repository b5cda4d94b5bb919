// Shared state of the graphics emulation and the hooks between its modules.
// Not for the programs: they use graphics.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scancodes.h"

constexpr int kPaletteSize = 16;

// One entry of the real palette, 8 bits a channel.
struct Rgb {
    uint8_t r, g, b;
};
extern const Rgb kPalette[kPaletteSize];

// The framebuffer: one palette index a pixel, row by row.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
// Framebuffer of the open graphics mode; empty while graphics is closed.
extern Screen g_screen;

// A key script item: a key byte (0..255) or a screen shot to take when the
// reader reaches it.
struct ScriptItem {
    int key;           // -1 for a shot
    std::string shot;  // file of a shot
};

// Parses key script text.  On an error returns false with a message naming
// the offending token in *error.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error);

// Terminal key read (raw mode, no echo) for getch before graphics is open.
// Returns -1 at the end of input.
int terminal_read_key();
// Forgets any pending bytes of an escape sequence.
void terminal_reset();

// The SDL window.  sdl_display_available probes (once) whether a real
// display can be opened; the others act on the window of the open mode.
bool sdl_display_available();
bool sdl_open(int width, int height, const char* title);
void sdl_present();
// Waits for one key; returns its byte, or 256 + scan code for an extended
// key.  Calls the close handler when the window is closed.
int sdl_wait_key(void (*close_handler)());
void sdl_close();
void sdl_reset();
// SDL's text of its last error.
const char* sdl_error();
