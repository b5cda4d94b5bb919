// Loading and saving the text: EUC-JP or 7-bit JIS, LF or CR LF line ends,
// the "Filename: " and "Write to file: " questions and the read-file command.
#pragma once
#include <cstdio>
#include <string>
#include "learn.h"
#include "state.h"
#include "textfile.h"

// Characters of a file-name answer: what the prompt line shows after
// "Write to file: " (the answer starts at x 128 of 640, 8 pixels a character).
constexpr int kFileAnswerMax = 64;

// Forgets the open files (test support).
void files_reset();

// Reads every line of fp into the store: before the first line when at_start
// is set or the text is empty, else after pos.cur_line.  Leaves the position
// alone.  Memory running out shows the message and keeps the lines read.
// What a load found: err 0 when the whole file was read (else ENOMEM or the
// read error), crlf when its first line end was CR LF.
// code is the code the file was read in, bom whether it began with a UTF-8
// byte-order mark, substituted whether a character the editor cannot hold
// was replaced by the substitute (the text is then view-only).
struct LoadResult {
    int err = 0;
    bool crlf = false;
    FileCode code = EUC;
    bool bom = false;
    bool substituted = false;
    bool open_end = false;  // the file's last line had no line end
};
// With detect set the file's code is found first; else settings.file_code.
LoadResult load_text(FILE* fp, int at_start, bool detect = false);
// The message of a view-only text: the first line with a substitute.
std::string view_only_message();
// Why no save of a view-only text is made: "the text is view-only because
// line 3 holds U+1F363".
std::string view_only_reason();
// Remembers the file of the text as read from fp (nullptr: there is none
// yet): a save over it asks first when another program changed it since,
// "NAME changed on disk since it was read. Write anyway? ".
void note_text_file(const char* dos_name, FILE* fp);
// No save may replace the file dos_name names (it was not read whole);
// reason says why.
void protect_name(const char* dos_name, const std::string& reason);
// The "Filename: " question; 1 with open_files.input_fp open for reading, else 0.
int ask_input_file();
// The "Write to file: " question; 1 with open_files.text_fp ready for the write, else 0.
int ask_output_file();
// Writes the whole text (asking for a file name when ask is set and no output
// is open).  The text goes to a temporary file beside the target, which
// replaces the target only when every byte was written and flushed; the
// target keeps its permissions.  Returns 1 and notes the text saved (it is
// then not modified) on success; on failure a message names the file and
// the error, the text stays modified and the old file is untouched.
int write_text(int ask);
// The save of the answer "q": the prepared output, or the file asked for
// with "Write to file: "; true when the text was written.
bool save_text();
// The host path of the file the last successful write_text wrote.
const std::string& written_path();
// The text's characters with no JIS X 0208 form, where "extrachars" holds
// them (loads, saves and the clipboard use it); null where it does not.
ExtraChars* text_extras();
// The same for adding characters (a paste): the text's own user-defined
// characters are kept in the table first, so no new one takes their pair.
ExtraChars* text_extras_to_add();
// Drops a prepared output (its temporary file) without writing.
void discard_output();
// The read-file command (ALT-r).
void read_file_command();

// Opens a file for reading when it is a regular file (a FIFO or a device is
// refused without waiting): the start-up file, the font files, kobri.rc and
// the dictionaries.  nullptr with the system's reason in *reason (when
// reason is not nullptr) otherwise.
FILE* open_start_file(const char* name, std::string* reason);

// Test support: write the text to an already open stream in the current
// settings.file_code and settings.line_end; returns 1 when every write succeeded.
int write_lines(FILE* fp);

// The operations of a file of learned choices ("learned", "phrases"): the
// suite's atomic writer, merging under its lock and never replacing a
// set-aside file.
LearnFiles learn_files();
