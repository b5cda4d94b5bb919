// The terminal session of the terminal front end (on ncursesw), and the
// signals every front end answers the same way.
//
// The terminal is always given back as it was found: at exit, on a fatal
// error or a crash, on SIGTERM and SIGHUP, and across Ctrl-Z (the terminal's
// suspend key or SIGTSTP; SIGCONT draws the screen again).
//
// SIGTERM and SIGHUP are taken while the program waits for a key, in the
// window as in the terminal: the rescue handler runs first (the editor
// writes a modified text aside), then the terminal is restored, its message
// printed, and the program ends by the signal.
#pragma once
#include <string>
#include <string_view>

// Opens the terminal front end on standard input and output: false, with
// the reason in *reason, when they are no terminal ncursesw can drive.
bool tty_open(std::string* reason);
// Gives the terminal back (idempotent; also run at exit).
void tty_close();
bool tty_is_open();
// The terminal's rows and columns now.
int tty_rows();
int tty_cols();
// One key of the platform's codes (termkeys.h); -1 when input ended.
// Resizes, suspends and the signals above are handled while it waits.
int tty_read_key();
// Called after the terminal was resized or came back from a suspend, with
// the new size already in place: the front end draws everything again.
void tty_set_redraw_handler(void (*handler)());
// Drawing in the open terminal, by line and column of the whole terminal.
// Nothing shows before tty_refresh, which sends only the cells that changed.
//
// How text looks: attributes that read without colours, and a foreground
// colour (0-7, the ANSI order: black, red, green, yellow, blue, magenta,
// cyan, white; -1 the terminal's own) added where the terminal has colours.
struct TextLook {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    int colour = -1;       // of one-byte characters
    int wide_colour = -1;  // of two-byte characters; -1: as colour
};
// Draws EUC-JP text from (line, col): a one-byte character in one column, a
// two-byte character in two whatever width the terminal's font gives it, a
// control character as its caret letter in reverse; what passes the last
// column is not drawn.  Returns the column after the text.  A pair of the
// user-defined rows that extras maps to a code point is that character (a
// combining mark or joiner over a blank), its UTF-8 sent to the terminal.
class ExtraChars;
int tty_draw_euc(int line, int col, std::string_view euc, TextLook look,
                 const ExtraChars* extras = nullptr);
// Blanks from col to the end of the line, in the look (a reverse bar).
void tty_fill(int line, int col, TextLook look);
void tty_clear();
void tty_clear_line(int line);
// Moves lines [first, last] by `by` (negative: up) with the terminal's own
// scrolling; the lines left behind are blank.
void tty_scroll(int first, int last, int by);
// Sends what changed, with the cursor left at (line, col).
void tty_refresh(int line, int col);

// Puts UTF-8 text on the terminal's clipboard (OSC 52); terminals that do
// not take it ignore the sequence.
void tty_send_clipboard(std::string_view utf8);

// What SIGTERM or SIGHUP does before the program ends: the handler gets the
// signal and returns a message for standard error ("" for none).
using RescueHandler = std::string (*)(int signal);
void bgi_set_rescue_handler(RescueHandler handler);
// Installs the handlers of SIGTERM and SIGHUP (done by initgraph; again is
// harmless).
void signals_install();
// Runs what a signal that arrived asks for, if any: called wherever the
// program waits.  Does not return after SIGTERM or SIGHUP.
void signals_poll();
// The descriptor that becomes readable when a signal arrives (for poll).
int signals_fd();
