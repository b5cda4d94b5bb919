// Keys from a terminal: the byte sequences terminals send for the extended
// keys, decoded into the platform's key codes (a byte 0..255, or 256 + the
// PC scan code of an extended key, as getch hands them out).
//
// One table serves every reader of a terminal: getch while graphics is
// closed and the terminal front end.  The terminal's own terminfo entry is
// asked first (add_terminfo), then the usual sequences of xterm, VT220,
// rxvt, the Linux console, tmux and screen.
//
//   ESC + letter, and the letter's byte with the eighth bit set (the 8-bit
//   meta form), is Alt + letter.  ESC + 1..9, 0, - and = stand for F1..F10,
//   F11 and F12, for terminals that keep those keys for themselves.
//   ESC alone is the Esc key once no byte follows within kEscapeWaitMs.
//   A UTF-8 character typed or pasted is handed out as its EUC-JP bytes;
//   one EUC-JP cannot hold is dropped.
//   DEL (what most terminals send for Backspace) is Backspace (8).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace termkeys {

// How long an ESC waits for the rest of its sequence before it is the Esc
// key: long enough for a sequence that crosses an ssh link in pieces, short
// enough that Esc alone feels immediate.
constexpr int kEscapeWaitMs = 50;
// The longest sequence of the table, ESC included.
constexpr size_t kMaxSequence = 8;
constexpr int kExtended = 256;  // an extended key is kExtended + its scan code

// One row of the table: the bytes a terminal sends and the key code.
struct KeySequence {
    std::string_view bytes;
    int code;
};
// The usual sequences, for terminals whose terminfo entry is missing or
// wrong (TERM names another terminal, as over ssh or inside tmux).
std::vector<KeySequence> fallback_sequences();

// Reads one byte of input: waits at most timeout_ms (-1: for ever); -1 at
// the end of input or when the wait ran out.
using ByteReader = int (*)(void* context, int timeout_ms);

class Decoder {
  public:
    Decoder(ByteReader read, void* context);
    // Adds the extended keys of the terminal's terminfo entry (setupterm must
    // have been called); they are matched before the fallback table.
    void add_terminfo();
    // Adds one sequence before all others (tests, terminfo).
    void add_sequence(std::string bytes, int code);
    // The next key code; -1 at the end of input.
    int next();
    // Whether bytes over 0x7F are UTF-8 text and 8-bit meta keys (a
    // terminal; the default) or handed out as they come (a pipe).
    void set_terminal_text(bool on) { terminal_text_ = on; }
    // Forgets bytes read but not yet handed out.
    void reset();

  private:
    struct Row {
        std::string bytes;
        int code;
    };
    int decode_escape();
    int decode_high(int lead);
    int take_pending();
    int byte(int timeout_ms);
    ByteReader read_;
    void* context_;
    std::vector<Row> rows_;  // terminfo rows first, then the fallback
    size_t own_rows_ = 0;
    bool terminal_text_ = true;  // rows added before the fallback
    std::vector<int> pending_;   // keys decoded but not yet handed out
    std::string unread_;         // bytes read ahead, to be decoded again
};

}  // namespace termkeys
