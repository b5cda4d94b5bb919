// The terminal session on ncursesw, and the signal handling of every front end.
#include "tty.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "filecode.h"
#include "termkeys.h"

// Last: the curses headers define macros with short common names.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

namespace {

constexpr int kSuspendKey = 26;        // Ctrl-Z: the terminal's suspend key, read raw
constexpr size_t kReadAhead = 256;     // bytes of input taken at once (a paste comes in bursts)
constexpr size_t kExitStringMax = 64;  // the terminal's restore sequences kept for a crash
// Signals that end the program at once: the terminal is given back first.
// (Ctrl-C and Ctrl-\ are keys in raw mode; these come from elsewhere.)
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
constexpr int kSessionSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
constexpr int kColours = 8;                    // the ANSI colours a look may name
constexpr unsigned char kFirstEucByte = 0xA1;  // the first byte of a two-byte character

struct TtyState {
    bool open = false;
    SCREEN* screen = nullptr;
    struct termios shell_mode {};
    bool have_shell_mode = false;
    char exit_strings[kExitStringMax] = {};  // written on a crash, when nothing else may run
    size_t exit_len = 0;
    void (*redraw)() = nullptr;
    unsigned char input[kReadAhead] = {};
    size_t input_len = 0, input_at = 0;
    bool at_exit = false;
};
TtyState tty;

struct SignalState {
    int pipe_fds[2] = {-1, -1};
    bool installed = false;
    RescueHandler rescue = nullptr;
};
SignalState sig;

void on_signal(int signo) {
    int saved = errno;
    unsigned char b = (unsigned char)signo;
    if (sig.pipe_fds[1] >= 0) (void)!write(sig.pipe_fds[1], &b, 1);
    errno = saved;
}

// A crash: give the terminal back with async-signal-safe calls only, then
// die of the same signal.
void on_crash(int signo) {
    if (tty.have_shell_mode) tcsetattr(0, TCSANOW, &tty.shell_mode);
    if (tty.exit_len > 0) (void)!write(1, tty.exit_strings, tty.exit_len);
    signal(signo, SIG_DFL);
    raise(signo);
}

void set_handler(int signo, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait for a key wakes up
    sigaction(signo, &sa, nullptr);
}

void keep_exit_string(const char* capability) {
    char* s = tigetstr(const_cast<char*>(capability));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(s);
    if (tty.exit_len + n > kExitStringMax) return;
    std::memcpy(tty.exit_strings + tty.exit_len, s, n);
    tty.exit_len += n;
}

// Standard input, as the key decoder reads it: signals that arrive during
// the wait are handled here, once the keys typed before them are read (the
// text a rescue writes has every key that reached the program).
int read_tty(void*, int timeout_ms) {
    for (;;) {
        if (tty.input_at < tty.input_len) return tty.input[tty.input_at++];
        struct pollfd p[2] = {{0, POLLIN, 0}, {sig.pipe_fds[0], POLLIN, 0}};
        int n = poll(p, 2, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        if (p[0].revents != 0) {
            ssize_t got = read(0, tty.input, sizeof tty.input);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return -1;
            tty.input_len = size_t(got);
            tty.input_at = 0;
            continue;
        }
        if (p[1].revents & POLLIN) signals_poll();
    }
}

termkeys::Decoder& decoder() {
    static termkeys::Decoder d(read_tty, nullptr);
    return d;
}

void redraw() {
    if (tty.redraw != nullptr)
        tty.redraw();
    else {
        clearok(curscr, TRUE);
        refresh();
    }
}

void take_new_size() {
    struct winsize ws {};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    redraw();
}

// Ctrl-Z or SIGTSTP: the terminal goes back to the shell, the job stops,
// and on fg the screen comes back as it was.
void suspend() {
    if (!tty.open) return;
    endwin();
    set_handler(SIGTSTP, SIG_DFL);
    kill(0, SIGTSTP);  // the whole job, as the terminal's own suspend key stops it
    // Continued.
    set_handler(SIGTSTP, on_signal);
    reset_prog_mode();
    take_new_size();  // the terminal may have changed size meanwhile
}

[[noreturn]] void end_by(int signo) {
    std::string message = sig.rescue != nullptr ? sig.rescue(signo) : std::string();
    tty_close();
    std::fflush(stdout);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
    std::_Exit(128 + signo);
}

void close_at_exit() { tty_close(); }

}  // namespace

void bgi_set_rescue_handler(RescueHandler handler) { sig.rescue = handler; }

void signals_install() {
    if (!sig.installed) {
        if (pipe2(sig.pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
        sig.installed = true;
    }
    for (int s : kEndSignals) set_handler(s, on_signal);
}

int signals_fd() { return sig.pipe_fds[0]; }

void signals_poll() {
    if (!sig.installed) return;
    unsigned char b;
    while (read(sig.pipe_fds[0], &b, 1) == 1) {
        switch (b) {
            case SIGWINCH:
                if (tty.open) take_new_size();
                break;
            case SIGTSTP:
                suspend();
                break;
            case SIGCONT:
                // Stopped and continued from outside (SIGSTOP): draw again.
                if (tty.open) {
                    reset_prog_mode();
                    take_new_size();
                }
                break;
            case SIGTERM:
            case SIGHUP:
                end_by(b);
            default:
                break;
        }
    }
}

bool tty_open(std::string* reason) {
    if (tty.open) return true;
    if (!isatty(0) || !isatty(1)) {
        *reason = "standard input and output must be a terminal";
        return false;
    }
    // Kanji and kana go out as UTF-8 wide characters; a terminal set up for
    // no character set (LANG unset) is taken to be UTF-8 too.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    tty.have_shell_mode = tcgetattr(0, &tty.shell_mode) == 0;
    const char* term = std::getenv("TERM");
    tty.screen = newterm(nullptr, stdout, stdin);
    if (tty.screen == nullptr) {
        *reason = std::string("TERM=") + (term != nullptr ? term : "") +
                  " names no terminal in the terminfo database (try TERM=xterm)";
        return false;
    }
    set_term(tty.screen);
    if (tigetstr(const_cast<char*>("cup")) == nullptr ||
        tigetstr(const_cast<char*>("cup")) == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(tty.screen);
        tty.screen = nullptr;
        *reason = std::string("TERM=") + (term != nullptr ? term : "") +
                  " cannot place the cursor (try TERM=xterm)";
        return false;
    }
    raw();  // Ctrl-Z, Ctrl-C and Ctrl-S reach the program as keys
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // keys are decoded by the platform's table
    typeahead(-1);
    if (has_colors()) {
        // Pair n + 1 is colour n on the terminal's own background.
        start_color();
        use_default_colors();
        for (int c = 0; c < kColours; ++c) init_pair(short(c + 1), short(c), -1);
    }
    idlok(stdscr, TRUE);  // scrolled lines move with the terminal's own scrolling
    leaveok(stdscr, FALSE);
    tty.exit_len = 0;
    keep_exit_string("sgr0");
    keep_exit_string("cnorm");
    keep_exit_string("rmcup");
    decoder().reset();
    decoder().add_terminfo();
    tty.input_len = tty.input_at = 0;
    tty.open = true;
    signals_install();
    for (int s : kSessionSignals) set_handler(s, on_signal);
    for (int s : kCrashSignals) set_handler(s, on_crash);
    if (!tty.at_exit) tty.at_exit = std::atexit(close_at_exit) == 0;
    return true;
}

void tty_close() {
    if (!tty.open) return;
    tty.open = false;
    endwin();
    delscreen(tty.screen);
    tty.screen = nullptr;
    for (int s : kSessionSignals) set_handler(s, SIG_DFL);
    for (int s : kCrashSignals) set_handler(s, SIG_DFL);
    std::fflush(stdout);
}

bool tty_is_open() { return tty.open; }
int tty_rows() { return tty.open ? LINES : 0; }
int tty_cols() { return tty.open ? COLS : 0; }

void tty_set_redraw_handler(void (*handler)()) { tty.redraw = handler; }

int tty_read_key() {
    for (;;) {
        int k = decoder().next();
        // The terminal went away without a hangup signal (its link broke):
        // the same as a hangup.
        if (k < 0) end_by(SIGHUP);
        if (k == kSuspendKey) {
            suspend();
            continue;
        }
        return k;
    }
}

void tty_send_clipboard(std::string_view utf8) {
    if (!tty.open) return;
    static constexpr char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\x1b]52;c;";
    size_t i = 0;
    for (; i + 2 < utf8.size(); i += 3) {
        unsigned v = (unsigned char)utf8[i] << 16 | (unsigned char)utf8[i + 1] << 8 |
                     (unsigned char)utf8[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 63];
    }
    if (i < utf8.size()) {
        unsigned v = (unsigned char)utf8[i] << 16;
        if (i + 1 < utf8.size()) v |= (unsigned char)utf8[i + 1] << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < utf8.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    out += '\a';
    std::fflush(stdout);
    (void)!write(1, out.data(), out.size());
}

namespace {

attr_t attrs_of(const TextLook& look) {
    attr_t a = A_NORMAL;
    if (look.bold) a |= A_BOLD;
    if (look.underline) a |= A_UNDERLINE;
    if (look.reverse) a |= A_REVERSE;
    return a;
}

short pair_of(int colour) {
    return has_colors() && colour >= 0 && colour < kColours ? short(colour + 1) : 0;
}
short pair_of(const TextLook& look) { return pair_of(look.colour); }

void put_cell(int line, int col, wchar_t wc, attr_t attrs, short pair, wchar_t mark = L'\0') {
    wchar_t s[3] = {wc, mark, L'\0'};
    cchar_t cc;
    setcchar(&cc, s, attrs, pair, nullptr);
    mvadd_wch(line, col, &cc);
}

// The wide character of a two-byte EUC-JP character, or 0.
wchar_t wide_of(unsigned char a, unsigned char b) {
    char pair[2] = {char(a), char(b)};
    std::string utf8;
    if (!euc_to_utf8(std::string_view(pair, 2), &utf8)) return 0;
    std::mbstate_t st{};
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, utf8.data(), utf8.size(), &st);
    return n == utf8.size() ? wc : 0;
}

}  // namespace

// The two cells of an extra character of the text: its code point over
// the cells its width in the terminal's font takes, a character of no width
// (a combining mark, a joiner, a variation selector) on a blank; false for a
// pair extras does not map to a code point.  The second code point of a JIS
// X 0213 character of two goes with the first as its combining mark, or in
// the second cell.
namespace {
bool put_extra(int line, int col, const ExtraChars* extras, unsigned char hi, unsigned char lo,
               attr_t attrs, short pair) {
    const ExtraChars::Entry* e = extras != nullptr ? extras->entry(hi, lo) : nullptr;
    if (e == nullptr || e->cp == 0) return false;
    const wchar_t wc = wchar_t(e->cp);
    const int w = wcwidth(wc);
    const wchar_t mark = e->cp2 != 0 && combining_mark(e->cp2) ? wchar_t(e->cp2) : L'\0';
    if (w == 2) {
        put_cell(line, col, wc, attrs, pair, mark);
        return true;
    }
    if (w == 1) {
        put_cell(line, col, wc, attrs, pair, mark);
        if (e->cp2 != 0 && mark == L'\0' && wcwidth(wchar_t(e->cp2)) == 1) {
            put_cell(line, col + 1, wchar_t(e->cp2), attrs, pair);
            return true;
        }
    } else {
        wchar_t s[3] = {L' ', w == 0 ? wc : L'\0', L'\0'};
        cchar_t cc;
        setcchar(&cc, s, attrs, pair, nullptr);
        mvadd_wch(line, col, &cc);
    }
    put_cell(line, col + 1, L' ', attrs, pair);
    return true;
}
}  // namespace

int tty_draw_euc(int line, int col, std::string_view euc, TextLook look, const ExtraChars* extras) {
    if (!tty.open || line < 0 || line >= LINES || col < 0) return col;
    attr_t attrs = attrs_of(look);
    attr_t odd = attrs ^ A_REVERSE;  // a control character or a byte of no character
    short pair = pair_of(look);
    short wide_pair = look.wide_colour >= 0 ? pair_of(look.wide_colour) : pair;
    for (size_t i = 0; i < euc.size() && col < COLS;) {
        unsigned char c = (unsigned char)euc[i];
        if (c < 0x20 || c == 0x7F) {
            put_cell(line, col++, wchar_t(c == 0x7F ? '?' : c + '@'), odd, pair);
            ++i;
        } else if (c < 0x80) {
            put_cell(line, col++, wchar_t(c), attrs, pair);
            ++i;
        } else if (c >= kFirstEucByte && i + 1 < euc.size()) {
            if (col + 2 > COLS) break;
            if (extra_row(c) &&
                put_extra(line, col, extras, c, (unsigned char)euc[i + 1], attrs, wide_pair)) {
                col += 2;
                i += 2;
                continue;
            }
            wchar_t wc = wide_of(c, (unsigned char)euc[i + 1]);
            int w = wc != 0 ? wcwidth(wc) : -1;
            if (w == 2) {
                put_cell(line, col, wc, attrs, wide_pair);
            } else if (w == 1) {
                // A character of one column in this terminal's font (Greek,
                // Cyrillic, box drawing): a blank after it keeps the columns.
                put_cell(line, col, wc, attrs, wide_pair);
                put_cell(line, col + 1, L' ', attrs, wide_pair);
            } else {
                put_cell(line, col, L'?', odd, wide_pair);
                put_cell(line, col + 1, L'?', odd, wide_pair);
            }
            col += 2;
            i += 2;
        } else {
            put_cell(line, col++, L'?', odd, pair);
            ++i;
        }
    }
    return col;
}

void tty_fill(int line, int col, TextLook look) {
    if (!tty.open || line < 0 || line >= LINES) return;
    for (int c = col < 0 ? 0 : col; c < COLS; ++c)
        put_cell(line, c, L' ', attrs_of(look), pair_of(look));
}

void tty_clear() {
    if (tty.open) erase();
}

void tty_clear_line(int line) {
    if (!tty.open || line < 0 || line >= LINES) return;
    move(line, 0);
    clrtoeol();
}

void tty_scroll(int first, int last, int by) {
    if (!tty.open) return;
    if (first < 0) first = 0;
    if (last >= LINES) last = LINES - 1;
    if (first > last || by == 0) return;
    setscrreg(first, last);
    scrollok(stdscr, TRUE);
    scrl(-by);
    scrollok(stdscr, FALSE);
    setscrreg(0, LINES - 1);
}

void tty_refresh(int line, int col) {
    if (!tty.open) return;
    if (line >= LINES) line = LINES - 1;
    if (col >= COLS) col = COLS - 1;
    move(line < 0 ? 0 : line, col < 0 ? 0 : col);
    refresh();
}
