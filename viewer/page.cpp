// The viewer's search dialogue: reading the key, listing the matching lines
// page by page, and the page and end questions.
#include "page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary.h"
#include "graphics.h"
#include "kanjicard.h"
#include "scancodes.h"
#include "search.h"
#include "settings.h"

namespace peldo {

namespace {

Pen the_pen;

constexpr const char* kSearchLabel = "Enter Search String: ";

// Ctrl-Q leaves from every prompt; Esc leaves from an empty search line.
constexpr int kCtrlQ = 0x11;
constexpr int kEsc = 0x1B;

// Reads keys until one of the answers; returns it (Ctrl-Q answers q).
char ask(ViewScreen& screen, const char* prompt, const char* answers) {
    screen.question(prompt);
    screen.refresh();
    for (;;) {
        int k = getch();
        if (k == 0) {
            getch();
            continue;
        }
        if (k == kCtrlQ) return 'q';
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

// What a key of the search line leaves the line at.
enum class LineEnd { goes_on, searched, quit };

LineEnd key_enter() { return LineEnd::searched; }
LineEnd key_backspace() {
    erase_char();
    return LineEnd::goes_on;
}
LineEnd key_next_mode() {
    next_mode();
    return LineEnd::goes_on;
}
LineEnd key_quit() { return LineEnd::quit; }
LineEnd key_escape() { return key.typed == 0 ? LineEnd::quit : LineEnd::goes_on; }

struct KeyRow {
    bool extended;  // the code is the scan code after a zero
    int code;
    LineEnd (*action)();
};

constexpr KeyRow kSearchKeys[] = {
    {false, '\r', key_enter},  {false, 8, key_backspace}, {true, kScanF3, key_next_mode},
    {false, kCtrlQ, key_quit}, {false, kEsc, key_escape},
};

// Reads the search line up to Enter; false when the user leaves instead.
bool read_key_line(ViewScreen& screen) {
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
            LineEnd end = row->action();
            if (end != LineEnd::goes_on) return end == LineEnd::searched;
            show_search_line(screen, typed_text());
            continue;
        }
        // With the learner's pages a kanji may be typed or pasted too.
        const bool byte_ok = k >= 0x21 && (k <= 0x7F || (viewer_settings.learner && k <= 0xFE));
        if (!extended && byte_ok && type_char(char(k))) show_search_line(screen, typed_text());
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

namespace {

// One piece of a laid-out line: its text at a row (counted from the line's
// first row) and a column.
struct Piece {
    int row;
    int col;
    std::string text;
};
struct LaidOut {
    std::vector<Piece> pieces;
    int rows = 1;  // rows the line takes
    int end_col = 0;
};

// The text drawn for the byte at p (0 to 2 one-byte characters, or the
// first byte of a two-byte character): a "/" is drawn as a blank the first
// time in a line and as ", " after; a control code, and the byte before the
// line's end, as a blank.
std::string shown_byte(uint32_t p, bool* slash_seen) {
    const TextBlock& db = dict.text;
    unsigned char c = db[p];
    std::string piece(1, char(c));
    if (c == '/') {
        if (!*slash_seen) {
            piece = " ";
            *slash_seen = true;
        } else {
            piece = ", ";
        }
    }
    if (c < 0x20 || db[p + 1] < 0x20) piece[0] = ' ';
    return piece;
}

// The Part's layout: a piece that ends past the last column wraps the line
// to the pen's wrap column, which is three columns after the last two-byte
// character drawn (kept from line to line).
LaidOut lay_out_pieces(uint32_t start, int col, int cols) {
    const TextBlock& db = dict.text;
    LaidOut out;
    int row = 0;
    bool slash_seen = false;
    for (uint32_t p = start; db[p] != '\n'; ++p) {
        unsigned char c = db[p];
        if (c >= 0x80) {
            if (the_pen.pending == 0) {
                the_pen.pending = c;
                continue;
            }
            out.pieces.push_back({row, col, std::string{char(the_pen.pending), char(c)}});
            col += 2;
            the_pen.wrap_col = col + kGlossIndentCols;
            the_pen.pending = 0;
            continue;
        }
        std::string piece = shown_byte(p, &slash_seen);
        out.pieces.push_back({row, col, piece});
        col += int(piece.size());
        if (col >= cols) {
            col = the_pen.wrap_col;
            ++row;
        }
    }
    out.rows = row + 1;
    out.end_col = col;
    return out;
}

// The learner's layout: the line is cut only between words (at blanks, and
// between two-byte characters), a word wider than a row is cut at the row's
// end, and the rows after the first start under the first gloss.
LaidOut lay_out_words(uint32_t start, int col, int cols) {
    const TextBlock& db = dict.text;
    // The shown text as units of one column (a one-byte character) or two.
    struct Unit {
        std::string text;
        bool blank;
    };
    std::vector<Unit> units;
    int gloss_col = -1;  // the column of the first gloss, once its slash is seen
    int at = col;
    bool slash_seen = false;
    for (uint32_t p = start; db[p] != '\n'; ++p) {
        unsigned char c = db[p];
        if (c >= 0x80) {
            if (db[p + 1] == '\n') break;
            units.push_back({std::string{char(c), char(db[p + 1])}, false});
            ++p;
            at += 2;
            continue;
        }
        bool first_slash = c == '/' && !slash_seen;
        for (char ch : shown_byte(p, &slash_seen)) {
            units.push_back({std::string(1, ch), ch == ' '});
            ++at;
        }
        if (first_slash) gloss_col = at;
    }
    // A gloss that starts far to the right would leave its rows no room.
    int wrap = gloss_col >= 0 && gloss_col <= cols / 2 ? gloss_col : kGlossIndentCols;
    LaidOut out;
    int row = 0;
    auto width = [](const Unit& u) { return int(u.text.size()); };
    size_t k = 0;
    while (k < units.size()) {
        if (units[k].blank) {
            // Blanks at the start of a continued row are not drawn.
            if (!(row > 0 && col == wrap)) {
                out.pieces.push_back({row, col, units[k].text});
                ++col;
            }
            ++k;
            continue;
        }
        // A word: one-byte characters up to a blank, or one two-byte one.
        size_t end = k + 1;
        int w = width(units[k]);
        if (w == 1)
            while (end < units.size() && !units[end].blank && width(units[end]) == 1) w += 1, ++end;
        if (col + w > cols && col > wrap) {
            ++row;
            col = wrap;
        }
        for (; k < end; ++k) {
            if (col + width(units[k]) > cols) {
                ++row;
                col = wrap;
            }
            out.pieces.push_back({row, col, units[k].text});
            col += width(units[k]);
        }
    }
    out.rows = row + 1;
    out.end_col = col;
    return out;
}

LaidOut lay_out(uint32_t start, int cols) {
    return viewer_settings.learner ? lay_out_words(start, the_pen.col, cols)
                                   : lay_out_pieces(start, the_pen.col, cols);
}

// Draws the pieces of a laid-out line whose rows are first..last-1, with
// the line's first row at the pen's row less first.
void draw_rows(ViewScreen& screen, const LaidOut& l, int first, int last) {
    for (const Piece& p : l.pieces)
        if (p.row >= first && p.row < last)
            screen.put_text(the_pen.row + p.row - first, p.col, p.text);
}

}  // namespace

void draw_line(ViewScreen& screen, uint32_t start) {
    LaidOut l = lay_out(start, screen.size().cols);
    draw_rows(screen, l, 0, l.rows);
    the_pen.row += l.rows - 1;
    the_pen.col = l.end_col;
}

namespace {

// A two-byte character of JIS row 16 and after: a kanji.
bool is_kanji(unsigned char c1) { return c1 >= 0xB0 && c1 <= 0xFE; }

// The kanji of the text from p up to the first blank or slash (a headword,
// or a key), each once.
std::vector<std::string> kanji_of(const unsigned char* p) {
    std::vector<std::string> out;
    for (; *p != 0 && *p != ' ' && *p != '/' && *p != '\n';) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (p[1] == 0) break;
        std::string k{char(p[0]), char(p[1])};
        if (is_kanji(p[0]) && std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
        p += 2;
    }
    return out;
}

// A page of the cards of the kanji, one after the other with a blank row
// between, as many as the page holds.
void show_cards(ViewScreen& screen, const std::vector<std::string>& kanji) {
    screen.new_page();
    const PageSize size = screen.size();
    int row = 0;
    for (const std::string& k : kanji) {
        KanjiCard card;
        std::vector<std::string> rows;
        if (find_card(k, &card))
            rows = card_rows(card, size.cols);
        else
            rows = {k + (kanjidic.text.empty() ? "  (no kanjidic: run kanji-setup)"
                                               : "  (not in kanjidic)")};
        for (const std::string& r : rows) {
            if (row >= size.rows) break;
            screen.put_text(row++, 0, r);
        }
        ++row;
    }
    if (kanji.empty()) screen.notice("No Kanji");
}

}  // namespace

bool one_search(ViewScreen& screen) {
    char resp = ' ';
    screen.new_page();
    start_typing();
    show_search_line(screen, typed_text());
    if (!read_key_line(screen)) return true;
    if (key.mode == kHiragana || key.mode == kKatakana) {
        const std::string typed(typed_text());
        if (convert_key(key.typed)) show_search_line(screen, typed, key.text);
    }
    const int rows = screen.size().rows;
    const bool learner = viewer_settings.learner, gaps = learner;
    const char* more_question = learner
                                    ? "(Q)uit, (M)ore of this search, (A)nother search or (K)anji: "
                                    : "(Q)uit or (M)ore of this search or (A)nother search: ";
    const char* end_question =
        learner ? "(Q)uit, (A)nother search or (K)anji: " : "(Q)uit or (A)nother search: ";
    // A key of kanji shows their cards.
    if (learner && is_kanji((unsigned char)key.text[0])) {
        show_cards(screen, kanji_of(reinterpret_cast<const unsigned char*>(key.text)));
        char k = ask(screen, "(Q)uit or (A)nother search: ", "qQaA");
        return k == 'q' || k == 'Q';
    }
    uint32_t page_first = 0;  // the first line of the page shown
    set_pen(0, 0);
    Listing listing = find_matches();
    clear_shown();
    bool last_wrapped = false;
    // Asks at a full page; true when the listing goes on on a fresh page.
    auto page_full = [&]() {
        resp = ask(screen, more_question, learner ? "qQmMaAkK" : "qQmMaA");
        if (resp != 'm' && resp != 'M') return false;
        screen.new_page();
        set_pen(0, 0);
        last_wrapped = false;
        return true;
    };
    uint32_t s;
    bool more = true;
    while (more && next_listed_line(listing, &s)) {
        LaidOut l = lay_out(s, screen.size().cols);
        // A blank row sets a line of several rows apart from its neighbours.
        if (gaps && the_pen.row > 0 && (last_wrapped || l.rows > 1)) set_pen(the_pen.row + 1, 0);
        // Nothing goes below the last row: a line that does not fit starts
        // the next page, and one taller than a page goes on over pages.
        if (the_pen.row + l.rows > rows && the_pen.row > 0 && !(more = page_full())) break;
        if (the_pen.row == 0) page_first = s;
        for (int first = 0; first < l.rows;) {
            int last = std::min(l.rows, first + rows - the_pen.row);
            draw_rows(screen, l, first, last);
            set_pen(the_pen.row + (last - first), 0);
            first = last;
            if (first < l.rows && !(more = page_full())) break;
        }
        last_wrapped = l.rows > 1;
        if (more && the_pen.row >= rows) more = page_full();
    }
    if (!found(listing)) screen.notice("No Match Found");
    if (resp == 'q' || resp == 'Q') return true;
    if (resp == 'a' || resp == 'A') return false;
    char k = resp;
    if (k != 'k' && k != 'K')
        k = ask(screen, end_question, learner && found(listing) ? "qQaAkK" : "qQaA");
    // The cards of the kanji of the page's first entry.
    if (k == 'k' || k == 'K') {
        show_cards(screen, kanji_of(&dict.text[page_first]));
        k = ask(screen, "(Q)uit or (A)nother search: ", "qQaA");
    }
    return k == 'q' || k == 'Q';
}

}  // namespace peldo
