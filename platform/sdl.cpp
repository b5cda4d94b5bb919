// The SDL2 window that shows the framebuffer.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "bgi_internal.h"
#include "tty.h"

namespace {

// The first window is the screen scaled by the largest whole number that
// fits the usable area of the desktop (which already leaves out panels and
// docks), less this room for the title bar above the picture; a frame's
// sides are a few pixels that may pass the desktop's edge.  1280 x 1024
// takes 640 x 480 at scale 2.  This box stands in when SDL cannot tell the
// usable area.
constexpr int kTitleRoom = 64;
// SIGTERM or SIGHUP is answered within this while a key is awaited.
constexpr int kSignalCheckMs = 100;
constexpr int kFallbackDesktopW = 1600;
constexpr int kFallbackDesktopH = 1000;

struct SdlState {
    int probed = 0;  // 0 not yet, 1 a display is there, -1 none
    bool video = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int pending_text[64];
    int npending = 0;
};
SdlState sd;

// Scan codes of extended keys by SDL key code.
struct ExtKey {
    SDL_Keycode sym;
    int scan;
};
constexpr ExtKey kExtKeys[] = {
    {SDLK_F1, kScanF1},      {SDLK_F2, kScanF2},         {SDLK_F3, kScanF3},
    {SDLK_F4, kScanF4},      {SDLK_F5, kScanF5},         {SDLK_F6, kScanF6},
    {SDLK_F7, kScanF7},      {SDLK_F8, kScanF8},         {SDLK_F9, kScanF9},
    {SDLK_F10, kScanF10},    {SDLK_F11, kScanF11},       {SDLK_F12, kScanF12},
    {SDLK_HOME, kScanHome},  {SDLK_UP, kScanUp},         {SDLK_PAGEUP, kScanPgUp},
    {SDLK_LEFT, kScanLeft},  {SDLK_RIGHT, kScanRight},   {SDLK_END, kScanEnd},
    {SDLK_DOWN, kScanDown},  {SDLK_PAGEDOWN, kScanPgDn}, {SDLK_INSERT, kScanIns},
    {SDLK_DELETE, kScanDel},
};

// Control keys that give a plain byte.
struct CtlKey {
    SDL_Keycode sym;
    int byte;
};
constexpr CtlKey kCtlKeys[] = {
    {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
};

// True when SDL runs a driver that shows nothing (offscreen or dummy), or
// none at all.
bool invisible_driver() {
    const char* drv = SDL_GetCurrentVideoDriver();
    return drv == nullptr || std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0;
}

bool video_init() {
    if (sd.video) return true;
    // SIGTERM and SIGHUP are the platform's (tty.h), not a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    sd.video = true;
    return true;
}

// Key of a key press that SDL_TEXTINPUT does not deliver, or -1.
int key_of(const SDL_KeyboardEvent& k) {
    SDL_Keycode sym = k.keysym.sym;
    Uint16 mod = k.keysym.mod;
    for (const CtlKey& c : kCtlKeys)
        if (c.sym == sym) return c.byte;
    if (mod & KMOD_SHIFT) {
        if (sym == SDLK_LEFT) return 256 + kScanShiftLeft;
        if (sym == SDLK_RIGHT) return 256 + kScanShiftRight;
    }
    for (const ExtKey& e : kExtKeys)
        if (e.sym == sym) return 256 + e.scan;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        if (mod & KMOD_ALT) return 256 + kLetterScan[sym - SDLK_a];
        if (mod & KMOD_CTRL) return int(sym - SDLK_a) + 1;
    }
    return -1;
}

// The video drivers worth trying, as SDL's driver hint, or nullptr when
// there is no display to try: only those the environment names a display
// of, so that probing the others adds no noise to standard error.
const char* display_drivers() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    if (set("WAYLAND_DISPLAY")) return set("DISPLAY") ? "wayland,x11" : "wayland";
    if (set("DISPLAY")) return "x11";
    return nullptr;
}

}  // namespace

bool sdl_display_available() {
    if (sd.probed == 0) {
        sd.probed = -1;
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        bool chosen = asked != nullptr && *asked != '\0';
        const char* drivers = chosen ? asked : display_drivers();
        if (drivers == nullptr) return false;
        if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
        if (video_init()) {
            if (!invisible_driver() || chosen) sd.probed = 1;
        }
    }
    return sd.probed > 0;
}

