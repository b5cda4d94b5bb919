// The graphics emulation: adapters, the framebuffer operations and getch.
#include "graphics.h"

#include <strings.h>
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atomicfile.h"
#include "bgi_internal.h"
#include "font8x8.h"
#include "frontend.h"
#include "tty.h"

// Emulates 16-colour graphics adapters on a framebuffer of one byte a pixel. initgraph checks the
// mode against a table, opens the window or terminal the front end calls for and sizes g_screen;
// the drawing calls then work on g_screen and the state in st, clipped to the screen. A window is
// brought up to date when next_key is about to deliver a key. Keys come from a script when one is
// active, else from the window, the terminal or standard input. closegraph empties g_screen, so
// later drawing clips to nothing.
const Rgb kPalette[kPaletteSize] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

Screen g_screen;

namespace {

constexpr int kDefaultColour = WHITE;
constexpr int kScriptExhaustedStatus = 120;  // tests tell a finished script from a crash
constexpr int kBadScriptStatus = 2;
constexpr size_t kImageHeader = 4;  // width and height, 16 bits each, little-endian

// The graphics modes of the emulated adapters.
struct AdapterMode {
    int driver;
    int mode;
    int width;
    int height;
};
// A driver is known when it has at least one row here, while a mode is valid only as a driver and
// mode pair; initgraph reports the two failures with different codes. Each pair in kAdapterNames
// needs a row here too, or detection would lead to an invalid mode.
constexpr AdapterMode kModes[] = {
    {CGA, 0, 320, 200},     {CGA, 1, 320, 200},
    {CGA, 2, 320, 200},     {CGA, 3, 320, 200},
    {CGA, CGAHI, 640, 200}, {EGA, 0, 640, 200},
    {EGA, EGAHI, 640, 350}, {HERCMONO, HERCMONOHI, 720, 348},
    {ATT400, 0, 320, 200},  {ATT400, 1, 320, 200},
    {ATT400, 2, 320, 200},  {ATT400, 3, 320, 200},
    {ATT400, 4, 640, 200},  {ATT400, ATT400HI, 640, 400},
    {VGA, 0, 640, 200},     {VGA, 1, 640, 350},
    {VGA, VGAHI, 640, 480},
};

// What BGI_ADAPTER may name and what detection then reports.
struct AdapterName {
    const char* name;
    int driver;
    int mode;
};
constexpr AdapterName kAdapterNames[] = {
    {"cga", CGA, CGAHI},          {"ega", EGA, EGAHI}, {"herc", HERCMONO, HERCMONOHI},
    {"att400", ATT400, ATT400HI}, {"vga", VGA, VGAHI},
};

struct GraphState {
    bool open = false;
    bool sdl = false;  // the open mode shows in an SDL window
    bool tty = false;  // the open mode is the terminal front end's
    int result = grOk;
    int x = 0, y = 0;
    int colour = kDefaultColour;
    int fill_pattern = SOLID_FILL;
    int fill_colour = kDefaultColour;
    int thickness = NORM_WIDTH;
    // Scan code the next getch call returns after the 0 of an extended key; -1 when none waits.
    int pending_scan = -1;
    // Set once BGI_KEYS was looked at or a script was given, so the variable is consulted at most
    // once until bgi_reset.
    bool script_loaded = false;
    bool script_active = false;
    std::vector<ScriptItem> script;
    size_t script_pos = 0;
    std::string program_name = "kanji";
    void (*close_handler)() = nullptr;
};
GraphState st;

const AdapterMode* find_mode(int driver, int mode) {
    for (const AdapterMode& m : kModes)
        if (m.driver == driver && m.mode == mode) return &m;
    return nullptr;
}

bool known_driver(int driver) {
    for (const AdapterMode& m : kModes)
        if (m.driver == driver) return true;
    return false;
}

// The adapter detection reports when a display is there.
void configured_adapter(int* driver, int* mode) {
    *driver = VGA;
    *mode = VGAHI;
    // The name is matched without regard to case; when it is unset, empty or unknown, the VGA
    // values stored above stand.
    const char* a = std::getenv("BGI_ADAPTER");
    if (a == nullptr || *a == '\0') return;
    for (const AdapterName& n : kAdapterNames) {
        if (strcasecmp(a, n.name) == 0) {
            *driver = n.driver;
            *mode = n.mode;
            return;
        }
    }
    std::fprintf(stderr,
                 "BGI_ADAPTER: unknown adapter \"%s\" (cga, ega, herc, att400 or vga); using vga\n",
                 a);
}

// Only a front end that draws in a window depends on the SDL probe; the others count as available.
bool display_available() { return !front_end().window || sdl_display_available(); }

// The hint after a failed start for want of a display.  The programs print
// their own message about the failure first and then end, so the hint is
// written when the program exits, as the line after theirs.
constexpr size_t kHintMax = 256;  // the hint line, with the program name
char no_display_hint[kHintMax];

void print_no_display_hint() {
    if (no_display_hint[0] == '\0') return;
    // Puts the program's own buffered message out before the hint.
    std::fflush(stdout);
    std::fputs(no_display_hint, stderr);
}

// The text is built now, with the present program name, and cut to the buffer if too long.
// Repeated failures overwrite it but register the exit function once, so one line is printed; if
// registering fails, the next call tries again.
void note_no_display() {
    static bool registered = false;
    std::snprintf(no_display_hint, sizeof no_display_hint,
                  "%s: no display to open a window on: run it on a desktop (DISPLAY or "
                  "WAYLAND_DISPLAY names it), or set BGI_DISPLAY=headless to run without a "
                  "window\n",
                  st.program_name.c_str());
    if (!registered) registered = std::atexit(print_no_display_hint) == 0;
}

inline bool on_screen(int x, int y) {
    return x >= 0 && y >= 0 && x < g_screen.width && y < g_screen.height;
}

inline void plot(int x, int y, int colour) {
    // The cast widens the product before the row offset is added. The colour keeps its low four
    // bits, so 17 is stored as 1 and a stored index stays inside kPalette.
    if (on_screen(x, y)) g_screen.pixels[size_t(y) * g_screen.width + x] = uint8_t(colour & 0x0F);
}

// Both corners are included and may come in either order. On a 640 pixel wide screen, -5 to 700 is
// clipped to 0 to 639, and each row sets 640 bytes.
void fill_rect(int left, int top, int right, int bottom, int colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right >= g_screen.width) right = g_screen.width - 1;
    if (bottom >= g_screen.height) bottom = g_screen.height - 1;
    // A rectangle wholly beside the screen ends up reversed: 700 to 710 on a width of 640 becomes
    // 700 to 639, whose length would wrap as a size_t. One wholly above or below needs no test, as
    // the loop then runs no rows.
    if (left > right) return;
    for (int y = top; y <= bottom; ++y)
        std::memset(&g_screen.pixels[size_t(y) * g_screen.width + left], colour & 0x0F,
                    size_t(right - left + 1));
}

