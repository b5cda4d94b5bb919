// The text of the editor: its lines, packed in blocks, addressed by line
// number (0 is the first line), and the edit operations through which every
// change of the text goes.  Each operation returns a status, never draws or
// reads keys, and reports what it changed in one Change record to the one
// observer hook, so that a history of changes (undo) needs nothing more.
//
// A line is a run of bytes without NUL (0xFF is an ordinary byte), kept with
// its length and a NUL after it, so line_text gives a C string.  A line may
// be of any length; a line marked "continues" is a piece of a longer line of
// the file, whose next piece is the next line (no line end between them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Bytes of text one line may reach by editing, NUL not counted.  Lines read
// from a file may be longer; the edit operations refuse to make any line
// longer than this.
constexpr int32_t kLineMax = 511;
constexpr int32_t kLineBuf = kLineMax + 1;  // a line copy with its NUL

// What an edit operation did.
enum class EditStatus {
    Done,
    TooLong,     // the line would pass kLineMax
    NoMemory,    // an allocation failed; the text is as it was
    BadPosition  // no such line or column (a broken caller)
};

// The kinds of change.  Bytes changes stay inside one line; the line kinds
// add or remove whole lines.
enum class ChangeKind : uint8_t {
    InsertBytes,  // inserted at (line, pos)
    DeleteBytes,  // removed at (line, pos)
    ReplaceLine,  // the whole text of line: removed, then inserted
    SplitLine,    // line cut at pos; its tail (inserted) is the new line + 1
    JoinLines,    // line + 1 (removed) appended to line at pos (the old length)
    // For SplitLine and JoinLines, flags holds two bytes: the "continues"
    // flags of line and line + 1 as they are split (after) or were joined
    // (before), so split_line and join_line undo each other exactly.
    InsertLines,  // count lines inserted before line (inserted: texts joined by LF)
    DeleteLines   // count lines removed from line on (removed: texts joined by LF)
};

// One change.  The views and flags are valid only during the observer call.
// For the line kinds, flags holds one byte per line (1: the line continues
// into the next), so the exact lines can be put back.  An InsertLines of
// insert_batch (a file read) carries no bytes: its count lines stand in the
// text from line on while the observer runs, to be read there.
struct Change {
    ChangeKind kind;
    int32_t line;
    int32_t pos;
    int32_t count;
    std::string_view removed;
    std::string_view inserted;
    std::string_view flags;
};

using ChangeObserver = void (*)(const Change& change);
// Sets the one observer of every change (nullptr: none).
void set_change_observer(ChangeObserver observer);

// Forgets every line (test support and start-up).
void store_reset();
// Number of lines of the text.
int32_t store_lines();

// The text of line n (0 <= n < store_lines()), NUL-terminated; valid until
// the next change of the text.  Out of range gives "".
const char* line_text(int32_t n);
int32_t line_len(int32_t n);
std::string_view line_view(int32_t n);
// Calls fn with every line and its "continues" flag in order, first to
// last, while it returns true.
void each_line(const std::function<bool(std::string_view, bool)>& fn);
// 1 when line n is a piece of a longer file line that goes on in line n + 1.
bool line_continues(int32_t n);

// The edit operations.  line and pos are a line number and a byte offset in
// it; pos is clamped to the line's length.
EditStatus insert_bytes(int32_t line, int32_t pos, std::string_view bytes);
EditStatus delete_range(int32_t line, int32_t pos, int32_t count);
// The tail goes to a new line after line, which takes line's "continues"
// flag; line itself gets first_continues.
EditStatus split_line(int32_t line, int32_t pos, bool first_continues = false);
EditStatus join_line(int32_t line);
EditStatus replace_line(int32_t line, std::string_view text);
// Inserts one line before line (line == store_lines() appends), with its
// "continues" flag.
EditStatus insert_line(int32_t line, std::string_view text, bool continues = false);
EditStatus remove_line(int32_t line);

// For the history of changes, which puts lines back exactly as they were.
// While long lines are allowed no operation refuses a line for its length.
void store_allow_long(bool allow);
// Sets the "continues" flag of line, which a join took; no byte changes, so
// no change is reported.
void set_line_continues(int32_t line, bool continues);

// Lines read from a file, gathered before they join the text.
class LineBatch {
  public:
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
    // Adds one line; false when memory ran out (the batch keeps what it had).
    bool add(const char* bytes, size_t len, bool continues = false);
    // Adds count lines that stand one after another at bytes, each ended by
    // one byte (its line end, which becomes the NUL); ends[i] is the offset
    // after line i's end.  False as for add.
    bool add_run(const char* bytes, const uint32_t* ends, int32_t count);
    int32_t lines() const;
    // Drops every line.
    void clear();

  private:
    friend EditStatus insert_batch(int32_t line, LineBatch& batch);
    struct Impl;
    Impl* impl_;
};
// Moves every line of batch into the text before line (store_lines():
// at the end); the batch is empty afterwards.  One InsertLines change.
EditStatus insert_batch(int32_t line, LineBatch& batch);

// Offset of the first occurrence of needle in the text from (line, pos)
// on, forward (line increasing) or backward (line decreasing, each line
// searched from its start, the first line from pos).  A match never spans
// lines.  False when there is none; needle must not be empty.
bool find_text(std::string_view needle, int32_t line, int32_t pos, bool backward,
               int32_t* found_line, int32_t* found_pos);

// Test support: the next n allocations of the store succeed and every later
// one fails (n < 0: never fail).
void store_fail_after(long n);

// Stepping over characters.  A byte with bit 7 set starts a two-byte
// character only when a second byte follows it before the NUL, so a lone
// high byte at the end of a broken line is one character of its own.
int forward_width(const char* text, int i);
int backward_width(const char* text, int i);
// Offset of the first byte of the last character; -1 for an empty text.
int16_t last_char_index(const char* text);
