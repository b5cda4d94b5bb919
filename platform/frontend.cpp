// The table of front ends and the choice of one.
#include "frontend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgi_internal.h"

namespace {

// Picks the front end of the run once and hands out its row of a constant table. front_end() keeps
// a pointer into that table; choose() finds the row from the terminal request, then BGI_DISPLAY,
// then a probe of the terminal and the display. bgi_choose_terminal() and front_end_reset() clear
// the pointer, so the next front_end() chooses again.
constexpr FrontEnd kFrontEnds[] = {
    {FrontEndKind::Window, "sdl", true, false, ClipboardWay::Desktop, false},
    {FrontEndKind::Headless, "headless", false, false, ClipboardWay::File, false},
    {FrontEndKind::Terminal, "terminal", false, true, ClipboardWay::FileOrDesktop, true},
};

const FrontEnd& row_of(FrontEndKind kind) {
    for (const FrontEnd& f : kFrontEnds)
        if (f.kind == kind) return f;
    return kFrontEnds[0];
}

struct Choice {
    const FrontEnd* chosen = nullptr;
    bool terminal_asked = false;
};
Choice choice;

const FrontEnd& choose() {
    if (choice.terminal_asked) return row_of(FrontEndKind::Terminal);
    const char* d = std::getenv("BGI_DISPLAY");
    if (d != nullptr && *d != '\0') {
        for (const FrontEnd& f : kFrontEnds)
            if (std::strcmp(f.name, d) == 0) return f;
        std::fprintf(stderr, "BGI_DISPLAY: unknown display \"%s\" (sdl, headless or terminal)\n",
                     d);
    }
    // The display probe stands last, so it is skipped when either standard stream is not a
    // terminal.
    if (isatty(0) && isatty(1) && !sdl_display_available()) return row_of(FrontEndKind::Terminal);
    return row_of(FrontEndKind::Window);
}

}  // namespace

const FrontEnd& front_end() {
    if (choice.chosen == nullptr) choice.chosen = &choose();
    return *choice.chosen;
}

void bgi_choose_terminal() {
    choice.terminal_asked = true;
    choice.chosen = nullptr;
}

void front_end_reset() { choice = Choice(); }
