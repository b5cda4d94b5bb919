// The viewer's ViewScreen in the terminal.
#include "terminal.h"

#include "tty.h"

namespace peldo {

namespace {

constexpr int kSearchLine = 0;     // the line of the search key
constexpr int kListingFirst = 1;   // the listing starts below it
constexpr int kAroundListing = 2;  // the search line and the question line
constexpr int kKanaGap = 2;        // columns between the key and its kana

constexpr TextLook kMarkLook = {true, false, false, -1};   // the mode's mark
constexpr TextLook kLabelLook = {true, false, false, -1};  // labels and questions
constexpr TextLook kKanaLook = {false, true, false, -1};
constexpr TextLook kNoticeLook = {true, false, true, -1};

// Computed anew on each call, so after a resize the question moves to the new last line.
int question_line() { return tty_rows() - 1; }

// The redraw handler takes no argument, so it finds its screen through this pointer; the screen
// constructed last holds it.
TerminalViewScreen* shown = nullptr;  // the screen a resize draws again

void draw_shown_again() {
    if (shown != nullptr) shown->draw_again();
}

}  // namespace

TerminalViewScreen::TerminalViewScreen() {
    shown = this;
    tty_set_redraw_handler(draw_shown_again);
}

TerminalViewScreen::~TerminalViewScreen() {
    // A screen constructed later has taken over the pointer and the handler, so an older one must
    // leave both alone when it goes.
    if (shown == this) {
        shown = nullptr;
        tty_set_redraw_handler(nullptr);
    }
}

PageSize TerminalViewScreen::size() const {
    PageSize s;
    s.rows = tty_rows() > kAroundListing ? tty_rows() - kAroundListing : 1;
    s.cols = tty_cols();
    return s;
}

void TerminalViewScreen::new_page() {
    page_ = Page();
    tty_clear();
}

void TerminalViewScreen::search_line(std::string_view mark, std::string_view label,
                                     std::string_view typed, std::string_view kana) {
    // The page keeps its own copies, because a redraw may come long after the caller's views have
    // ended.
    page_.mark = mark;
    page_.label = label;
    page_.typed = typed;
    page_.kana = kana;
    page_.has_search = true;
    draw_search();
}

void TerminalViewScreen::draw_search() {
    tty_clear_line(kSearchLine);
    int col = tty_draw_euc(kSearchLine, 0, page_.mark, kMarkLook) + 1;
    col = tty_draw_euc(kSearchLine, col, page_.label, kLabelLook);
    col = tty_draw_euc(kSearchLine, col, page_.typed, {});
    // Taken before the kana is drawn, so the caret stays right behind the typed key.
    caret_line_ = kSearchLine;
    caret_col_ = col;
    if (!page_.kana.empty()) tty_draw_euc(kSearchLine, col + kKanaGap, page_.kana, kKanaLook);
}

void TerminalViewScreen::put_text(int row, int col, std::string_view euc) {
    // Kept even when the row lies outside the listing now; a redraw on a taller terminal can then
    // show it.
    page_.pieces.push_back(Piece{row, col, std::string(euc)});
    draw_piece(page_.pieces.back());
}

void TerminalViewScreen::draw_piece(const Piece& p) {
    // A row past the listing would land on the question line or below it.
    if (p.row < 0 || p.row >= size().rows) return;
    tty_draw_euc(kListingFirst + p.row, p.col, p.euc, {});
}

void TerminalViewScreen::question(std::string_view text) {
    page_.question = text;
    draw_question();
}

void TerminalViewScreen::draw_question() {
    tty_clear_line(question_line());
    caret_line_ = question_line();
    caret_col_ = tty_draw_euc(question_line(), 0, page_.question, kLabelLook);
}

void TerminalViewScreen::notice(std::string_view text) {
    page_.notice = text;
    draw_notice();
}

void TerminalViewScreen::draw_notice() {
    // Bytes equal columns in EUC-JP text, so 14 bytes on 80 columns start at column 33; a notice
    // wider than the terminal starts at column 0.
    int col = (tty_cols() - int(page_.notice.size())) / 2;
    tty_draw_euc(kListingFirst + size().rows / 2, col < 0 ? 0 : col, page_.notice, kNoticeLook);
}

void TerminalViewScreen::refresh() { tty_refresh(caret_line_, caret_col_); }

void TerminalViewScreen::draw_again() {
    tty_clear();
    // Saved first, since draw_search and draw_question both move the caret.
    int line = caret_line_;
    if (page_.has_search) draw_search();
    for (const Piece& p : page_.pieces) draw_piece(p);
    if (!page_.notice.empty()) draw_notice();
    if (!page_.question.empty()) draw_question();
    // The caret stays where the last wait put it: the search line or the question.
    if (line == kSearchLine && page_.has_search) draw_search();
    refresh();
}

}  // namespace peldo
