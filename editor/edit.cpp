// Line editing commands.
#include "edit.h"

#include <cassert>
#include <cstring>

#include "display.h"
#include "graphics.h"
#include "linestore.h"
#include "search.h"

namespace {

int text_len(const Line* l) { return static_cast<int>(std::strlen(l->text)); }

}  // namespace

void edit_reset() {}

int open_line() {
    modified = 1;
    int prev_len = text_len(cur_line);
    if (line_count >= kMaxNewLines) return 0;
    // Room for the longest line the store allows, so a split or a put never
    // has to grow the new buffer.
    Line* rec = new_line_record(kLineMax);
    if (rec == nullptr) {
        show_message("No memory left");
        return 0;
    }
    int was_empty = line_count == 0;
    Line* prev = cur_line;
    link_after(was_empty ? list_head : cur_line, rec);
    cur_line = rec;
    if (was_empty)
        top_line = rec;
    else
        ++cursor_row;
    ++line_count;

    int split = 0;
    if (insert_mode && prev_len > 0 && !was_empty) {
        split = 1;
        // The new record holds a whole line, so the tail always fits.
        assert(rec->capacity > prev_len);
        int col = cursor_col < prev_len ? cursor_col : prev_len;
        copy_bounded(rec->text, rec->capacity, prev->text + col);
        prev->text[col] = '\0';
    }
    cursor_col = 0;
    caret_x = 0;
    if (rec->next != list_tail && !split) {
        cleardevice();
        redrawscreen();
    }
    return 1;
}

void open_line_command() {
    cursor_row = cmd_row;
    clearcaret(caret_y(cursor_row));
    int old_row = cmd_row;
    if (!open_line()) return;
    insert_mode = 1;
    if (old_row < last_row) {
        cmd_row = cursor_row;
    } else {
        top_line = top_line->next;
        cursor_row = cmd_row;
        cleardevice();
        redrawscreen();
    }
}

void delete_line() {
    if (text_empty() || !is_text_line(cur_line)) return;
    modified = 1;
    copy_bounded(yank_buf, sizeof yank_buf, cur_line->text);
    Line* gone = cur_line;
    cur_line = gone->next;
    unlink_line(gone);
    search_forget_line(gone);
    if (top_line == gone) top_line = cur_line;
    free_line_record(gone);
    if (cur_line == list_tail) {
        cur_line = list_tail->prev;
        if (cursor_row > 0) --cursor_row;
    }
    --line_count;
    cursor_col = 0;
    caret_x = 0;
}

void delete_line_command() {
    delete_line();
    cmd_row = cursor_row;
    if (cmd_row == 0) top_line = cur_line;
}

void join_lines() {
    if (text_empty() || !is_text_line(cur_line) || cur_line->next == list_tail) return;
    modified = 1;
    Line* next = cur_line->next;
    int next_len = text_len(next);
    if (!ensure_room(next_len)) return;
    int len = text_len(cur_line);
    copy_bounded(cur_line->text + len, cur_line->capacity - len, next->text);
    // The joined line leaves through delete_line, so the yank buffer holds it.
    Line* keep = cur_line;
    int16_t row = cursor_row;
    cur_line = next;
    delete_line();
    cur_line = keep;
    cursor_row = row;
}

// In an empty text there is no line to yank, and the buffer keeps the line
// that was deleted last.
void yank_line() {
    if (!is_text_line(cur_line)) return;
    copy_bounded(yank_buf, sizeof yank_buf, cur_line->text);
}

void put_line() {
    if (yank_buf[0] == '\0') return;
    modified = 1;
    if (!open_line()) return;
    copy_bounded(cur_line->text, cur_line->capacity, yank_buf);
}

void put_line_command() {
    cursor_row = cmd_row;
    put_line();
    if (cursor_row > last_row) {
        top_line = top_line->next;
        cursor_row = static_cast<int16_t>(last_row);
        cleardevice();
        redrawscreen();
    } else {
        redrawline();
    }
    cmd_row = cursor_row;
}

void clear_to_eol() {
    modified = 1;
    char* t = cur_line->text;
    int len = text_len(cur_line);
    if (cursor_col > len) cursor_col = static_cast<int16_t>(len);
    std::memset(t + cursor_col, 0, cur_line->capacity - cursor_col);
    if (cursor_col > 0)
        cursor_col = static_cast<int16_t>(cursor_col - backward_width(t, cursor_col));
    redrawline();
}

void delete_char() {
    char* t = cur_line->text;
    int len = text_len(cur_line);
    modified = 1;
    if (cursor_col < len) {
        int width = forward_width(t, cursor_col);
        std::memmove(t + cursor_col, t + cursor_col + width, len - cursor_col - width + 1);
    }
    if (t[cursor_col] == '\0' && cursor_col > 0)
        cursor_col = static_cast<int16_t>(cursor_col - backward_width(t, cursor_col));
    redrawline();
}

void add_space() {
    int len = text_len(cur_line);
    if (len == 0) return;
    if (!ensure_room(1)) return;
    char* t = cur_line->text;
    if (cursor_col > len) cursor_col = static_cast<int16_t>(len);
    std::memmove(t + cursor_col + 1, t + cursor_col, len - cursor_col + 1);
    t[cursor_col] = ' ';
    modified = 1;
    redrawline();
}