void draw_char(int x, int y, unsigned char ch) {
    for (int r = 0; r < kFont8x8Size; ++r) {
        unsigned char bits = font8x8_row(ch, r);
        // Only set bits are plotted, so the background shows through the gaps of a glyph. Column 0
        // tests 0x80 and column 7 tests 0x01.
        for (int c = 0; c < kFont8x8Size; ++c)
            if (bits & (0x80u >> c)) plot(x + c, y + r, st.colour);
    }
}

void draw_text(int x, int y, const char* text) {
    // Each byte advances one cell, control bytes and bytes without a glyph included; there is no
    // line wrapping.
    for (const char* p = text; *p != '\0'; ++p, x += kFont8x8Size)
        draw_char(x, y, (unsigned char)*p);
}

[[noreturn]] void bad_script(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(kBadScriptStatus);
}

void set_script(const std::string& text) {
    std::string error;
    // A script that does not parse ends the process here, so the lines below see only a complete
    // item list.
    if (!parse_key_script(text, &st.script, &error)) bad_script(error);
    st.script_pos = 0;
    st.script_active = true;
    st.script_loaded = true;
}

// Takes the key script from BGI_KEYS the first time a key is wanted.
void load_script() {
    if (st.script_loaded) return;
    st.script_loaded = true;
    const char* path = std::getenv("BGI_KEYS");
    if (path == nullptr || *path == '\0') return;
    // Read through the guarded open: a FIFO or a device is refused at once.
    std::string text, why;
    if (!read_regular(path, &text, &why))
        bad_script(std::string("BGI_KEYS: cannot read key script ") + path + ": " + why);
    set_script(text);
}

