// Shared state of the editor: the line records, the position in the text, the
// settings read at start-up, the screen layout values and the modes.  These
// are plain globals; each is defined in the .cpp of the module that owns it
// (named beside it) and every module may read it.
#pragma once
#include <cstdint>
#include <cstdio>

// Fixed sizes of the editor's records and buffers.
constexpr int kLineMax = 511;           // bytes of text in one line, NUL not counted
constexpr int kLineBuf = kLineMax + 1;  // a line buffer with its NUL
constexpr int kMaxNewLines = 9999;      // lines the editor itself may open
constexpr int kPathMax = 79;            // dictionary paths, NUL not counted
constexpr int kFileNameMax =
    1023;                        // the edited file's name: host paths are longer than 79 characters
constexpr int kPromptMax = 512;  // characters of one prompt-line input

// One line of the text, in the doubly linked list between list_head and list_tail.
struct Line {
    Line* prev;
    Line* next;
    char* text;        // NUL-terminated EUC-JP bytes, no line end
    int16_t capacity;  // bytes (NUL included) the text may occupy in its buffer
};

// Line store (linestore.cpp).
extern Line* list_head;
extern Line* list_tail;
extern Line* cur_line;
extern Line* top_line;
extern int16_t cursor_col;
extern int16_t cursor_row;
extern int16_t caret_x;
extern int32_t line_count;  // 32 bits: a loaded file may hold more than 32767 lines
extern int16_t modified;
extern char yank_buf[kLineBuf];

// Settings (startup.cpp).
enum FileCode { JIS = 0, EUC = 1 };  // file_code: 1 EUC, 0 JIS
extern int dict_kind;                // 1 Wnn files, 2 SKK files
extern char dict_path[kPathMax + 1];
extern char dict_index_path[kPathMax + 1];
extern int use_glosa;
extern int use_mydict;
extern int file_code;         // EUC or JIS
extern const char* line_end;  // "\n" or "\r\n"
extern char file_name[kFileNameMax + 1];
extern int have_token_index;
extern int fonthalfsize;   // width of a one-byte character, 0 = default
extern int unix_filetype;  // "filetype": 1 Unix (LF), 0 MS-DOS (CR LF), -1 not given

// Modes (mainloop.cpp).
extern int insert_mode;
extern int mark_col;  // start of the marked word + 1, 0 = no mark
extern int16_t cmd_row;

// Screen layout (display.cpp).
constexpr int glyph_size = 16;
constexpr int row_pitch = glyph_size + 4;
extern int last_row;
extern int status_y;
extern int prompt_y;
extern int result_y;
extern int half_width;
extern int full_width;
extern int max_cols;
extern Line* below_line;  // the line after the bottom row at the last full redraw

// Input mode (romaji.cpp).
extern int input_mode;   // 0 hiragana, 1 ascii, 2 katakana, 3 jascii
extern int kana_column;  // 1 hiragana strings, 0 katakana strings
extern int english_flag;
extern int jascii_flag;

// Prompt line (prompt.cpp).
extern int end_key;
extern int lookup_pending;
extern int lookup_key;
extern int altd_flag;

// Files (files.cpp).
extern FILE* text_fp;
