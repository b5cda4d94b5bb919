// The main loop step, cursor mode with its dispatcher and command table, the
// cursor movements and the small commands that are not line edits.
#include "mainloop.h"

#include <cstdio>
#include <cstring>

#include "clipcmd.h"
#include "display.h"
#include "edit.h"
#include "english.h"
#include "files.h"
#include "fonts.h"
#include "graphics.h"
#include "help.h"
#include "history.h"
#include "linestore.h"
#include "lookup.h"
#include "notice.h"
#include "prompt.h"
#include "romaji.h"
#include "search.h"
#include "startup.h"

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
Requests req;

// Key codes of cursor mode (extended keys are kExt + scan code).
constexpr int kKeyPgUp = kExt + kScanPgUp, kKeyCtrlB = 2;
constexpr int kKeyPgDn = kExt + kScanPgDn, kKeyCtrlF = 6;
constexpr int kKeyHome = kExt + kScanHome, kKeyEnd = kExt + kScanEnd;
constexpr int kKeyUp = kExt + kScanUp, kKeyDown = kExt + kScanDown;
constexpr int kKeyLeft = kExt + kScanLeft, kKeyRight = kExt + kScanRight;
constexpr int kKeyCtrlR = 18;
constexpr int kCaretPairOffset = 8;  // the second caret under a two-byte character

const char* cur_text() { return line_text(pos.cur_line); }
int cur_last() { return last_char_index(cur_text()); }

void move_right() {
    int last = cur_last();
    if (pos.cursor_col < last && pos.cursor_col < layout.max_cols)
        set_cursor_col(pos.cursor_col + forward_width(cur_text(), pos.cursor_col));
}

void move_left() {
    if (pos.cursor_col < 1)
        set_cursor_col(0);
    else
        set_cursor_col(pos.cursor_col - backward_width(cur_text(), pos.cursor_col));
}

void line_begin() { set_cursor_col(0); }

void line_end_key() {
    int last = cur_last();
    set_cursor_col(0);
    while (pos.cursor_col < last && pos.cursor_col < layout.max_cols)
        set_cursor_col(pos.cursor_col + forward_width(cur_text(), pos.cursor_col));
}

void line_up() {
    request_caret_clear(modes.cmd_row);
    set_mark_col(0);
    if (!is_text_line(pos.cur_line) || pos.cur_line == first_line()) return;
    if (modes.cmd_row > 0) {
        set_cmd_row(modes.cmd_row - 1);
    } else if (pos.top_line >= 1 && is_text_line(pos.top_line - 1)) {
        set_top_line(pos.top_line - 1);
        request_redraw(kRedrawScrollDown);
    }
    set_cur_line(pos.cur_line - 1);
    fix_column(cur_last());
}

void line_down() {
    request_caret_clear(modes.cmd_row);
    set_mark_col(0);
    if (!is_text_line(pos.cur_line) || pos.cur_line == last_line()) return;
    if (modes.cmd_row < layout.last_row) {
        set_cmd_row(modes.cmd_row + 1);
    } else {
        // The line after the bottom row is the one scrolled in.
        if (pos.top_line < end_line()) {
            set_top_line(pos.top_line + 1);
            request_scroll_up(pos.cur_line + 1);
        }
    }
    set_cur_line(pos.cur_line + 1);
    fix_column(cur_last());
}

void page_up() {
    int32_t p = pos.top_line;
    if (is_text_line(p))
        for (int i = 0; i < layout.last_row && p != first_line(); ++i) --p;
    set_cur_and_top(p);
    req.home_request = req.redraw_request = 1;
}

void page_down() {
    set_cur_line(pos.top_line);
    if (!is_text_line(pos.top_line) || pos.top_line == last_line()) return;
    int32_t p = pos.top_line;
    for (int i = 0; i < layout.last_row && p != last_line(); ++i) ++p;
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

// The dispatcher's own keys, looked at before the command table.
struct OwnKey {
    int key;
    void (*run)();
};
void search_slash() { search_key('/'); }
void search_question() { search_key('?'); }
void search_next() { search_key('n'); }
void search_prev() { search_key('N'); }
constexpr OwnKey kOwnKeys[] = {
    {kKeyPgUp, page_up},    {kKeyCtrlB, page_up},    {kKeyPgDn, page_down}, {kKeyCtrlF, page_down},
    {kKeyHome, first_page}, {kKeyEnd, go_last_page}, {kKeyUp, line_up},     {kKeyDown, line_down},
    {kKeyLeft, move_left},  {kKeyRight, move_right}, {'b', line_begin},     {'e', line_end_key},
    {'/', search_slash},    {'?', search_question},  {'n', search_next},    {'N', search_prev},
};

// Draws the cursor-mode caret(s) after a command.
void draw_cursor_carets() {
    set_caret_x(pos.cursor_col * layout.half_width);
    drawcaret(pos.caret_x, pos.cursor_row);
    const char* t = cur_text();
    if (pos.cursor_col >= 0 && static_cast<size_t>(pos.cursor_col) < std::strlen(t) &&
        (static_cast<unsigned char>(t[pos.cursor_col]) & 0x80) != 0)
        drawcaret(pos.caret_x + kCaretPairOffset, pos.cursor_row);
}

}  // namespace

