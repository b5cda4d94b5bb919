// The view: the text rows, wrapping or sideways scrolling, the caret kept on
// the screen, the status line, all drawn through the one Screen.
#include "display.h"
#include "bounded.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "files.h"
#include "kanjicode.h"
#include "linestore.h"
#include "modes.h"
#include "romaji.h"
#include "settings.h"

namespace {
Titles titles_rec;
}  // namespace
const Titles& titles = titles_rec;

namespace {

// The program's name, コブリ, and the help banner, コブリ　ヘルプ, in 7-bit JIS.
constexpr char kTitleJis[] = "\x25\x33\x25\x56\x25\x6A";
constexpr char kBannerJis[] = "\x25\x33\x25\x56\x25\x6A\x21\x21\x25\x58\x25\x6B\x25\x57";
static_assert(sizeof kTitleJis <= sizeof titles_rec.title_euc, "title fits its buffer");
static_assert(sizeof kBannerJis <= sizeof titles_rec.banner_euc, "banner fits its buffer");

void to_euc(char* dst, size_t size, const char* jis) {
    bounded_copy(std::span<char>(dst, size), jis);
    jis_to_euc(dst);
}

// What each row shows and where the view stands.
struct View {
    Screen* drawn_on = nullptr;  // the Screen the rows were drawn on
    bool wrap = false;
    unsigned pending = 0;        // request_redraw
    int32_t top_seen = INT_MIN;  // pos.top_line when the view last drew
    int top_row = 0;             // the first row of the top line shown on row 0
    int32_t left = 0;            // wrap off: columns scrolled off to the left
    bool valid = false;          // rows and status are what the screen shows
    int caret_col = 0;           // the caret's column when the view last drew
    std::vector<std::string> rows;
    std::string status;
};
View view;

// A row's content as a key: its kind ('T' text, '~' after the end, ' '
// blank), its bytes, and "$" where the line goes on past the row.
std::string row_key(char kind, std::string_view text, bool more) {
    std::string k(1, kind);
    k += text;
    if (more) k += '\x01';
    return k;
}

// The part of line shown on a row with wrap off: from the first character
// at or after column left, as many columns as fit (one less when the line
// goes on past the row, for the "$").  lead is the blank cells before it.
struct Cut {
    int32_t start = 0;
    int32_t end = 0;
    int lead = 0;
    bool more = false;
};

// Wrap off: for the lines cut lately, the column asked and the first
// character start at or after it.  Where a character starts follows from
// the bytes before it back to the last one-byte character, in a long line of
// kanji the whole line; the next cut of the line starts from this one.
struct CutStart {
    int32_t left;
    int32_t start;
};
std::unordered_map<int32_t, CutStart> cut_starts;

// The first character start at or after left (< len) in line.
int32_t first_start_at(int32_t line, int32_t left, int32_t len) {
    int32_t s = -1;
    auto it = cut_starts.find(line);
    if (it != cut_starts.end()) {
        const CutStart k = it->second;
        if (k.left == left) {
            s = k.start;
        } else if (k.start <= left) {
            // Forward from the start found before, a character at a time.
            const std::string_view part = line_part(line, k.start, left + 2);
            s = k.start;
            while (s < left) s += part_width(part, k.start, s, len);
        } else if (k.start < len) {
            // Back from it: over two-byte bytes alone the characters are
            // whole pairs, the start found before being one of them.
            const std::string_view part = line_part(line, left, k.start);
            if (std::all_of(part.begin(), part.end(),
                            [](char b) { return (static_cast<unsigned char>(b) & 0x80) != 0; }))
                s = (k.start - left) % 2 == 0 ? left : left + 1;
        }
    }
    if (s < 0) {
        const std::string_view head = line_part(line, 0, left + 1);
        s = char_start_from(head.data(), left);
    }
    cut_starts[line] = CutStart{left, s};
    return s;
}

Cut cut_row(int32_t line, int32_t left, int cols) {
    const int32_t len = line_len(line);
    Cut c;
    // Only the part up to the row's end is read.
    int32_t i = left <= 0 ? 0 : left < len ? first_start_at(line, left, len) : len;
    c.start = i;
    c.lead = i > left ? static_cast<int>(i - left) : 0;
    int room = cols - c.lead;
    if (len - i > room) {
        c.more = true;
        room = cols - 1 - c.lead;
    }
    // A row of cols columns holds at most cols bytes; one more tells the
    // width of the last character.
    const std::string_view part = line_part(line, i, i + cols + 2);
    const int32_t end = i + static_cast<int32_t>(part.size());
    int used = 0;
    while (i < end) {
        int w = part_width(part, c.start, i, len);
        if (used + w > room) break;
        used += w;
        i += w;
    }
    c.end = i;
    return c;
}

}  // namespace

