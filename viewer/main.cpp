// peldo: the Japanese/English dictionary viewer.  It takes no arguments and
// works on "glosa", "glosa.lex" and the two font files of the current directory.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "graphics.h"
#include "viewer.h"

namespace {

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

}  // namespace

int main() {
    using namespace peldo;
    bgi_set_program_name("peldo");
    bgi_set_close_handler(window_closed);
    struct sigaction bus = {};
    bus.sa_handler = text_vanished;
    sigaction(SIGBUS, &bus, nullptr);
    banner();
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
    WindowScreen screen;
    while (!one_search(screen)) {
    }
    close_window();
    return 0;
}
