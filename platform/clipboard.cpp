// The clipboard through SDL in the window and through a file headless.
#include "clipboard.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atomicfile.h"
#include "bgi_internal.h"
#include "frontend.h"
#include "tty.h"

namespace {

// Whether this front end reads and writes the BGI_CLIPBOARD file (else the
// window system's clipboard).
bool uses_file() {
    switch (front_end().clipboard) {
        case ClipboardWay::Desktop:
            return false;
        case ClipboardWay::File:
            return true;
        case ClipboardWay::FileOrDesktop:
            return std::getenv("BGI_CLIPBOARD") != nullptr || !sdl_display_available();
    }
    return true;
}

// The callers may pass a null reason, so every message goes through here. The two public functions
// first store an empty text, which clears what an earlier call left.
void set_reason(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

// SDL's clipboard needs its video part, which the window has started
// already; without a window it is started here and kept.
bool sdl_video(std::string* reason) {
    // When video already runs, this returns without SDL_InitSubSystem, which counts its starts.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    set_reason(reason, std::string("no desktop clipboard: ") + SDL_GetError());
    return false;
}

// A variable set to the empty string counts as not set.
const char* clipboard_file() {
    const char* f = std::getenv("BGI_CLIPBOARD");
    return f != nullptr && *f != '\0' ? f : nullptr;
}

}  // namespace

std::string clipboard_get_utf8(std::string* reason) {
    set_reason(reason, {});
    if (!uses_file()) {
        if (!sdl_video(reason)) return {};
        char* t = SDL_GetClipboardText();
        std::string text = t != nullptr ? t : "";
        SDL_free(t);
        return text;
    }
    const char* path = clipboard_file();
    if (path == nullptr) return {};
    std::string why, text;
    if (!read_regular(path, &text, &why)) {
        if (why != std::strerror(ENOENT))
            set_reason(reason, std::string("Can't read ") + path + ": " + why);
        return {};
    }
    return text;
}

bool clipboard_set_utf8(std::string_view text, std::string* reason) {
    set_reason(reason, {});
    if (front_end().osc52) tty_send_clipboard(text);
    if (!uses_file()) {
        if (!sdl_video(reason)) return false;
        std::string s(text);
        if (SDL_SetClipboardText(s.c_str()) != 0) {
            set_reason(reason, std::string("Can't set the desktop clipboard: ") + SDL_GetError());
            return false;
        }
        return true;
    }
    const char* path = clipboard_file();
    if (path == nullptr) {
        // The terminal took the text when it takes OSC 52.
        if (front_end().osc52) return true;
        set_reason(reason,
                   "No clipboard on the headless display: set BGI_CLIPBOARD to a file name");
        return false;
    }
    std::string why;
    if (!atomic_write_file(path, text, &why)) {
        set_reason(reason, std::string("Can't write ") + path + ": " + why);
        return false;
    }
    return true;
}
