// The text of the editor: its lines, packed in blocks, addressed by line
// number (0 is the first line), and the edit operations through which every
// change of the text goes.  Each operation returns a status, never draws or
// reads keys, and reports what it changed in one Change record to the one
// observer hook, so that a history of changes (undo) needs nothing more.
//
// A line is a run of bytes without NUL (0xFF is an ordinary byte), kept with
// its length and a NUL after it, so line_text gives a C string.  A line of
// the text is a line of the file, of any length: only memory and the width
// of a position (kLineBytesMax) bound it.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// The most bytes of one line, NUL not counted: a position in a line is an
// int32_t.  An edit or a read that would pass it is refused as one that
// finds no memory (the line would need more than 2 GB).
constexpr int32_t kLineBytesMax = INT32_MAX - 1;

// What an edit operation did.
enum class EditStatus {
    Done,
    NoMemory,    // an allocation failed (or a line would pass kLineBytesMax); the text is as it was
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
    InsertLines,  // count lines inserted before line (inserted: texts joined by LF)
    DeleteLines   // count lines removed from line on (removed: texts joined by LF)
};

// One change.  The views are valid only during the observer call.  An
// InsertLines of
// insert_batch (a file read) carries no bytes: its count lines stand in the
// text from line on while the observer runs, to be read there.
struct Change {
    ChangeKind kind;
    int32_t line;
    int32_t pos;
    int32_t count;
    std::string_view removed;
    std::string_view inserted;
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
// Bytes from to to (clamped to the line) of line n, without making the whole
// line one run of bytes again: the screen's reads of a long line being typed
// into cost as much as the part they read.  Valid as line_text is.
std::string_view line_part(int32_t n, int32_t from, int32_t to);
// Calls fn with every line in order, first to last, while it returns true.
void each_line(const std::function<bool(std::string_view)>& fn);

// The edit operations.  line and pos are a line number and a byte offset in
// it; pos is clamped to the line's length.
EditStatus insert_bytes(int32_t line, int32_t pos, std::string_view bytes);
EditStatus delete_range(int32_t line, int32_t pos, int32_t count);
// The tail goes to a new line after line.
EditStatus split_line(int32_t line, int32_t pos);
EditStatus join_line(int32_t line);
EditStatus replace_line(int32_t line, std::string_view text);
// Inserts one line before line (line == store_lines() appends).
EditStatus insert_line(int32_t line, std::string_view text);
EditStatus remove_line(int32_t line);

// Lines read from a file, gathered before they join the text.
class LineBatch {
  public:
    LineBatch();
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
    // Adds one line; false when memory ran out (the batch keeps what it had).
    bool add(const char* bytes, size_t len);
    // A line of any length in parts, as it is read: append adds bytes to the
    // line being read, end_line ends it.  False as for add (the bytes of the
    // open line are then dropped with the batch).
    bool append(const char* bytes, size_t len);
    bool end_line();
    // Adds count lines that stand one after another at bytes, each ended by
    // one byte (its line end, which becomes the NUL); ends[i] is the offset
    // after line i's end.  False as for add.  No line may be open.
    bool add_run(const char* bytes, const uint32_t* ends, int32_t count);
    int32_t lines() const;
    // The bytes still to be added, where they are known (a file's size):
    // no more room is made ready ahead than they fill.
    void expect(uint64_t bytes);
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
// Inline: the screen's walks over a line call it once a character.
inline int forward_width(const char* text, int32_t i) {
    return (static_cast<unsigned char>(text[i]) & 0x80) != 0 && text[i + 1] != '\0' ? 2 : 1;
}
// The same for offset i of a line of len bytes, read through part, its
// bytes from offset from on (line_part): the screen's reads of a line.
inline int part_width(std::string_view part, int32_t from, int32_t i, int32_t len) {
    return (static_cast<unsigned char>(part[static_cast<size_t>(i - from)]) & 0x80) != 0 &&
                   i + 1 < len
               ? 2
               : 1;
}
// The cost is that of the run of two-byte bytes before i, not of the line.
int backward_width(const char* text, int32_t i);
// The first character start at or after at (0 <= at <= the text's length),
// found as the step back is, from the run of two-byte bytes before at.
int32_t char_start_from(const char* text, int32_t at);
// Offset of the first byte of the last character; -1 for an empty text.
int32_t last_char_index(const char* text);
int32_t last_char_index(std::string_view text);
