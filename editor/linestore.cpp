// The position in the text, kept on its lines through the changes of the text.
#include "linestore.h"

#include <cstring>
#include <string>

#include <vector>
#include "notice.h"
#include "undo.h"

namespace {
TextPos pos_rec;
}  // namespace
// Other modules read the position through this const reference; changes go through the setters
// below, or through on_change when lines move.
const TextPos& pos = pos_rec;

namespace {

// A function-local static is built on first use, so a follower can register even during static
// initialisation.
std::vector<LineFollower>& followers() {
    static std::vector<LineFollower> list;
    return list;
}

// A position on line n after count lines were added before line at (count
// > 0) or removed from line at on (count < 0).
void follow(int32_t& n, int32_t at, int32_t count) {
    // With 2 lines added at 5, a position on 5 moves to 7. With 3 lines removed from 4 on, 10
    // becomes 7, while 5 would become 2 and is held at 4, the line that moved up into the gap.
    if (count > 0) {
        if (n >= at) n += count;
    } else if (n > at) {
        n = n + count < at ? at : n + count;
    }
}

void on_change(const Change& c) {
    int32_t at = c.line;
    int32_t count = 0;
    switch (c.kind) {
        case ChangeKind::InsertLines:
            count = c.count;
            break;
        case ChangeKind::DeleteLines:
            count = -c.count;
            break;
        case ChangeKind::SplitLine:
            at = c.line + 1;
            count = 1;
            break;
        case ChangeKind::JoinLines:
            at = c.line + 1;
            count = -1;
            break;
        default:
            break;
    }
    if (count != 0) {
        follow(pos_rec.cur_line, at, count);
        follow(pos_rec.top_line, at, count);
    }
    // Followers run even when count is 0, since a change inside a line may matter to them; by then
    // pos has already moved.
    for (LineFollower f : followers()) f(c, at, count);
    undo_record(c);
}

}  // namespace

void add_line_follower(LineFollower f) {
    // A follower listed twice would shift its line number twice for one change.
    for (LineFollower g : followers())
        if (g == f) return;
    followers().push_back(f);
}

void linestore_reset() {
    store_reset();
    store_fail_after(-1);
    pos_rec = TextPos{};
}

void create_store() {
    store_reset();
    set_change_observer(on_change);
    // The store is emptied first, because end_line() is taken from its current line count.
    pos_rec.cur_line = pos_rec.top_line = end_line();
}

void set_cur_line(int32_t line) { pos_rec.cur_line = line; }
void set_top_line(int32_t line) { pos_rec.top_line = line; }
void set_cur_and_top(int32_t line) { pos_rec.cur_line = pos_rec.top_line = line; }
void set_cursor_col(int col) { pos_rec.cursor_col = col; }
void set_cursor_row(int row) { pos_rec.cursor_row = row; }
void set_caret_x(int x) { pos_rec.caret_x = x; }
int text_modified() { return undo_at_saved() ? 0 : 1; }
void note_text_saved() { undo_note_saved(); }

int edit_ok(EditStatus s, const char* mem_message) {
    switch (s) {
        case EditStatus::Done:
            return 1;
        case EditStatus::NoMemory:
            show_message("alloc() is unable to find memory!");
            if (mem_message != nullptr) show_message(mem_message);
            return 0;
        case EditStatus::BadPosition:
            // Unlike NoMemory, a bad position fails without a message.
            return 0;
    }
    return 0;
}

int insert_text(const char* bytes, int two_byte) {
    std::string b(bytes);
    if (two_byte)
        for (char& c : b) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    int32_t len = line_len(pos.cur_line);
    // A column past the end is pulled back: column 9 on a 6-byte line inserts at 6. The cursor
    // moves only once the insertion has succeeded.
    int32_t col = pos.cursor_col > len ? len : pos.cursor_col;
    if (!edit_ok(insert_bytes(pos.cur_line, col, b), "Can't add anything, file is too big!"))
        return 0;
    set_cursor_col(col + static_cast<int32_t>(b.size()));
    return 1;
}

void fix_column(int last) {
    const char* t = line_text(pos.cur_line);
    // An empty line passes last as -1, which becomes column 0. With last 4, column 7 becomes 4; a
    // smaller column goes through char_start_from.
    int off = pos.cursor_col >= last ? (last < 0 ? 0 : last) : char_start_from(t, pos.cursor_col);
    set_cursor_col(off);
    set_caret_x(off);
}

int insert_euc(const char* s) {
    if (!is_text_line(pos.cur_line)) return 0;
    int before = pos.cursor_col;
    // Dictionary text is EUC-JP already; its bytes go in as they are, so a
    // one-byte (ASCII) part of a candidate stays ASCII instead of becoming a
    // broken two-byte lead.
    insert_text(s, 0);
    // Success is judged by how far the cursor moved, so an empty string also returns 0 and leaves
    // caret_x alone.
    int moved = pos.cursor_col - before;
    if (moved <= 0) return 0;
    set_caret_x(pos.caret_x + moved);
    return 1;
}