namespace {

// The largest whole scale of a width x height picture in the usable area of
// the desktop, at least 1.
int first_scale(int width, int height) {
    SDL_Rect usable{0, 0, kFallbackDesktopW, kFallbackDesktopH};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = SDL_Rect{0, 0, kFallbackDesktopW, kFallbackDesktopH};
    int scale = 1;
    while ((scale + 1) * width <= usable.w && (scale + 1) * height <= usable.h - kTitleRoom)
        ++scale;
    return scale;
}

}  // namespace

// The window may be resized: the picture is then drawn at the largest whole
// scale that fits it, centred on black, and the window is never smaller than
// the picture at scale 1.
bool sdl_open(int width, int height, const char* title) {
    if (!video_init()) return false;
    int scale = first_scale(width, height);
    sd.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width * scale, height * scale, SDL_WINDOW_RESIZABLE);
    if (sd.window == nullptr) return false;
    SDL_SetWindowMinimumSize(sd.window, width, height);
    // A window nobody sees (the offscreen driver, asked for by tests) needs
    // no graphics card.
    bool invisible = invisible_driver();
    if (invisible) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sd.renderer = invisible ? nullptr : SDL_CreateRenderer(sd.window, -1, 0);
    if (sd.renderer == nullptr)
        sd.renderer = SDL_CreateRenderer(sd.window, -1, SDL_RENDERER_SOFTWARE);
    if (sd.renderer != nullptr)
        sd.texture = SDL_CreateTexture(sd.renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
    if (sd.texture == nullptr) {
        sdl_close();
        return false;
    }
    SDL_SetTextureScaleMode(sd.texture, SDL_ScaleModeNearest);
    SDL_RenderSetLogicalSize(sd.renderer, width, height);
    SDL_RenderSetIntegerScale(sd.renderer, SDL_TRUE);
    SDL_SetRenderDrawColor(sd.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_StartTextInput();
    sd.npending = 0;
    return true;
}

void sdl_present() {
    if (sd.texture == nullptr) return;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(sd.texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < g_screen.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<char*>(pixels) + size_t(y) * pitch);
        const uint8_t* src = &g_screen.pixels[size_t(y) * g_screen.width];
        for (int x = 0; x < g_screen.width; ++x) {
            const Rgb& c = kPalette[src[x] & 0x0F];
            row[x] = (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
        }
    }
    SDL_UnlockTexture(sd.texture);
    SDL_RenderClear(sd.renderer);
    SDL_RenderCopy(sd.renderer, sd.texture, nullptr, nullptr);
    SDL_RenderPresent(sd.renderer);
}

int sdl_wait_key(void (*close_handler)()) {
    for (;;) {
        if (sd.npending > 0) {
            int c = sd.pending_text[0];
            std::memmove(sd.pending_text, sd.pending_text + 1, sizeof(int) * size_t(--sd.npending));
            return c;
        }
        SDL_Event ev;
        // The wait wakes now and then for SIGTERM and SIGHUP, which
        // arrive outside SDL's queue.
        if (SDL_WaitEventTimeout(&ev, kSignalCheckMs) == 0) {
            signals_poll();
            continue;
        }
        switch (ev.type) {
            case SDL_QUIT:
                if (close_handler != nullptr) close_handler();
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (close_handler != nullptr) close_handler();
                } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    sdl_present();
                }
                break;
            case SDL_TEXTINPUT: {
                // Printable text through the keyboard layout; only single bytes
                // are keys of the programs.  Alt and Ctrl chords came as key
                // presses already.
                SDL_Keymod mod = SDL_GetModState();
                if ((mod & KMOD_LALT) || ((mod & KMOD_CTRL) && !(mod & KMOD_RALT))) break;
                for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ev.text.text);
                     *p; ++p)
                    if (*p >= 0x20 && *p < 0x7F &&
                        sd.npending < int(sizeof sd.pending_text / sizeof(int)))
                        sd.pending_text[sd.npending++] = *p;
                break;
            }
            case SDL_KEYDOWN: {
                int k = key_of(ev.key);
                if (k >= 0) return k;
                break;
            }
            default:
                break;
        }
    }
}

void sdl_close() {
    if (sd.texture != nullptr) SDL_DestroyTexture(sd.texture);
    if (sd.renderer != nullptr) SDL_DestroyRenderer(sd.renderer);
    if (sd.window != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(sd.window);
    }
    sd.texture = nullptr;
    sd.renderer = nullptr;
    sd.window = nullptr;
    sd.npending = 0;
}

const char* sdl_error() { return SDL_GetError(); }

void sdl_reset() {
    sdl_close();
    if (sd.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sd = SdlState();
}