// The next key: its byte, or 256 + scan code for an extended key.
int next_key() {
    load_script();
    // Shows what was drawn since the last key, also when the key will come from the script.
    if (st.open && st.sdl) sdl_present();
    if (st.script_active) {
        // Shots are taken on the way to the next key: with a shot followed by a key, one call
        // saves the picture and returns that key. A shot that cannot be saved is reported and the
        // script goes on.
        while (st.script_pos < st.script.size()) {
            const ScriptItem& item = st.script[st.script_pos++];
            if (item.key >= 0) return item.key;
            if (!bgi_save_png(item.shot.c_str()))
                std::fprintf(stderr, "key script: cannot save the screen to %s\n",
                             item.shot.c_str());
        }
        // The program ends here, so this is where graphics closes.
        closegraph();
        std::fflush(stdout);
        std::fprintf(stderr, "key script exhausted\n");
        std::exit(kScriptExhaustedStatus);
    }
    if (st.open && st.sdl) return sdl_wait_key(st.close_handler);
    if (st.open && st.tty) return tty_read_key();
    signals_poll();
    int c = terminal_read_key();
    if (c < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "getch: no more keys on standard input\n");
        std::exit(kScriptExhaustedStatus);
    }
    return c;
}

}  // namespace

void detectgraph(int* driver, int* mode) {
    if (!display_available()) {
        note_no_display();
        *driver = 0;
        *mode = 0;
        st.result = grNotDetected;
        return;
    }
    configured_adapter(driver, mode);
}

void initgraph(int* driver, int* mode, const char* /*driver_path*/) {
    // Opening again closes the old mode first, which also saves its picture when BGI_SHOT is set.
    if (st.open) closegraph();
    int d = *driver, m = *mode;
    if (d == DETECT) {
        detectgraph(&d, &m);
        if (d == 0) {
            st.result = grNotDetected;
            *driver = grNotDetected;
            return;
        }
    } else if (!known_driver(d)) {
        st.result = grInvalidDriver;
        *driver = grInvalidDriver;
        return;
    }
    // The pair is checked before a window or terminal is opened, so a refused mode leaves nothing
    // to close.
    const AdapterMode* am = find_mode(d, m);
    if (am == nullptr) {
        st.result = grInvalidMode;
        *driver = grInvalidMode;
        return;
    }
    const FrontEnd& fe = front_end();
    bool use_sdl = fe.window;
    std::string why;
    if (fe.text_cells && !tty_open(&why)) {
        std::fprintf(stderr, "%s: cannot draw in the terminal: %s\n", st.program_name.c_str(),
                     why.c_str());
        st.result = grNotDetected;
        *driver = grNotDetected;
        return;
    }
    // A caller that named its driver has not been through detectgraph, so the display is checked
    // here as well.
    if (use_sdl && !sdl_display_available()) {
        note_no_display();
        st.result = grNotDetected;
        *driver = grNotDetected;
        return;
    }
    if (use_sdl && !sdl_open(am->width, am->height, st.program_name.c_str())) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", st.program_name.c_str(),
                     sdl_error());
        st.result = grNotDetected;
        *driver = grNotDetected;
        return;
    }
    // From here on nothing can be refused: the mode counts as open only after its window or
    // terminal did open. Each pixel starts as index 0, in 640 by 480 that is 307200 bytes.
    g_screen.width = am->width;
    g_screen.height = am->height;
    g_screen.pixels.assign(size_t(am->width) * am->height, 0);
    st.open = true;
    st.sdl = use_sdl;
    st.tty = fe.text_cells;
    signals_install();
    *driver = d;
    *mode = m;
    st.x = st.y = 0;
    st.colour = kDefaultColour;
    st.fill_pattern = SOLID_FILL;
    st.fill_colour = kDefaultColour;
    st.thickness = NORM_WIDTH;
    st.result = grOk;
}

int graphresult() {
    // Reading the result clears it, so a second call returns grOk unless another failure came
    // between; a caller that needs the code twice must keep it.
    int r = st.result;
    st.result = grOk;
    return r;
}

