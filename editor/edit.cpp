// Line editing commands.  Every change of the text is an operation of the
// text core; these functions move the position, and the view draws what
// changed after the command.
#include "edit.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "linestore.h"
#include "modes.h"
#include "search.h"

namespace {
YankBuffer yank_rec;
}  // namespace
const YankBuffer& yank = yank_rec;

void edit_reset() { yank_rec = YankBuffer{}; }

namespace {

// Puts text in the yank buffer; 0 after "No memory left" when a copy of
// that size cannot be had (the command then changes nothing).
int take_yank(std::string_view text) {
    try {
        std::string copy(text);
        yank_rec.yank_buf.swap(copy);
        return 1;
    } catch (const std::bad_alloc&) {
        edit_ok(EditStatus::NoMemory, "No memory left");
        return 0;
    }
}

}  // namespace

int open_line() {
    int32_t prev_len = line_len(pos.cur_line);
    if (store_lines() >= kMaxNewLines) return 0;
    int was_empty = store_lines() == 0;
    int32_t at = was_empty ? 0 : pos.cur_line + 1;
    int split = modes.insert_mode && prev_len > 0 && !was_empty;
    EditStatus s;
    if (split) {
        int32_t col = pos.cursor_col < prev_len ? pos.cursor_col : prev_len;
        s = split_line(pos.cur_line, col);
    } else {
        s = insert_line(at, "");
    }
    if (!edit_ok(s, "No memory left")) return 0;
    set_cur_line(at);
    if (was_empty)
        set_top_line(at);
    else
        set_cursor_row(pos.cursor_row + 1);
    set_cursor_col(0);
    set_caret_x(0);
    return 1;
}

// The view keeps the new line on the screen, scrolling when it falls below
// the bottom row.
void open_line_command() {
    if (!open_line()) return;
    set_insert_mode(1);
}

void delete_line() {
    if (text_empty() || !is_text_line(pos.cur_line)) return;
    if (!take_yank(line_view(pos.cur_line))) return;
    // The position stays on the line number, which is now the next line.
    remove_line(pos.cur_line);
    if (pos.cur_line == end_line()) {
        set_cur_line(end_line() - 1);
        if (pos.cursor_row > 0) set_cursor_row(pos.cursor_row - 1);
    }
    set_cursor_col(0);
    set_caret_x(0);
}

void delete_line_command() { delete_line(); }

void join_lines() {
    if (text_empty() || !is_text_line(pos.cur_line) || pos.cur_line + 1 == end_line()) return;
    // The joined line goes to the yank buffer, as a deleted line does.
    std::string old_yank;
    old_yank.swap(yank_rec.yank_buf);
    if (!take_yank(line_view(pos.cur_line + 1))) {
        yank_rec.yank_buf.swap(old_yank);
        return;
    }
    if (!edit_ok(join_line(pos.cur_line), "Can't add anything, file is too big!")) {
        yank_rec.yank_buf.swap(old_yank);
        return;
    }
    set_cursor_col(0);
    set_caret_x(0);
}

// In an empty text there is no line to yank, and the buffer keeps the line
// that was deleted last.
void yank_line() {
    if (!is_text_line(pos.cur_line)) return;
    take_yank(line_view(pos.cur_line));
}

void put_line() {
    if (yank_rec.yank_buf.empty()) return;
    if (!open_line()) return;
    edit_ok(replace_line(pos.cur_line, yank_rec.yank_buf), "No memory left");
}

void put_line_command() { put_line(); }

void clear_to_eol() {
    int32_t len = line_len(pos.cur_line);
    if (pos.cursor_col > len) set_cursor_col(len);
    delete_range(pos.cur_line, pos.cursor_col, len - pos.cursor_col);
    if (pos.cursor_col > 0)
        set_cursor_col(pos.cursor_col - backward_width(line_text(pos.cur_line), pos.cursor_col));
}

void delete_char() {
    int32_t len = line_len(pos.cur_line);
    if (pos.cursor_col < len) {
        // The character under the caret, read alone: x after x in a long
        // line moves only what the deletes take.
        const std::string_view c = line_part(pos.cur_line, pos.cursor_col, pos.cursor_col + 2);
        const int width = part_width(c, pos.cursor_col, pos.cursor_col, len);
        delete_range(pos.cur_line, pos.cursor_col, width);
    }
    if (pos.cursor_col >= line_len(pos.cur_line) && pos.cursor_col > 0)
        set_cursor_col(pos.cursor_col - backward_width(line_text(pos.cur_line), pos.cursor_col));
}

void add_space() {
    int32_t len = line_len(pos.cur_line);
    if (len == 0) return;
    if (pos.cursor_col > len) set_cursor_col(len);
    if (!edit_ok(insert_bytes(pos.cur_line, pos.cursor_col, " "),
                 "Can't add anything, file is too big!"))
        return;
}
