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

int question_line() { return tty_rows() - 1; }

}  // namespace

PageSize TerminalViewScreen::size() const {
    PageSize s;
    s.rows = tty_rows() > kAroundListing ? tty_rows() - kAroundListing : 1;
    s.cols = tty_cols();
    return s;
}

void TerminalViewScreen::new_page() { tty_clear(); }

void TerminalViewScreen::search_line(std::string_view mark, std::string_view label,
                                     std::string_view typed, std::string_view kana) {
    tty_clear_line(kSearchLine);
    int col = tty_draw_euc(kSearchLine, 0, mark, kMarkLook) + 1;
    col = tty_draw_euc(kSearchLine, col, label, kLabelLook);
    col = tty_draw_euc(kSearchLine, col, typed, {});
    caret_line_ = kSearchLine;
    caret_col_ = col;
    if (!kana.empty()) tty_draw_euc(kSearchLine, col + kKanaGap, kana, kKanaLook);
}

void TerminalViewScreen::put_text(int row, int col, std::string_view euc) {
    if (row < 0 || row >= size().rows) return;
    tty_draw_euc(kListingFirst + row, col, euc, {});
}

void TerminalViewScreen::question(std::string_view text) {
    tty_clear_line(question_line());
    caret_line_ = question_line();
    caret_col_ = tty_draw_euc(question_line(), 0, text, kLabelLook);
}

void TerminalViewScreen::notice(std::string_view text) {
    int col = (tty_cols() - int(text.size())) / 2;
    tty_draw_euc(kListingFirst + size().rows / 2, col < 0 ? 0 : col, text, kNoticeLook);
}

void TerminalViewScreen::refresh() { tty_refresh(caret_line_, caret_col_); }

}  // namespace peldo
