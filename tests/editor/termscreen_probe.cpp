// A small program on the terminal front end for the tests: it draws a
// text file (EUC-JP) through the TerminalScreen, shows the code of every
// key on the prompt line and the terminal's size on the status line, and
// draws again after a resize.  q ends it; c puts "漢字 copy" on the
// terminal's clipboard; j scrolls the text up by one row (the benchmark's
// scrolled row).  A SIGHUP or SIGTERM writes "rescued" beside it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "termscreen.h"
#include "tty.h"

namespace {

struct Probe {
    std::vector<std::string> lines;
    std::string last_key = "none";
    size_t top = 0;  // the line on the first row
    TerminalScreen* screen = nullptr;
};
Probe probe;

void draw() {
    Screen& s = *probe.screen;
    ScreenSize size = s.size();
    s.clear();
    for (int r = 0; r < size.rows; ++r) {
        size_t l = probe.top + size_t(r);
        if (l < probe.lines.size())
            s.put_text(r, 0, probe.lines[l]);
        else
            s.put_text(r, 0, "~", Face::Marker);
    }
    std::string status = "probe " + std::to_string(size.cols) + "x" + std::to_string(size.rows + 2);
    s.status_line(status);
    s.prompt_line("key: ", probe.last_key, int(probe.last_key.size()));
    s.refresh();
}

std::string rescue(int signo) {
    std::ofstream("rescued") << signo << "\n";
    return "probe: rescued";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        for (std::string line; std::getline(in, line);) probe.lines.push_back(line);
    }
    std::string why;
    if (!tty_open(&why)) {
        std::fprintf(stderr, "probe: %s\n", why.c_str());
        return 1;
    }
    bgi_set_rescue_handler(rescue);
    TerminalScreen screen;
    probe.screen = &screen;
    tty_set_redraw_handler(draw);
    draw();
    for (;;) {
        int k = tty_read_key();
        if (k == 'q') break;
        if (k == 'c') tty_send_clipboard("漢字 copy");
        if (k == 'j' && probe.top + 1 < probe.lines.size()) {
            // One row up: the terminal scrolls, and only the new bottom row is drawn.
            ++probe.top;
            ScreenSize size = screen.size();
            screen.scroll_rows(0, size.rows - 1, -1);
            size_t l = probe.top + size_t(size.rows) - 1;
            if (l < probe.lines.size()) screen.put_text(size.rows - 1, 0, probe.lines[l]);
            screen.refresh();
            continue;
        }
        probe.last_key = std::to_string(k);
        draw();
    }
    tty_close();
    std::puts("probe: done");
    return 0;
}
