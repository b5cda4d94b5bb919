// peldo: the Japanese/English dictionary viewer.  It takes no arguments and
// works on "glosa", "glosa.lex" and the two font files of the current directory.
#include <cstdio>
#include <cstdlib>

#include "graphics.h"
#include "peldo11.h"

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
    closegraph();
    std::exit(0);
}

}  // namespace

int main() {
    using namespace peldo;
    bgi_set_program_name("peldo");
    bgi_set_close_handler(window_closed);
    banner();
    ExSet();
    int status = DicLoad();
    if (status == kGoOn) status = Read_kjfont();
    if (status == kGoOn) status = open_graphics();
    if (status != kGoOn) {
        std::fflush(stdout);
        return status;
    }
    while (!one_search()) {
    }
    closegraph();
    return 0;
}