int text_rows() { return screen().size().rows; }
int text_cols() { return screen().size().cols; }
void set_wrap(bool on) {
    view.wrap = on;
    view.valid = false;
}
bool wrap_on() { return view.wrap; }

void leaveeditor_status(int status) {
    screen().close();
    kobri_exit(status);
}

void leaveeditor() { leaveeditor_status(0); }

void convert_titles() {
    to_euc(titles_rec.title_euc, sizeof titles_rec.title_euc, kTitleJis);
    to_euc(titles_rec.banner_euc, sizeof titles_rec.banner_euc, kBannerJis);
}

void request_redraw(unsigned what) { view.pending |= what; }

// The row starts of a line found so far: starts[0] is 0 and each later one
// was found from the one before it; done once a scan reached the line's end.
// A long line is read only as far as the view asks (an edit near its start
// forgets the starts after the edit, and the screen needs the next few).
struct KnownRows {
    std::vector<int32_t> starts{0};
    bool done = false;
};

namespace {

// The lines drawn lately, kept through the edits of their bytes.
struct RowCache {
    std::unordered_map<int32_t, KnownRows> lines;
    int cols = 0;
};
RowCache row_cache;

KnownRows& known_rows(int32_t line) {
    const int cols = text_cols();
    if (cols != row_cache.cols) {
        row_cache.lines.clear();
        row_cache.cols = cols;
    }
    return row_cache.lines[line];
}

// Finds row starts of line after the last one known, in one pass, until
// more than rows are known and one lies after offset off, or the end.
void scan_rows(int32_t line, KnownRows& k, size_t rows, int32_t off) {
    const int32_t len = line_len(line);
    const int cols = row_cache.cols;
    const int32_t from = k.starts.back();
    // A row of cols columns holds at most cols bytes, and one byte more
    // tells the width of a row's last character: the bytes read are those
    // the rows asked for can reach.
    // (No line has more rows than bytes.)
    const size_t wanted = rows >= k.starts.size() ? rows - k.starts.size() + 1 : 0;
    const int64_t more = int64_t(std::min<size_t>(wanted, size_t(len) + 1));
    const int64_t reach = std::max<int64_t>(from + more * cols, int64_t{off} + cols) + 2;
    const std::string_view part = line_part(line, from, int32_t(std::min<int64_t>(reach, len)));
    const int32_t end = from + static_cast<int32_t>(part.size());
    int col = 0;
    for (int32_t i = from; i < end;) {
        int w = part_width(part, from, i, len);
        // A two-byte character that would pass the last column starts the next row.
        if (col > 0 && col + w > cols) {
            k.starts.push_back(i);
            if (k.starts.size() > rows && i > off) return;
            col = 0;
        }
        col += w;
        i += w;
    }
    k.done = end == len;
}

// An edit of the bytes of one line keeps the rows before it: the row holding
// the edit can change from its start on, and so can the one before when the
// edit is at that start (its last character may fit now).
void follow_bytes(int32_t line, int32_t at) {
    auto it = row_cache.lines.find(line);
    if (it == row_cache.lines.end()) return;
    KnownRows& k = it->second;
    auto past = std::upper_bound(k.starts.begin(), k.starts.end(), at);
    size_t keep = static_cast<size_t>(past - k.starts.begin());  // starts <= at
    if (keep > 1 && k.starts[keep - 1] == at) --keep;
    k.starts.resize(keep);
    k.done = false;
}

void view_note_change(const Change& c, int32_t, int32_t count) {
    if (count != 0) {
        row_cache.lines.clear();
        cut_starts.clear();
        return;
    }
    switch (c.kind) {
        case ChangeKind::InsertBytes:
        case ChangeKind::DeleteBytes: {
            follow_bytes(c.line, c.pos);
            // A character start stays one while the bytes before it do (and
            // the one just before it keeps the byte it pairs with).
            auto cut = cut_starts.find(c.line);
            if (cut != cut_starts.end() && c.pos <= cut->second.start) cut_starts.erase(cut);
            break;
        }
        default:
            row_cache.lines.erase(c.line);
            cut_starts.erase(c.line);
            break;
    }
}

}  // namespace