// The command table.  Rows of the editing commands (s j o p y d D x), goto
// (g) and the lookups at the cursor (F7, F8) are added by their modules at the
// places marked below; the list ends with a row whose key is 0.
const Command command_table[] = {
    {"read file", kExt + kScanAltR, read_file_command, nullptr, 0, 0, 0},
    {"write file", kExt + kScanAltW, write_file_command, nullptr, 0, 0, 0},
    {"write file inq", kExt + kScanF10, write_file_ask_command, nullptr, 0, 0, 0},
    {"write file and quit", kExt + kScanAltZ, write_and_leave, nullptr, 0, 0, 0},
    {"mark word", kExt + kScanAltM, mark_word, nullptr, 0, 0, 0},
    {"kanji lookup", kExt + kScanF7, nullptr, kanji_lookup_command, 0, 0, 1},
    {"kanji lookup with english", kExt + kScanF8, nullptr, kanji_lookup_command, 0, 0, 1},
    {"ask if quit", kExt + kScanF9, ask_and_leave, nullptr, 0, 0, 0},
    {"help", kExt + kScanF1, help_command, nullptr, 0, 0, 0},
    {"toggle EUC/JIS", kExt + kScanF6, toggle_file_code, nullptr, 0, 0, 0},
    {"step file code", kExt + kScanAltC, step_file_code, nullptr, 0, 0, 0},
    {"INSERT Mode", kExt + kScanF4, nullptr, start_insert, 0, 0, 1},
    {"insert", 'i', nullptr, start_insert, 0, 0, 1},
    {"append", 'a', nullptr, start_insert, 0, 0, 1},
    {"memory usage", kExt + kScanAltS, memory_usage, nullptr, 0, 0, 0},
    {"addspace", 's', add_space, nullptr, 0, 0, 0},
    {"joinline", 'j', join_lines, nullptr, 0, 1, 0},
    {"openline", 'o', open_line_command, nullptr, 0, 0, 0},
    {"putline", 'p', put_line_command, nullptr, 0, 0, 0},
    {"yankline", 'y', yank_line, nullptr, 0, 0, 0},
    {"delete line", 'd', delete_line_command, nullptr, 0, 1, 0},
    {"clear to eol", 'D', clear_to_eol, nullptr, 0, 0, 0},
    {"delete char", 'x', delete_char, nullptr, 0, 0, 0},
    {"goto line number", 'g', gotoline, nullptr, 1, 1, 0},
    {"undo", 'u', undo_command, nullptr, 0, 0, 0},
    {"redo", kKeyCtrlR, redo_command, nullptr, 0, 0, 0},
    {"copy to clipboard", kExt + kScanAltY, copy_command, nullptr, 0, 0, 0},
    {"paste from clipboard", kExt + kScanAltP, paste_command, nullptr, 0, 0, 0},
    {"", 0, nullptr, nullptr, 0, 0, 0},
};

void mainloop_reset() { req = Requests{}; }

void fix_column(int last) {
    const char* t = cur_text();
    int off = 0;
    while (off < last && off < pos.cursor_col) off += forward_width(t, off);
    set_cursor_col(off);
    set_caret_x(off * layout.half_width);
}

void go_last_page() {
    if (!text_empty()) {
        int32_t p = last_line();
        for (int i = 0; i < layout.last_row && p != first_line(); ++i) --p;
        set_cur_and_top(p);
        set_cursor_row(0);
    }
    set_mark_col(0);
    set_cmd_row(0);
    set_cursor_col(0);
    set_caret_x(0);
    req.redraw_request = 1;
}

void request_screen() { req.redraw_request = 1; }

void search_done(int found) {
    if (found) {
        fix_column(cur_last());
        set_mark_col(0);
        set_cmd_row(0);
        req.redraw_request = 1;
        return;
    }
    prompt_notice("Word not found");
}

