// Prompt-line input: the one routine that reads every typed line, and the key reader.
#pragma once
#include "scancodes.h"
#include "state.h"

#include "screen.h"

// Key code of an extended key as getkey_full gives it: kExt + scan code.
constexpr int kExt = kKeyExt;

// What the prompt line does through the modules above it: F1 shows the help
// screens; the answer "q" saves the text (true when it was written).  Set
// once at start-up.
struct PromptHooks {
    void (*help)() = nullptr;
    bool (*save)() = nullptr;
};
void set_prompt_hooks(const PromptHooks& h);

// Forgets the recall text and the end-key state (test support).
void prompt_reset();
// One key without echo: a plain key gives its byte, an extended key gives 0
// and its scan code on the next call.
int getkey();
// Gives a whole key (as getkey_full returned it) back: the next reads
// return it again, so a key that only dismissed a notice is not lost.
void unget_key(int key);
// One whole key for a one-key answer: an extended key is read with its scan
// code and given as kExt + scan code, so no scan code is left over to be taken
// as the next command.
int getkey_full();
// Shows text on the prompt line, waits for one whole key, clears the line
// and returns the key (for the messages that wait for a key).
int prompt_notice(const char* text);
// The question of F9 when the text is modified ("File Modified. Leave
// anyways? "): true when the user answers y or Y, or the text is not modified.
bool confirm_leave();
// Reads a line of at most maxlen (<= kPromptMax) characters into out, which
// holds maxlen+1 bytes, shown after label on the prompt line.  A cancelled
// input gives the one-character text "\x1b".  The answer "z" leaves the
// editor (asking first when the text is modified: no goes back to the input
// with "z" in it); "q" saves and leaves (asking when the save failed).  A full field ends the input
// at the next key, or, with refuse_when_full, refuses typed characters until Enter, Esc or
// Backspace, so no key of a long answer runs as a command.  A look-up key
// pending from an earlier line is forgotten.
void promptline(const char* label, int maxlen, char* out, bool refuse_when_full = false);
// 1 when a promptline answer is the cancelled input.  promptline never keeps
// an ESC byte in a typed text, so the answer "\x1b" means Esc alone.
bool is_cancel(const char* answer);
// Forgets the extended key that ended the last line.
void clear_end_key();
// True once after a line ended with a look-up key; the look-up is then taken.
bool take_lookup();
// Sets the key a look-up is done by, as a line ended with it would (test support).
void set_lookup_key(int scan);
// Sets the extended key that ended the input, as promptline does (inline input).
void set_end_key(int scan);

constexpr int kShortAnswerMax = 512;  // characters the short answer reader can hold
constexpr int kReadingCol = 12;       // column of a reading beside its word on the prompt line
// Reads a short answer of at most maxlen characters (<= kShortAnswerMax) into out
// (maxlen + 1 bytes), shown after label on the prompt line; none of the
// special keys of promptline.  Esc gives the one-byte text ESC.
void short_answer(const char* label, int maxlen, char* out);

// Codes of the plain keys that end or edit an answer.
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kBackspace = 8;

// Scan codes of the Alt+letter keys the editor binds (the letter keys' codes):
// the look-ups of promptline, then the cursor-mode commands.
constexpr int kScanAltE = 18, kScanAltO = 24, kScanAltG = 34, kScanAltD = 32;
constexpr int kScanAltR = 19, kScanAltW = 17, kScanAltZ = 44, kScanAltM = 50, kScanAltS = 31;
constexpr int kScanAltC = 46;
constexpr int kScanAltY = 21, kScanAltP = 25, kScanAltK = 37;