LineRows::LineRows(int32_t line, bool end_row) : line_(line) {
    len_ = is_text_line(line) ? line_len(line) : 0;
    if (!view.wrap || !is_text_line(line)) return;
    known_ = &known_rows(line);
    end_row_ = end_row;
}

bool LineRows::has(int r) {
    if (r < 0) return false;
    if (known_ == nullptr) return r == 0;
    const size_t want = static_cast<size_t>(r);
    while (known_->starts.size() <= want && !known_->done) scan_rows(line_, *known_, want, -1);
    if (want < known_->starts.size()) return true;
    return want == known_->starts.size() && extra_row();
}

int32_t LineRows::start(int r) {
    [[maybe_unused]] const bool there = has(r);
    assert(there);
    if (known_ == nullptr) return 0;
    const size_t i = static_cast<size_t>(r);
    return i < known_->starts.size() ? known_->starts[i] : len_;
}

int32_t LineRows::end(int r) { return has(r + 1) ? start(r + 1) : len_; }

int LineRows::of(int32_t off) {
    if (known_ == nullptr) return 0;
    // The first row starting after off, or the end.
    while (!known_->done && known_->starts.back() <= off) scan_rows(line_, *known_, 0, off);
    auto past = std::upper_bound(known_->starts.begin(), known_->starts.end(), off);
    int r = static_cast<int>(past - known_->starts.begin()) - 1;
    if (off >= len_ && extra_row()) ++r;
    return r;
}

int LineRows::count() {
    if (known_ == nullptr) return 1;
    while (!known_->done) scan_rows(line_, *known_, SIZE_MAX, INT32_MAX);
    return static_cast<int>(known_->starts.size()) + (extra_row() ? 1 : 0);
}

// With end_row a last row that is full leaves the caret after it a row of
// its own; known only once the scan reached the end.
bool LineRows::extra_row() {
    if (!end_row_ || !known_->done) return false;
    if (extra_ < 0) {
        const int32_t from = known_->starts.back();
        const std::string_view part = line_part(line_, from, len_);
        int col = 0;
        for (int32_t i = from; i < len_; i += part_width(part, from, i, len_))
            col += part_width(part, from, i, len_);
        extra_ = col >= row_cache.cols ? 1 : 0;
    }
    return extra_ == 1;
}

int32_t char_before(int32_t line, int32_t col) {
    const int32_t len = line_len(line);
    if (col > len) col = len;
    if (col <= 0) return 0;
    // A character start at or before col - 1 that the view knows.
    int32_t from = -1;
    if (view.wrap) {
        LineRows rows(line);
        from = rows.start(rows.of(col - 1));
    } else {
        auto it = cut_starts.find(line);
        if (it != cut_starts.end() && it->second.start < col) from = it->second.start;
    }
    if (from < 0) return col - backward_width(line_text(line), col);
    const std::string_view part = line_part(line, from, col);
    int32_t i = from;
    for (;;) {
        const int w = part_width(part, from, i, len);
        if (i + w >= col) return i;
        i += w;
    }
}

