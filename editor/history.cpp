// Undo and redo on the screen side: the history (core/undo) does the text,
// this moves the view to the change.
#include "history.h"

#include <cstdio>
#include <string>

#include "display.h"
#include "files.h"
#include "linestore.h"
#include "modes.h"
#include "notice.h"
#include "undo.h"

namespace {

// Puts the cursor on the change at (line, col), scrolling only when the line
// is off the screen.
void go_to_change(int32_t line, int32_t col) {
    set_mark_col(0);
    if (text_empty()) {
        set_cur_and_top(end_line());
        set_cmd_row(0);
        set_cursor_col(0);
    } else {
        if (line > last_line()) line = last_line();
        if (line < first_line()) line = first_line();
        set_cur_line(line);
        if (!is_text_line(pos.top_line) || line < pos.top_line ||
            line > pos.top_line + text_rows() - 1)
            set_top_line(line);
        set_cursor_col(col);
        fix_column(last_char_index(line_text(line)));
    }
    request_redraw(kRedrawScreen);
}

void undo_or_redo(bool undo) {
    int32_t line = 0, col = 0;
    bool done = undo ? undo_last(&line, &col) : redo_next(&line, &col);
    if (done) go_to_change(line, col);
    std::string m = undo_take_message();
    if (!done && m.empty()) m = undo ? "Nothing to undo" : "Nothing to redo";
    if (!m.empty()) notice_show(m.c_str());
}

}  // namespace

void history_step() { undo_step(pos.cur_line, pos.cursor_col); }

void history_join_typed_line() { undo_keep_step(); }

void history_notice() {
    std::string m = undo_take_message();
    if (!m.empty()) notice_show(m.c_str());
}

void undo_command() { undo_or_redo(true); }
void redo_command() { undo_or_redo(false); }

void note_written() {
    long lines = store_lines();
    char msg[kFileNameMax + 64];
    std::snprintf(msg, sizeof msg, "Wrote %s: %ld %s, %s", written_path().c_str(), lines,
                  lines == 1 ? "line" : "lines", filecode_label(settings.file_code));
    notice_show(msg);
}