const char* grapherrormsg(int code) {
    switch (code) {
        case grOk:
            return "No error";
        case grNoInitGraph:
            return "(BGI) graphics not installed";
        case grNotDetected:
            return "Graphics hardware not detected";
        case grInvalidDriver:
            return "Invalid device driver file";
        case grInvalidMode:
            return "Invalid graphics mode for selected driver";
        default:
            return "Graphics error";
    }
}

// Does nothing when no mode is open, so repeated calls are harmless. The BGI_SHOT picture is saved
// first, because the framebuffer is emptied at the end.
void closegraph() {
    if (!st.open) return;
    const char* shot = std::getenv("BGI_SHOT");
    if (shot != nullptr && *shot != '\0' && !bgi_save_png(shot))
        std::fprintf(stderr, "BGI_SHOT: cannot save the screen to %s\n", shot);
    if (st.sdl) sdl_close();
    if (st.tty) tty_close();
    st.open = false;
    st.sdl = false;
    st.tty = false;
    g_screen = Screen();
}

void cleardevice() {
    // Clears to index 0 whatever the fill style, and the drawing position returns to the top left
    // corner.
    std::fill(g_screen.pixels.begin(), g_screen.pixels.end(), 0);
    st.x = st.y = 0;
}

int getmaxx() { return g_screen.width - 1; }
int getmaxy() { return g_screen.height - 1; }

void moveto(int x, int y) {
    st.x = x;
    st.y = y;
}

int getx() { return st.x; }
int gety() { return st.y; }

void setcolor(int colour) { st.colour = colour & 0x0F; }
int getcolor() { return st.colour; }

void outtext(const char* text) {
    draw_text(st.x, st.y, text);
    // The position moves by the full text width even where the text was clipped: from x = 10,
    // three characters lead to 34. outtextxy leaves the position alone.
    st.x += kFont8x8Size * int(std::strlen(text));
}

void outtextxy(int x, int y, const char* text) { draw_text(x, y, text); }

void putpixel(int x, int y, int colour) { plot(x, y, colour); }

int getpixel(int x, int y) {
    // A point off the screen reads as 0, the same value as a black pixel.
    return on_screen(x, y) ? g_screen.pixels[size_t(y) * g_screen.width + x] : 0;
}

void setfillstyle(int pattern, int colour) {
    st.fill_pattern = pattern;
    st.fill_colour = colour & 0x0F;
}

void bar(int left, int top, int right, int bottom) {
    // EMPTY_FILL paints black whatever the fill colour; with any other pattern the bar is solid in
    // the fill colour.
    fill_rect(left, top, right, bottom, st.fill_pattern == EMPTY_FILL ? BLACK : st.fill_colour);
}

void setlinestyle(int /*style*/, unsigned /*pattern*/, int thickness) {
    // Any thickness other than THICK_WIDTH counts as NORM_WIDTH, so rectangle has two cases to
    // handle.
    st.thickness = thickness == THICK_WIDTH ? THICK_WIDTH : NORM_WIDTH;
}

void rectangle(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    int h = st.thickness / 2;  // a thick line lies one pixel each side of the coordinate
    // The corners were put in order first, so that h widens outwards. With h = 1, a rectangle from
    // 10,10 to 20,20 has a top edge over x 9 to 21 and y 9 to 11. The edges overlap at the
    // corners, which is harmless in one colour.
    fill_rect(left - h, top - h, right + h, top + h, st.colour);
    fill_rect(left - h, bottom - h, right + h, bottom + h, st.colour);
    fill_rect(left - h, top - h, left + h, bottom + h, st.colour);
    fill_rect(right - h, top - h, right + h, bottom + h, st.colour);
}

unsigned imagesize(int left, int top, int right, int bottom) {
    // Must agree with the layout getimage writes, since it tells the caller how large a buffer to
    // provide. Both edges count: 0,0 to 7,7 gives 4 + 8 * 8 = 68 bytes, in whichever order the
    // corners come.
    unsigned w = unsigned(std::abs(right - left)) + 1;
    unsigned h = unsigned(std::abs(bottom - top)) + 1;
    return unsigned(kImageHeader) + w * h;
}

