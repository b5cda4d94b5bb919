// Shared state of the editor, in records by concern.  Each record is
// defined in the .cpp of the one module that writes it (named beside it);
// the others see it through a const reference and change it only through
// that module's functions.  kobri_reset (startup.h) resets them all.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "textfile.h"
#include "textstore.h"

// Fixed sizes of the editor's records and buffers.
constexpr int kMaxNewLines = 9999;  // lines the editor itself may open
constexpr int kPathMax = 79;        // dictionary paths, NUL not counted
constexpr int kFileNameMax =
    1023;                        // the edited file's name: host paths are longer than 79 characters
constexpr int kPromptMax = 512;  // characters of one prompt-line input
constexpr int kMessageBuf = 1024;  // one message line, a host path in it included

// Text and position (linestore.cpp, changed through its set_ functions):
// lines are numbers, -1 before the first line, store_lines() after the last;
// a column is a byte offset in a line of any length.  Whether the text is
// modified is not kept here: text_modified() (linestore.h) asks the history.
struct TextPos {
    int32_t cur_line = 0;
    int32_t top_line = 0;
    int32_t cursor_col = 0;
    int32_t cursor_row = 0;
    int32_t caret_x = 0;  // the caret's column on its row
};
extern const TextPos& pos;

// The yank buffer (edit.cpp, filled by the line commands): the line y, d or
// j took last, which p puts, of any length.
struct YankBuffer {
    std::string yank_buf;
};
extern const YankBuffer& yank;

// Settings (startup.cpp; the few other modules change go through its set_
// functions).
struct Settings {
    int dict_kind = 1;  // 1 Wnn files, 2 SKK files
    char dict_path[kPathMax + 1] = {};
    char dict_index_path[kPathMax + 1] = {};
    int use_glosa = 1;
    int use_mydict = 0;
    FileCode file_code = EUC;     // the code the text is read and written in
    int file_code_given = 0;      // -j, -c or "codetype" chose it; else detected at load
    bool new_code_set = false;    // "newcode" gave the code of a text whose file tells none
    FileCode new_code = EUC;      // that code
    bool file_bom = false;        // a UTF-8 byte-order mark was read and is written back
    bool file_open_end = false;   // the file's last line had no line end, nor has the text's
    const char* line_end = "\n";  // "\n" or "\r\n"
    char file_name[kFileNameMax + 1] = {};
    int have_token_index = 1;
    int fonthalfsize = 0;    // width of a one-byte character, 0 = default
    int line_end_given = 0;  // -m or "filetype" chose line_end; else the file's own
    int learn = 0;           // "learn": 1 when the chosen candidates are learned
    int wrap = 0;            // "wrap": 1 when lines wider than the screen wrap
    int learner = 0;         // "learner": 1 for the learner's order of the English look-up
    int input_inline = 0;    // "input inline": kana in the text as typed, Space converts phrases
    int announce = 0;        // "announce on": a new or read-only file is said at the start
    int ascii_font = 8;      // "asciifont": height of the one-byte characters' font, 8 or 16
    int extra_chars = 0;     // "extrachars": 1 when characters with no JIS X 0208 form are held
};
extern const Settings& settings;

// Modes (modes.cpp, changed through its set_ functions).
struct Modes {
    int insert_mode = 0;
    int mark_col = 0;  // start of the marked word + 1, 0 = no mark
    int16_t cmd_row = 0;
};
extern const Modes& modes;

// Prompt-line input (prompt.cpp: promptline and unget_key; clear_end_key and
// take_lookup for the readers of a line).
struct PromptInput {
    int end_key = 0;         // scan code of the extended key that ended the last line, or 0
    int lookup_pending = 0;  // the last line ended with a look-up key (take_lookup)
    int lookup_key = 0;      // that key's scan code
    char recall_text[kPromptMax + 1] = {};  // the last text promptline returned; F4 recalls it
    int pushed[2] = {};  // a whole key given back by unget_key, as the bytes getkey gives for it
    int pushed_count = 0;
};
extern const PromptInput& prompt_in;

// Open files (files.cpp: its questions, loads and saves): the output a save
// writes to, ready from its question to the commit, and the file the "Filename: "
// question opened for the read-file command.
struct OpenFiles {
    FILE* text_fp = nullptr;
    FILE* input_fp = nullptr;
};
extern const OpenFiles& open_files;