void run_command_key(int key) {
    // Every command but undo and redo begins a step of the history.
    if (key != 'u' && key != kKeyCtrlR) history_step();
    for (const OwnKey& k : kOwnKeys) {
        if (k.key == key) {
            k.run();
            return;
        }
    }
    for (const Command* c = command_table; c->key != 0; ++c) {
        if (c->key != key) continue;
        if (c->pass_key && c->handler_key != nullptr)
            c->handler_key(key);
        else if (c->handler != nullptr)
            c->handler();
        if (c->home) req.home_request = 1;
        if (c->redraw) req.redraw_request = 1;
        return;
    }
}

void cursor_mode() {
    set_cmd_row(pos.cursor_row);
    set_caret_x(pos.cursor_col * layout.half_width);
    clearcaret(caret_y(modes.cmd_row));
    drawcaret(pos.caret_x, modes.cmd_row);
    while (!modes.insert_mode) {
        int key = getkey_full();
        run_command_key(key);
        after_command();
    }
}

void after_command() {
    draw_requests();
    if (req.home_request) {
        req.home_request = 0;
        set_mark_col(0);
        set_cmd_row(0);
        set_cursor_col(0);
        set_caret_x(0);
    }
    set_cursor_row(modes.cmd_row);
    if (req.redraw_request) {
        cleardevice();
        redrawscreen();
        req.redraw_request = 0;
    }
    if (modes.mark_col == 0) clearcaret(caret_y(pos.cursor_row));
    draw_cursor_carets();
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
    // What the last key's insert-mode work asked for (a new line's screen).
    draw_requests();
    if (!modes.insert_mode) {
        cursor_mode();
        statusline();
    }
    if (req.redraw_pending) {
        req.redraw_pending = 0;
        cleardevice();
        redrawscreen();
    } else {
        redrawline();
        clearcaret(caret_y(pos.cursor_row));
        clearband(layout.prompt_y);
    }
    drawcaret(pos.caret_x, pos.cursor_row);
    enterlabel();
    promptline(kPromptMax, input);
    history_step();
    if (is_cancel(input)) {
        const char* t = cur_text();
        if (pos.cursor_col != 0 && t[pos.cursor_col] == '\0')
            set_cursor_col(pos.cursor_col - backward_width(t, pos.cursor_col));
        set_insert_mode(0);
        request_redraw(kRedrawPrompt | kRedrawStatus);
        return;
    }
    if (take_lookup()) {
        if (std::strlen(input) <= static_cast<size_t>(kLookupInputMax)) {
            dictionary_lookup(input, &two_byte);
        }
    } else {
        if (!convert_romaji(input, converted, sizeof converted, &two_byte)) {
            notice_unconverted(input);
            return;
        }
        statusline();
        insert_text(converted, two_byte);
        set_caret_x(pos.cursor_col * layout.half_width);
    }
    if (prompt_in.end_key == kScanF5) {
        clear_end_key();
        clearcaret(caret_y(pos.cursor_row));
        if (!open_line()) return;
        request_caret_clear(pos.cursor_row);
        set_caret_x(0);
        req.redraw_pending = 1;
        if (pos.cursor_row >= layout.last_row && pos.top_line != end_line()) {
            set_top_line(pos.top_line + 1);
            set_cursor_row(pos.cursor_row - 1);
        }
        while (pos.cursor_row > layout.last_row && pos.top_line != end_line()) {
            set_top_line(pos.top_line + 1);
            set_cursor_row(pos.cursor_row - 1);
        }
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
    constexpr FileCode kNext[] = {JIS, UTF8, SJIS, EUC};  // after EUC, JIS, UTF8, SJIS
    set_file_code(kNext[static_cast<int>(settings.file_code)]);
    request_redraw(kRedrawStatus);
}

void help_command() {
    helpscreen();
    request_redraw(kRedrawScreen);
}

void ask_and_leave() {
    if (!text_modified()) leaveeditor();
    outtextxy(0, layout.prompt_y, "File Modified. Leave anyways? ");
    moveto(240, layout.prompt_y);
    int k = getkey_full();
    if (k == 'y' || k == 'Y') leaveeditor();
    request_redraw(kRedrawPrompt);
}

void write_and_leave() {
    if (write_text(0)) leaveeditor();
}

void write_file_command() {
    if (write_text(0)) note_written();
}
void write_file_ask_command() {
    if (write_text(1)) note_written();
}

void memory_usage() {
    clearband(layout.prompt_y);
    char msg[64];
    std::snprintf(msg, sizeof msg, "Memory left is %lu bytes", coreleft());
    prompt_notice(msg);
}

void mark_word() {
    if (!settings.have_token_index) return;
    set_mark_col(modes.mark_col != 0 ? 0 : pos.cursor_col + 1);
}