void getimage(int left, int top, int right, int bottom, void* buf) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    unsigned w = unsigned(right - left) + 1, h = unsigned(bottom - top) + 1;
    // Each size has to fit the 16 bits of its header field.
    assert(w <= 0xFFFF && h <= 0xFFFF);
    uint8_t* out = static_cast<uint8_t*>(buf);
    // Low byte first: a width of 720 (0x02D0) is stored as 0xD0, 0x02.
    out[0] = uint8_t(w & 0xFF);
    out[1] = uint8_t(w >> 8);
    out[2] = uint8_t(h & 0xFF);
    out[3] = uint8_t(h >> 8);
    uint8_t* p = out + kImageHeader;
    // Row by row: the part on the screen copied whole, the rest read as 0.
    const int x0 = std::max(left, 0), x1 = std::min(right, g_screen.width - 1);
    // p moves on by a full row for rows off the screen too, so the image keeps the size its header
    // states.
    for (int y = top; y <= bottom; ++y, p += w) {
        if (y < 0 || y >= g_screen.height || x0 > x1) {
            std::memset(p, 0, w);
            continue;
        }
        // With left = -3 and right = 4, three zeros come first and five screen pixels follow from
        // p + 3.
        if (x0 > left) std::memset(p, 0, size_t(x0 - left));
        std::memcpy(p + (x0 - left), &g_screen.pixels[size_t(y) * g_screen.width + x0],
                    size_t(x1 - x0 + 1));
        if (x1 < right) std::memset(p + (x1 - left + 1), 0, size_t(right - x1));
    }
}

void putimage(int left, int top, const void* buf, int /*op*/) {
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    int w = in[0] | (in[1] << 8);
    int h = in[2] | (in[3] << 8);
    const uint8_t* p = in + kImageHeader;
    // Row by row, the part that falls on the screen; the image holds palette
    // indices already (0..15), as getimage read them.
    const int x0 = std::max(left, 0), x1 = std::min(left + w - 1, g_screen.width - 1);
    // p also steps past rows that are not drawn, which keeps image and screen rows in line. An
    // image of width 0 makes x1 smaller than x0 and draws nothing.
    for (int y = 0; y < h; ++y, p += w) {
        int sy = top + y;
        if (sy < 0 || sy >= g_screen.height || x0 > x1) continue;
        uint8_t* dst = &g_screen.pixels[size_t(sy) * g_screen.width + x0];
        // Skips the columns cut off at the left: with left = -3 the copy starts at the fourth byte
        // of the row.
        const uint8_t* src = p + (x0 - left);
        const size_t n = size_t(x1 - x0 + 1);
        std::memcpy(dst, src, n);
        // Eight pixels at a time kept to the palette's 16 colours.
        constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0FULL;
        size_t x = 0;
        // A row of 13 pixels takes one block of eight here and five single steps below. Going
        // through memcpy lets dst + x have any alignment.
        for (; x + 8 <= n; x += 8) {
            uint64_t v;
            std::memcpy(&v, dst + x, 8);
            v &= kLowNibbles;
            std::memcpy(dst + x, &v, 8);
        }
        for (; x < n; ++x) dst[x] &= 0x0F;
    }
}

int getch() {
    // An extended key takes two calls: 328 from next_key gives 0 now and 328 - 256 = 72 next time.
    // The waiting code goes first, before another key is read.
    if (st.pending_scan >= 0) {
        int s = st.pending_scan;
        st.pending_scan = -1;
        return s;
    }
    int k = next_key();
    if (k >= 256) {
        st.pending_scan = k - 256;
        return 0;
    }
    return k;
}

void bgi_set_program_name(const char* name) { st.program_name = name != nullptr ? name : ""; }

void bgi_set_close_handler(void (*handler)()) { st.close_handler = handler; }

// Closes the window or terminal directly, not through closegraph, so no BGI_SHOT picture is saved.
// This must come before st is replaced, as st tells which one is open. The script, program name
// and close handler return to their defaults, and the emptied hint prints nothing at exit.
void bgi_reset() {
    no_display_hint[0] = '\0';
    if (st.open && st.sdl) sdl_close();
    if (st.open && st.tty) tty_close();
    sdl_reset();
    front_end_reset();
    terminal_reset();
    st = GraphState();
    g_screen = Screen();
}

// Replaces any present script and starts at its first item; BGI_KEYS is then not read.
void bgi_set_key_script(const std::string& script) { set_script(script); }
