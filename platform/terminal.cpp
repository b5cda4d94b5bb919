// One key from the terminal, for getch while graphics is closed, decoded by
// the one terminal key table (termkeys).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "bgi_internal.h"
#include "termkeys.h"

namespace {

// Reads one byte of standard input, waiting at most timeout_ms (-1: for
// ever); -1 on end of input or timeout.
int read_stdin(void*, int timeout_ms) {
    if (timeout_ms >= 0) {
        struct pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return -1;
    }
    unsigned char b;
    ssize_t n;
    do n = read(0, &b, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? b : -1;
}

termkeys::Decoder& decoder() {
    static termkeys::Decoder d(read_stdin, nullptr);
    return d;
}

}  // namespace

void terminal_reset() { decoder().reset(); }

int terminal_read_key() {
    struct termios saved;
    bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_iflag &= ~(ICRNL | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    decoder().set_terminal_text(tty);
    int c = decoder().next();
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return c;
}
