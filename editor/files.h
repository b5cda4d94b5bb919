// Loading and saving the text: EUC-JP or 7-bit JIS, LF or CR LF line ends,
// the "Filename: " and "Write to file: " questions and the read-file command.
#pragma once
#include <cstdio>
#include "state.h"

constexpr int kEucReadMax = 199;  // bytes the EUC reader takes for one line
constexpr int kEucLineBuf = 200;  // its buffer, NUL included
constexpr int kJisBreak =
    120;  // stored bytes after which a JIS line ends at the next one-byte character
constexpr int kJisLineMax = 200;  // a JIS line is never longer
constexpr int kJisLineBuf = kJisLineMax + 1;
constexpr int kFileAnswerMax = 19;  // characters of a file-name answer

// Forgets the open files and the end-of-file flag (test support).
void files_reset();

// Reads every line of fp into the store: after list_head when at_start is set
// or the text is empty, else after cur_line.  Leaves the position alone.
void load_text(FILE* fp, int at_start);
// One line in EUC form into buf (kEucLineBuf bytes); 1 while the file goes on,
// 0 at its end.  A cut at kEucReadMax never splits a two-byte character.
int read_line_euc(FILE* fp, char* buf);
// One line in JIS form into buf (kJisLineBuf bytes), stored as EUC; 1 when the
// line ended at LF or at the 120-byte break, 0 at the end of the file or at
// 200 bytes.
int read_line_jis(FILE* fp, char* buf);
// Forgets the bytes a reader kept back for its next line: a caller that
// closes its file before the end calls this, so they never reach another file.
void drop_pushed_bytes();

// The "Filename: " question; 1 with input_fp open for reading, else 0.
int ask_input_file();
extern FILE* input_fp;
// The "Write to file: " question; 1 with text_fp ready for the write, else 0.
int ask_output_file();
// Writes the whole text (asking for a file name when ask is set and no output
// is open).  The text goes to a temporary file beside the target, which
// replaces the target only when every byte was written and flushed; the
// target keeps its permissions.  Returns 1 and clears modified on success;
// on failure a message names the file and the error, modified stays set and
// the old file is untouched.
int write_text(int ask);
// Drops a prepared output (its temporary file) without writing.
void discard_output();
// The read-file command (ALT-r).
void read_file_command();

// Opens a file for reading and writing ("r+b"), or read-only when it cannot
// be written: the start-up file, the font files and kobri.rc; nullptr when
// it cannot be opened.
FILE* open_start_file(const char* name);

// Test support: write the text to an already open stream in the current
// file_code and line_end; returns 1 when every write succeeded.
int write_lines(FILE* fp);
