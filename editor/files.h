// Loading and saving the text: EUC-JP or 7-bit JIS, LF or CR LF line ends,
// the "Filename: " and "Write to file: " questions and the read-file command.
#pragma once
#include <cstdio>
#include <string>
#include "state.h"
#include "textfile.h"

constexpr int kFileAnswerMax = 19;  // characters of a file-name answer

// Forgets the open files (test support).
void files_reset();

// Reads every line of fp into the store: before the first line when at_start
// is set or the text is empty, else after pos.cur_line.  Leaves the position
// alone.  Memory running out shows the message and keeps the lines read.
// Returns 1 when the file's first line end was CR LF.
int load_text(FILE* fp, int at_start);
// The "Filename: " question; 1 with input_fp open for reading, else 0.
int ask_input_file();
extern FILE* input_fp;
// The "Write to file: " question; 1 with text_fp ready for the write, else 0.
int ask_output_file();
// Writes the whole text (asking for a file name when ask is set and no output
// is open).  The text goes to a temporary file beside the target, which
// replaces the target only when every byte was written and flushed; the
// target keeps its permissions.  Returns 1 and clears pos.modified on success;
// on failure a message names the file and the error, pos.modified stays set and
// the old file is untouched.
int write_text(int ask);
// The host path of the file the last successful write_text wrote.
const std::string& written_path();
// Drops a prepared output (its temporary file) without writing.
void discard_output();
// The read-file command (ALT-r).
void read_file_command();

// Opens a file for reading and writing ("r+b"), or read-only when it cannot
// be written: the start-up file, the font files and kobri.rc; nullptr when
// it cannot be opened.
FILE* open_start_file(const char* name);

// Test support: write the text to an already open stream in the current
// settings.file_code and settings.line_end; returns 1 when every write succeeded.
int write_lines(FILE* fp);
