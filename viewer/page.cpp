// The viewer's search dialogue: reading the key, listing the matching lines
// page by page, and the page and end questions.
#include "page.h"

#include <cstring>
#include <string>

#include "dictionary.h"
#include "graphics.h"
#include "scancodes.h"
#include "search.h"

namespace peldo {

namespace {

Pen the_pen;

constexpr const char* kSearchLabel = "Enter Search String: ";

// Reads keys until one of the answers; returns it.
char ask(ViewScreen& screen, const char* prompt, const char* answers) {
    screen.question(prompt);
    screen.refresh();
    for (;;) {
        int k = getch();
        if (k == 0) {
            getch();
            continue;
        }
        if (k > 0 && k < 0x80 && std::strchr(answers, k) != nullptr) return char(k);
    }
}

// The search line with the key as typed so far and, after a conversion,
// the kana it became.
void show_search_line(ViewScreen& screen, std::string_view typed, std::string_view kana = {}) {
    screen.search_line(kModeMarks[key.mode], kSearchLabel, typed, kana);
    screen.refresh();
}

std::string_view typed_text() { return std::string_view(key.text, size_t(key.typed)); }

// Actions of the search line; each answers true when the line is read.
bool key_enter() { return true; }
bool key_backspace() {
    erase_char();
    return false;
}
bool key_next_mode() {
    next_mode();
    return false;
}

struct KeyRow {
    bool extended;  // the code is the scan code after a zero
    int code;
    bool (*action)();
};

constexpr KeyRow kSearchKeys[] = {
    {false, '\r', key_enter},
    {false, 8, key_backspace},
    {true, kScanF3, key_next_mode},
};

// Reads the search line up to Enter.
void read_key_line(ViewScreen& screen) {
    for (;;) {
        int k = getch();
        bool extended = false;
        if (k == 0) {
            k = getch();
            extended = true;
        }
        const KeyRow* row = nullptr;
        for (const KeyRow& r : kSearchKeys)
            if (r.extended == extended && r.code == k) row = &r;
        if (row != nullptr) {
            if (row->action()) return;
            show_search_line(screen, typed_text());
            continue;
        }
        if (!extended && k >= 0x21 && k <= 0x7F && type_char(char(k)))
            show_search_line(screen, typed_text());
    }
}

}  // namespace

const Pen& pen = the_pen;

void reset_page() { the_pen = Pen(); }

void set_pen(int row, int col) {
    the_pen.row = row;
    the_pen.col = col;
    the_pen.pending = 0;
}

// A "/" is drawn as a blank the first time in a line and as ", " after; a
// control code, and the byte before the line's end, as a blank.  A piece
// that ends past the last column wraps the line to wrap_col of the next row.
void draw_line(ViewScreen& screen, uint32_t start) {
    const TextBlock& db = dict.text;
    const int cols = screen.size().cols;
    bool slash_seen = false;
    for (uint32_t p = start; db[p] != '\n'; ++p) {
        unsigned char c = db[p];
        if (c >= 0x80) {
            if (the_pen.pending == 0) {
                the_pen.pending = c;
                continue;
            }
            const char pair[2] = {char(the_pen.pending), char(c)};
            screen.put_text(the_pen.row, the_pen.col, std::string_view(pair, 2));
            the_pen.col += 2;
            the_pen.wrap_col = the_pen.col + kGlossIndentCols;
            the_pen.pending = 0;
            continue;
        }
        char piece[3] = {char(c), 0, 0};
        if (c == '/') {
            if (!slash_seen) {
                piece[0] = ' ';
                slash_seen = true;
            } else {
                piece[0] = ',';
                piece[1] = ' ';
            }
        }
        if (c < 0x20 || db[p + 1] < 0x20) piece[0] = ' ';
        screen.put_text(the_pen.row, the_pen.col, piece);
        the_pen.col += int(std::strlen(piece));
        if (the_pen.col >= cols) {
            the_pen.col = the_pen.wrap_col;
            ++the_pen.row;
        }
    }
}

bool one_search(ViewScreen& screen) {
    char resp = ' ';
    screen.new_page();
    start_typing();
    show_search_line(screen, typed_text());
    read_key_line(screen);
    if (key.mode == kHiragana || key.mode == kKatakana) {
        const std::string typed(typed_text());
        if (convert_key(key.typed)) show_search_line(screen, typed, key.text);
    }
    const int rows = screen.size().rows;
    set_pen(0, 0);
    Listing listing = find_matches();
    clear_shown();
    uint32_t s;
    while (next_listed_line(listing, &s)) {
        draw_line(screen, s);
        set_pen(the_pen.row + 1, 0);
        if (the_pen.row >= rows) {
            resp = ask(screen, "(Q)uit or (M)ore of this search or (A)nother search: ", "qQmMaA");
            if (resp != 'm' && resp != 'M') break;
            screen.new_page();
            set_pen(0, 0);
        }
    }
    if (!found(listing)) screen.notice("No Match Found");
    if (resp == 'q' || resp == 'Q') return true;
    if (resp == 'a' || resp == 'A') return false;
    char k = ask(screen, "(Q)uit or (A)nother search: ", "qQaA");
    return k == 'q' || k == 'Q';
}

}  // namespace peldo
