// peldo: the Japanese/English dictionary viewer.  It works on "glosa",
// "glosa.lex" and the two font files of its data directory: the current
// directory when it holds a glosa, else the prepared viewer data.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend.h"
#include "graphics.h"
#include "progopts.h"
#include "settings.h"
#include "terminal.h"
#include "viewer.h"

namespace {

constexpr const char* kUsage =
    "Usage: peldo [-t] [--help] [--version]\n"
    "  -t  in the terminal instead of a window\n"
    "Looks words up in the Japanese/English dictionary \"glosa\": type an English word,\n"
    "or press F3 for romaji typed as hiragana or katakana, then Enter.\n"
    "The data is read from the current directory when it holds a glosa, else from\n"
    "$DOSROOT/kanji/viewer, ~/kanji/viewer (prepared by kanji-setup) or the installed\n"
    "default.  Esc on an empty search line or Ctrl-Q leaves.\n";

void banner() {
    std::fputs(
        "\n"
        "       peldo Version 1.1 (Simple Japanese/English Dictionary)\n"
        "                      by the kanji suite developers, 2026\n"
        "\n",
        stdout);
}

// Closing the window quits, as q does: the viewer holds nothing to save.
void window_closed() {
    peldo::close_window();
    std::exit(0);
}

// The dictionary lies in its file's pages: a file cut short while the
// viewer runs takes them away.
void text_vanished(int) {
    static const char kMessage[] =
        "\npeldo: the glosa file was changed while in use; start again\n";
    ssize_t n = write(2, kMessage, sizeof kMessage - 1);
    (void)n;
    _exit(1);
}

// The ViewScreen of each front end.
peldo::ViewScreen& window_view() {
    static peldo::WindowScreen s;
    return s;
}
peldo::ViewScreen& terminal_view() {
    static peldo::TerminalViewScreen s;
    return s;
}
struct FrontScreen {
    FrontEndKind kind;
    peldo::ViewScreen& (*screen)();
};
constexpr FrontScreen kFrontScreens[] = {
    {FrontEndKind::Window, window_view},
    {FrontEndKind::Headless, window_view},
    {FrontEndKind::Terminal, terminal_view},
};

peldo::ViewScreen& front_screen() {
    for (const FrontScreen& f : kFrontScreens)
        if (f.kind == front_end().kind) return f.screen();
    return window_view();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace peldo;
    if (answer_standard_options(argc, argv, "peldo", kUsage)) return 0;
    // -t: in the terminal instead of a window; any other argument is wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-t") == 0) {
            bgi_choose_terminal();
            continue;
        }
        report_unknown_option(stderr, "peldo", argv[i]);
        std::fputs(kUsage, stderr);
        return 1;
    }
    bgi_set_program_name("peldo");
    bgi_set_close_handler(window_closed);
    struct sigaction bus = {};
    bus.sa_handler = text_vanished;
    sigaction(SIGBUS, &bus, nullptr);
    banner();
    if (!find_data_dir()) {
        std::fputs("\nCannot open GLOSA file\n", stdout);
        std::fflush(stdout);
        explain_no_data(stdout);
        return 1;
    }
    read_settings();
    // Started from a desktop menu there is no terminal to answer on.
    set_question_in_window(isatty(0) == 0);
    load_stop_words();
    int status = load_dictionary(ask_index_question);
    if (status == kGoOn) status = load_fonts();
    if (status == kGoOn) status = open_window();
    if (status != kGoOn) {
        close_window();
        std::fflush(stdout);
        return status;
    }
    ViewScreen& screen = front_screen();
    while (!one_search(screen)) {
    }
    close_window();
    return 0;
}
