// The main loop step, cursor mode with its dispatcher and command table, the
// cursor movements and the small commands that are not line edits.
#include "mainloop.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "clipcmd.h"
#include "coreleft.h"
#include "display.h"
#include "edit.h"
#include "english.h"
#include "files.h"
#include "help.h"
#include "history.h"
#include "inline.h"
#include "kanjicard.h"
#include "linestore.h"
#include "lookup.h"
#include "notice.h"
#include "printcmd.h"
#include "prompt.h"
#include "romaji.h"
#include "search.h"
#include "settings.h"

namespace {

// What the main loop does after a command or an insert-mode line, besides the
// display's own requests: the cursor to the row start with the mark dropped
// (home_request), the screen cleared and drawn (redraw_request), and, in
// insert mode, the screen drawn at the next line (redraw_pending).
struct Requests {
    int home_request = 0;
    int redraw_request = 0;
    int redraw_pending = 0;
};
// Commands set these flags instead of drawing. after_command carries out and clears home_request
// and redraw_request; redraw_pending waits for the next main_loop_step.
Requests req;

// Key codes of cursor mode (extended keys are kExt + scan code).
constexpr int kKeyPgUp = kExt + kScanPgUp, kKeyCtrlB = 2;
constexpr int kKeyPgDn = kExt + kScanPgDn, kKeyCtrlF = 6;
constexpr int kKeyHome = kExt + kScanHome, kKeyEnd = kExt + kScanEnd;
constexpr int kKeyUp = kExt + kScanUp, kKeyDown = kExt + kScanDown;
constexpr int kKeyLeft = kExt + kScanLeft, kKeyRight = kExt + kScanRight;
constexpr int kKeyCtrlR = 18;

const char* cur_text() { return line_text(pos.cur_line); }
int cur_last() { return last_char_index(line_view(pos.cur_line)); }

// The column Up and Down keep: the caret's column on its row when the first
// of a run of vertical moves began (-1: none yet).
int want_col = -1;

void move_right() {
    int last = cur_last();
    if (pos.cursor_col < last)
        set_cursor_col(pos.cursor_col + forward_width(cur_text(), pos.cursor_col));
}

void move_left() {
    if (pos.cursor_col < 1)
        set_cursor_col(0);
    else
        set_cursor_col(char_before(pos.cur_line, pos.cursor_col));
}

void line_begin() { set_cursor_col(0); }

void line_end_key() {
    int last = cur_last();
    set_cursor_col(last < 0 ? 0 : last);
}

// Up (dir -1) or Down (dir 1) by one screen row: within a wrapped line, or
// to the next line's first or the previous line's last row; the caret goes
// to the wanted column of that row, or the row's last character.
void vertical(int dir) {
    set_mark_col(0);
    if (!is_text_line(pos.cur_line)) return;
    LineRows here(pos.cur_line);
    int r = here.of(pos.cursor_col);
    if (want_col < 0) want_col = pos.cursor_col - here.start(r);
    int32_t line = pos.cur_line;
    if (dir < 0) {
        if (r > 0) {
            --r;
        } else {
            if (line == first_line()) return;
            --line;
        }
    } else {
        if (here.has(r + 1)) {
            ++r;
        } else {
            if (line == last_line()) return;
            ++line;
            r = 0;
        }
    }
    LineRows rows(line);
    if (line != pos.cur_line && dir < 0) r = rows.count() - 1;
    const char* t = line_text(line);
    const int32_t start = rows.start(r);
    const int32_t end = rows.end(r);
    const int32_t target = start + want_col;
    int32_t off = start;
    while (off < target && off + forward_width(t, off) < end) off += forward_width(t, off);
    set_cur_line(line);
    set_cursor_col(off);
    set_caret_x(off);
}

void line_up() { vertical(-1); }
void line_down() { vertical(1); }

void page_up() {
    int32_t p = pos.top_line;
    if (is_text_line(p))
        for (int i = 0; i < text_rows() - 1 && p != first_line(); ++i) --p;
    set_cur_and_top(p);
    req.home_request = req.redraw_request = 1;
}

void page_down() {
    set_cur_line(pos.top_line);
    if (!is_text_line(pos.top_line) || pos.top_line == last_line()) return;
    int32_t p = pos.top_line;
    for (int i = 0; i < text_rows() - 1 && p != last_line(); ++i) ++p;
    set_cur_and_top(p);
    req.home_request = req.redraw_request = 1;
}

void first_page() {
    set_cur_and_top(first_line());
    set_mark_col(0);
    set_cmd_row(0);
    set_cursor_col(0);
    set_caret_x(0);
    req.redraw_request = 1;
}

void search_key(int key) {
    int found = 0;
    switch (key) {
        case '/':
            found = searchinput(kSearchForward);
            break;
        case '?':
            found = searchinput(kSearchBackward);
            break;
        case 'n':
            found = findnext(kSearchForward);
            break;
        default:
            found = findnext(kSearchBackward);
            break;
    }
    search_done(found);
}

void search_slash() { search_key('/'); }
void search_question() { search_key('?'); }
void search_next() { search_key('n'); }
void search_prev() { search_key('N'); }

// Draws the screen after a cursor-mode command, with the carets of cursor
// mode: two under a two-byte character, a trail while a word is marked.
void draw_cursor_screen() {
    // Only the byte under the caret is read: a long line stays as the
    // last edit left it.
    const std::string_view under = line_part(pos.cur_line, pos.cursor_col, pos.cursor_col + 1);
    const int width = !under.empty() && (static_cast<unsigned char>(under[0]) & 0x80) != 0 ? 2 : 1;
    set_caret_x(pos.cursor_col);
    view_draw(width, modes.mark_col != 0);
    set_cmd_row(pos.cursor_row);
}

// The command table: every cursor-mode key, one row each.  Rows without
// vertical set end a run of Up and Down (the wanted column is forgotten).
const Command kCommands[] = {
    // name, key, handler, handler_key, home, redraw, pass_key, keeps_step, vertical
    {"page up", kKeyPgUp, page_up, nullptr, 0, 0, 0, 0, 0},
    {"page up", kKeyCtrlB, page_up, nullptr, 0, 0, 0, 0, 0},
    {"page down", kKeyPgDn, page_down, nullptr, 0, 0, 0, 0, 0},
    {"page down", kKeyCtrlF, page_down, nullptr, 0, 0, 0, 0, 0},
    {"first page", kKeyHome, first_page, nullptr, 0, 0, 0, 0, 0},
    {"last page", kKeyEnd, go_last_page, nullptr, 0, 0, 0, 0, 0},
    {"row up", kKeyUp, line_up, nullptr, 0, 0, 0, 0, 1},
    {"row down", kKeyDown, line_down, nullptr, 0, 0, 0, 0, 1},
    {"left", kKeyLeft, move_left, nullptr, 0, 0, 0, 0, 0},
    {"right", kKeyRight, move_right, nullptr, 0, 0, 0, 0, 0},
    {"line begin", 'b', line_begin, nullptr, 0, 0, 0, 0, 0},
    {"line end", 'e', line_end_key, nullptr, 0, 0, 0, 0, 0},
    {"forward search", '/', search_slash, nullptr, 0, 0, 0, 0, 0},
    {"reverse search", '?', search_question, nullptr, 0, 0, 0, 0, 0},
    {"next forward", 'n', search_next, nullptr, 0, 0, 0, 0, 0},
    {"next reverse", 'N', search_prev, nullptr, 0, 0, 0, 0, 0},
    {"read file", kExt + kScanAltR, read_file_command, nullptr, 0, 0, 0, 0, 0},
    {"write file", kExt + kScanAltW, write_file_command, nullptr, 0, 0, 0, 0, 0},
    {"write file inq", kExt + kScanF10, write_file_ask_command, nullptr, 0, 0, 0, 0, 0},
    {"write file and quit", kExt + kScanAltZ, write_and_leave, nullptr, 0, 0, 0, 0, 0},
    {"mark word", kExt + kScanAltM, mark_word, nullptr, 0, 0, 0, 0, 0},
    {"kanji lookup", kExt + kScanF7, nullptr, kanji_lookup_command, 0, 0, 1, 0, 0},
    {"kanji lookup with english", kExt + kScanF8, nullptr, kanji_lookup_command, 0, 0, 1, 0, 0},
    {"ask if quit", kExt + kScanF9, ask_and_leave, nullptr, 0, 0, 0, 0, 0},
    {"help", kExt + kScanF1, help_command, nullptr, 0, 0, 0, 0, 0},
    {"toggle EUC/JIS", kExt + kScanF6, toggle_file_code, nullptr, 0, 0, 0, 0, 0},
    {"step file code", kExt + kScanAltC, step_file_code, nullptr, 0, 0, 0, 0, 0},
    {"INSERT Mode", kExt + kScanF4, nullptr, start_insert, 0, 0, 1, 0, 0},
    {"insert", 'i', nullptr, start_insert, 0, 0, 1, 0, 0},
    {"append", 'a', nullptr, start_insert, 0, 0, 1, 0, 0},
    {"memory usage", kExt + kScanAltS, memory_usage, nullptr, 0, 0, 0, 0, 0},
    {"addspace", 's', add_space, nullptr, 0, 0, 0, 0, 0},
    {"joinline", 'j', join_lines, nullptr, 0, 1, 0, 0, 0},
    {"openline", 'o', open_line_command, nullptr, 0, 0, 0, 0, 0},
    {"putline", 'p', put_line_command, nullptr, 0, 0, 0, 0, 0},
    {"yankline", 'y', yank_line, nullptr, 0, 0, 0, 0, 0},
    {"delete line", 'd', delete_line_command, nullptr, 0, 1, 0, 0, 0},
    {"clear to eol", 'D', clear_to_eol, nullptr, 0, 0, 0, 0, 0},
    {"delete char", 'x', delete_char, nullptr, 0, 0, 0, 0, 0},
    {"goto line number", 'g', gotoline, nullptr, 1, 1, 0, 0, 0},
    // Undo and redo move through the steps instead of beginning one.
    {"undo", 'u', undo_command, nullptr, 0, 0, 0, 1, 0},
    {"redo", kKeyCtrlR, redo_command, nullptr, 0, 0, 0, 1, 0},
    {"copy to clipboard", kExt + kScanAltY, copy_command, nullptr, 0, 0, 0, 0, 0},
    {"paste from clipboard", kExt + kScanAltP, paste_command, nullptr, 0, 0, 0, 0, 0},
    {"type by code", kExt + kScanAltU, code_command, nullptr, 0, 0, 0, 0, 0},
    {"kanji card", kExt + kScanAltK, kanji_card_command, nullptr, 0, 0, 0, 0, 0},
    {"print", kExt + kScanAltL, print_command, nullptr, 0, 0, 0, 0, 0},
    {"", 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

}  // namespace

const Command* const command_table = kCommands;

void mainloop_reset() { req = Requests{}; }

void go_last_page() {
    if (!text_empty()) {
        int32_t p = last_line();
        for (int i = 0; i < text_rows() - 1 && p != first_line(); ++i) --p;
        set_cur_and_top(p);
        set_cursor_row(0);
    }
    set_mark_col(0);
    set_cmd_row(0);
    set_cursor_col(0);
    set_caret_x(0);
    req.redraw_request = 1;
}

void search_done(int found) {
    if (found) {
        // Works from the line and column the search left in pos. When nothing was found, the
        // position and the requests stay untouched.
        fix_column(cur_last());
        set_mark_col(0);
        set_cmd_row(0);
        req.redraw_request = 1;
        return;
    }
    prompt_notice("Word not found");
}

void run_command_key(int key) {
    notice_key_read();  // the key dismisses a message and then acts
    for (const Command* c = command_table; c->key != 0; ++c) {
        if (c->key != key) continue;
        // Every command but undo and redo begins a step of the history.
        if (!c->keeps_step) history_step();
        if (!c->vertical) want_col = -1;
        if (c->pass_key && c->handler_key != nullptr)
            c->handler_key(key);
        else if (c->handler != nullptr)
            c->handler();
        if (c->home) req.home_request = 1;
        if (c->redraw) req.redraw_request = 1;
        return;
    }
    // A key no row binds does nothing, but still ends a run of Up and Down.
    want_col = -1;
}

void cursor_mode() {
    draw_cursor_screen();
    notice_after_key();
    while (!modes.insert_mode) {
        int key = getkey_full();
        run_command_key(key);
        after_command();
    }
}

void after_command() {
    if (req.home_request) {
        req.home_request = 0;
        set_mark_col(0);
        set_cmd_row(0);
        set_cursor_col(0);
        set_caret_x(0);
    }
    if (req.redraw_request) {
        request_redraw(kRedrawScreen);
        req.redraw_request = 0;
    }
    draw_cursor_screen();
    // A command that entered insert mode shares its step with the first line typed.
    if (modes.insert_mode) history_join_typed_line();
    history_notice();
    notice_after_key();
}

void main_loop_step() {
    char input[kPromptMax + 1] = {};
    char converted[kPromptMax + 1] = {};
    int two_byte = 0;
    clear_end_key();
    if (!modes.insert_mode) cursor_mode();
    set_caret_x(pos.cursor_col);
    view_draw();
    if (settings.input_inline)
        inline_line(input);  // what it takes in is in the text already
    else
        promptline("Enter: ", kPromptMax, input);
    history_step();
    if (is_cancel(input)) {
        const char* t = cur_text();
        if (pos.cursor_col != 0 && t[pos.cursor_col] == '\0')
            set_cursor_col(pos.cursor_col - backward_width(t, pos.cursor_col));
        set_insert_mode(0);
        request_redraw(kRedrawPrompt);
        return;
    }
    if (settings.input_inline) {
        // Nothing left to convert.
    } else if (take_lookup()) {
        if (std::strlen(input) <= static_cast<size_t>(kLookupInputMax)) {
            dictionary_lookup(input, &two_byte);
        }
    } else {
        if (!convert_romaji(input, converted, sizeof converted, &two_byte)) {
            notice_unconverted(input);
            return;
        }
        insert_text(converted, two_byte);
    }
    if (prompt_in.end_key == kScanF5) {
        clear_end_key();
        open_line();
    }
}

void start_insert(int key) {
    if (text_empty()) {
        if (!open_line()) return;
        set_cur_and_top(first_line());
        set_cursor_row(0);
        set_cmd_row(0);
        request_redraw(kRedrawLine);
        set_insert_mode(1);
        return;
    }
    if (!is_text_line(pos.cur_line)) set_cur_line(first_line());
    if (line_len(pos.cur_line) == 0) {
        set_cursor_col(0);
    } else if (key != 'a') {
        set_cursor_col(pos.cursor_col + forward_width(line_text(pos.cur_line), pos.cursor_col));
    }
    set_insert_mode(1);
}

void toggle_file_code() {
    // EUC and JIS swap; UTF-8 and Shift_JIS go to EUC.
    set_file_code(settings.file_code == EUC ? JIS : EUC);
    request_redraw(kRedrawStatus);
}

void step_file_code() {
    set_file_code(filecode_info(settings.file_code).next);
    request_redraw(kRedrawStatus);
}

void help_command() {
    helpscreen();
    request_redraw(kRedrawScreen);
}

void ask_and_leave() {
    if (confirm_leave()) leaveeditor();
}

void write_and_leave() {
    // Leaves only when the write succeeded, so a failed write keeps the text in the editor.
    if (write_text(0)) leaveeditor();
}

void write_file_command() {
    if (write_text(0)) note_written();
}
void write_file_ask_command() {
    if (write_text(1)) note_written();
}

void memory_usage() {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Memory left is %lu bytes", coreleft());
    prompt_notice(msg);
}

void mark_word() {
    if (!settings.have_token_index) return;
    // The mark is stored as the column plus 1 because 0 means no mark, so a mark at column 0 is 1.
    // A second call removes it, as do line_up and line_down.
    set_mark_col(modes.mark_col != 0 ? 0 : pos.cursor_col + 1);
}