std::vector<int32_t> line_rows(int32_t line, bool end_row) {
    LineRows lr(line, end_row);
    std::vector<int32_t> rows;
    for (int r = 0; lr.has(r); ++r) rows.push_back(lr.start(r));
    return rows;
}

void view_draw(int caret_width, bool keep) {
    Screen& s = screen();
    if (&s != view.drawn_on) {
        view.drawn_on = &s;
        view.valid = false;
    }
    const int nrows = text_rows();
    const int cols = text_cols();
    if (view.pending & kRedrawScreen) {
        s.clear();
        view.valid = false;
    }
    if (view.pending & kRedrawPrompt) s.message("");
    view.pending = 0;
    if (static_cast<int>(view.rows.size()) != nrows) view.valid = false;
    if (pos.top_line != view.top_seen) view.top_row = 0;

    // The rows of the lines near the caret, each found once a draw.
    std::map<int32_t, LineRows> found;
    const int32_t cur = pos.cur_line;
    const bool at_end = pos.cursor_col >= line_len(cur);
    auto rows_of = [&](int32_t line) -> LineRows& {
        auto it = found.find(line);
        if (it == found.end())
            it = found.emplace(line, LineRows(line, line == cur && at_end)).first;
        return it->second;
    };
    auto count_of = [&](int32_t line) { return is_text_line(line) ? rows_of(line).count() : 1; };
    // Whether line has a row after row r (a line past the text has one row).
    auto more_rows = [&](int32_t line, int r) {
        return is_text_line(line) && rows_of(line).has(r + 1);
    };

    int32_t top = pos.top_line;
    int top_row = view.top_row;
    const bool head = top == kHeadLine && !text_empty();
    int caret_row = 0, caret_col = 0;
    // The caret's row within its line.
    const int cs = is_text_line(cur) ? rows_of(cur).of(pos.cursor_col) : -1;
    if (is_text_line(cur)) {
        if (head || !is_text_line(top) || cur < top || (cur == top && cs < top_row)) {
            top = cur;
            top_row = cs;
        } else if (cur - top > nrows) {
            // Far below: the caret's row becomes the bottom row.
            top = cur;
            top_row = cs;
            for (int back = nrows - 1; back > 0; --back) {
                if (top_row > 0) {
                    --top_row;
                } else if (top > 0) {
                    --top;
                    top_row = count_of(top) - 1;
                } else {
                    break;
                }
            }
        } else {
            // Rows from the top to the caret; the view moves down by as many
            // rows as the caret is below the bottom row.
            int before = -top_row;
            for (int32_t l = top; l < cur; ++l) before += count_of(l);
            before += cs;
            for (int over = before - (nrows - 1); over > 0; --over) {
                if (more_rows(top, top_row)) {
                    ++top_row;
                } else {
                    ++top;
                    top_row = 0;
                }
            }
        }
        if (!view.wrap) {
            // Sideways, so the caret's column is on the row.
            int w = caret_width < 1 ? 1 : caret_width;
            const int32_t len = line_len(cur);
            int32_t c = pos.cursor_col;
            if (c < view.left) view.left = c;
            const bool more = len - view.left > cols;
            if (c + w > view.left + cols - (more ? 1 : 0)) {
                // The caret in the last column, or the one before a "$".
                int32_t l = c + w - cols;
                if (len - l > cols) l = c + w - (cols - 1);
                view.left = l;
            }
            if (view.left < 0) view.left = 0;
        } else {
            view.left = 0;
        }
        if (top != pos.top_line) set_top_line(top);
    } else if (text_empty() && pos.top_line != cur) {
        // An empty text shows its head (after the last line was deleted) or its end.
        set_top_line(cur);
        top = cur;
        top_row = 0;
    }
    view.top_row = top_row;
    view.top_seen = pos.top_line;

    // What each row shows.
    std::vector<std::string> want(static_cast<size_t>(nrows));
    std::vector<Cut> cuts(static_cast<size_t>(nrows));
    int32_t line = top;
    int sub = top_row;
    for (int r = 0; r < nrows; ++r) {
        if (line == kHeadLine) {
            // After the last line was deleted the head stands on row 0: its
            // empty text leaves the row blank and the end marker follows.
            want[r] = row_key(' ', "", false);
            line = end_line();
            sub = 0;
            continue;
        }
        if (!is_text_line(line)) {
            want[r] = row_key('~', "", false);
            continue;
        }
        const bool caret_here = line == cur && sub == cs;
        if (caret_here) caret_row = r;
        Cut c;
        if (view.wrap) {
            LineRows& lr = rows_of(line);
            c.start = lr.start(sub);
            c.end = lr.end(sub);
            if (c.end < c.start) c.end = c.start;
        } else {
            c = cut_row(line, view.left, cols);
        }
        cuts[r] = c;
        std::string text(c.lead, ' ');
        text += line_part(line, c.start, c.end);
        want[r] = row_key('T', text, c.more);
        if (caret_here) caret_col = static_cast<int>(pos.cursor_col - c.start) + c.lead;
        if (more_rows(line, sub)) {
            ++sub;
        } else {
            ++line;
            sub = 0;
        }
    }

    // A view moved by one row scrolls what the screen shows.
    if (view.valid && want != view.rows && nrows > 1) {
        bool up = std::equal(want.begin(), want.end() - 1, view.rows.begin() + 1);
        bool down = !up && std::equal(want.begin() + 1, want.end(), view.rows.begin());
        if (up) {
            s.scroll_rows(0, nrows - 1, -1);
            view.rows.erase(view.rows.begin());
            view.rows.emplace_back();
        } else if (down) {
            s.scroll_rows(0, nrows - 1, 1);
            view.rows.pop_back();
            view.rows.insert(view.rows.begin(), std::string());
        }
    }
    for (int r = 0; r < nrows; ++r) {
        if (view.valid && want[r] == view.rows[r]) continue;
        s.clear_row(r);
        const std::string& k = want[r];
        if (k[0] == '~') {
            s.put_text(r, 0, "~", Face::Marker);
        } else if (k[0] == 'T') {
            bool more = k.back() == '\x01';
            std::string_view text(k);
            text = text.substr(1, text.size() - 1 - (more ? 1 : 0));
            s.put_text(r, 0, text, Face::Text);
            if (more) s.put_text(r, cols - 1, "$", Face::Marker);
        }
    }
    view.rows = std::move(want);
    if (!view.valid) view.status.clear();
    view.valid = true;
    statusline();
    set_cursor_row(caret_row);
    set_cmd_row(caret_row);
    view.caret_col = caret_col;
    s.set_caret(caret_row, caret_col, caret_width, keep);
}

