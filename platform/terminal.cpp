// One key from the terminal, for getch while graphics is closed.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bgi_internal.h"

namespace {

// Wait for the rest of an escape sequence before taking Esc as a key alone.
constexpr int kEscapeWaitMs = 50;

// Escape sequences of the usual terminals and the scan codes they stand for.
struct EscapeKey {
    const char* seq;  // bytes after ESC
    int scan;
};
constexpr EscapeKey kEscapeKeys[] = {
    {"[A", kScanUp},    {"[B", kScanDown},  {"[C", kScanRight}, {"[D", kScanLeft},
    {"[H", kScanHome},  {"[F", kScanEnd},   {"OA", kScanUp},    {"OB", kScanDown},
    {"OC", kScanRight}, {"OD", kScanLeft},  {"OH", kScanHome},  {"OF", kScanEnd},
    {"[1~", kScanHome}, {"[2~", kScanIns},  {"[3~", kScanDel},  {"[4~", kScanEnd},
    {"[5~", kScanPgUp}, {"[6~", kScanPgDn}, {"[7~", kScanHome}, {"[8~", kScanEnd},
    {"OP", kScanF1},    {"OQ", kScanF2},    {"OR", kScanF3},    {"OS", kScanF4},
    {"[11~", kScanF1},  {"[12~", kScanF2},  {"[13~", kScanF3},  {"[14~", kScanF4},
    {"[15~", kScanF5},  {"[17~", kScanF6},  {"[18~", kScanF7},  {"[19~", kScanF8},
    {"[20~", kScanF9},  {"[21~", kScanF10}, {"[23~", kScanF11}, {"[24~", kScanF12},
    {"[1;2D", kScanShiftLeft},
    {"[1;2C", kScanShiftRight},
};
constexpr size_t kMaxEscape = 8;

// Bytes already read but not yet handed out.
unsigned char pending[kMaxEscape + 2];
size_t npending = 0;

// Reads one byte, waiting at most timeout_ms (-1: for ever); -1 on end of
// input or timeout.
int read_byte(int timeout_ms) {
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

// Reads a key with the terminal already in raw mode.
int read_key_raw() {
    int c = read_byte(-1);
    if (c != 27) return c;
    char seq[kMaxEscape + 1];
    size_t n = 0;
    while (n < kMaxEscape) {
        int d = read_byte(kEscapeWaitMs);
        if (d < 0) break;
        seq[n++] = char(d);
        seq[n] = '\0';
        bool prefix = false;
        for (const EscapeKey& k : kEscapeKeys) {
            if (std::strcmp(k.seq, seq) == 0) return 256 + k.scan;
            if (std::strncmp(k.seq, seq, n) == 0) prefix = true;
        }
        if (!prefix) break;
    }
    // Not a known sequence: hand out Esc and then the bytes as they came.
    for (size_t i = 0; i < n; ++i) pending[npending++] = (unsigned char)seq[i];
    return 27;
}

}  // namespace

void terminal_reset() { npending = 0; }

int terminal_read_key() {
    if (npending > 0) {
        int c = pending[0];
        std::memmove(pending, pending + 1, --npending);
        return c;
    }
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
    int c = read_key_raw();
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return c;
}