int view_caret_col() { return view.caret_col; }

void view_row_drawn_over(int row) {
    if (row >= 0 && static_cast<size_t>(row) < view.rows.size())
        view.rows[row] = std::string(1, '?');
}

void draw_requests() { view_draw(); }

void redrawscreen() {
    request_redraw(kRedrawScreen);
    view_draw();
}

void statusline() {
    StatusFields f;
    f.title = titles.title_euc;
    f.insert = modes.insert_mode != 0;
    f.mode = f.insert ? "INSERT MODE" : "CURSOR MODE";
    f.code = filecode_variant_label(settings.file_code, text_extras());
    f.input_mode = input_mode_label();
    f.keys = f.insert ? "F1 Help  F2 Lookup  F3 h/k/a  F5 NewLine  ESC Cursor Mode"
                      : "F1 Help  F4 Insert  F6 JIS/EUC  F9 Quit  F10 Save";
    f.file_name = settings.file_name;
    f.modified = text_modified() != 0;
    std::string key = std::string(f.mode) + '\x01' + std::string(f.code) + '\x01' +
                      std::string(f.input_mode) + '\x01' + std::string(f.file_name) +
                      (f.modified ? "\x01*" : "");
    if (view.valid && key == view.status) return;
    view.status = key;
    screen().status(f);
}

void display_reset() {
    view = View{};
    row_cache = RowCache{};
    cut_starts.clear();
    add_line_follower(view_note_change);
}
