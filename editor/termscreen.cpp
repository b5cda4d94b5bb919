// The terminal's Screen, drawn through the platform's terminal session.
#include "termscreen.h"

#include "files.h"
#include "tty.h"

namespace {

// Draws the editor's rows and columns on a terminal through the tty_ functions, with each face
// turned into attributes and colours by a table. The last terminal line holds the prompt, the one
// above it the status, and the rest the text. Prompt pieces and help page lines are recorded as
// they are drawn, so draw_again can replay them at a new size. Setting the caret only stores a
// position; refresh, which read_key calls first, passes it to the terminal.
constexpr int kBottomLines = 2;  // the status line and the prompt line below the text
// The window's colours: one-byte characters green, kanji and kana cyan.
constexpr int kGreen = 2, kCyan = 6;

// How each face looks: attributes that read without colours, and the
// window's colours where the terminal has colours.
struct FaceLook {
    Face face;
    TextLook look;
};
constexpr FaceLook kFaceLooks[] = {
    {Face::Text, {false, false, false, kGreen, kCyan}},
    {Face::Marker, {false, false, false, kGreen, kCyan}},
    {Face::Status, {false, false, true, kGreen, kCyan}},
    {Face::Prompt, {true, false, false, kGreen, kCyan}},
    {Face::Message, {true, false, false, kGreen, kCyan}},
    {Face::Pending, {false, true, false, kGreen, kCyan}},
    {Face::Segment, {false, true, false, kGreen, kCyan}},
    {Face::Current, {false, true, true, kGreen, kCyan}},
};

TextLook look_of(Face f) {
    for (const FaceLook& l : kFaceLooks)
        if (l.face == f) return l.look;
    // A face without a row in the table gets a value-initialised look.
    return {};
}

}  // namespace

TerminalScreen::TerminalScreen() = default;

ScreenSize TerminalScreen::size() const {
    ScreenSize s;
    // A terminal of 24 rows gives 22 text rows; one of 2 rows or fewer still reports 1, so the
    // count never reaches zero.
    s.rows = tty_rows() > kBottomLines ? tty_rows() - kBottomLines : 1;
    s.cols = tty_cols();
    return s;
}

void TerminalScreen::clear() {
    tty_clear();
    // Dropping both records keeps draw_again from bringing back a prompt or help page that was
    // cleared.
    prompt_.clear();
    page_.clear();
}

void TerminalScreen::clear_row(int row) { tty_clear_line(row); }

void TerminalScreen::put_text(int row, int col, std::string_view euc, Face face) {
    // Rows outside the text area are dropped, so text cannot overwrite the status or prompt line.
    if (row < 0 || row >= size().rows) return;
    tty_draw_euc(row, col, euc, look_of(face), text_extras());
}

void TerminalScreen::scroll_rows(int first, int last, int by) {
    int rows = size().rows;
    // The range is cut at the last text row, so the two bottom lines stay put: with 22 text rows,
    // a last of 30 becomes 21.
    tty_scroll(first, last < rows ? last : rows - 1, by);
}

// The terminal's cursor is the caret: one cell, whatever width it covers.
void TerminalScreen::set_caret(int row, int col, int, bool) {
    caret_line_ = row;
    caret_col_ = col;
    caret_on_prompt_ = false;
}

void TerminalScreen::status_line(std::string_view euc) {
    int line = tty_rows() - 2;
    tty_clear_line(line);
    int end = tty_draw_euc(line, 0, euc, look_of(Face::Status), text_extras());
    tty_fill(line, end, look_of(Face::Status));
}

void TerminalScreen::prompt_line(std::string_view label, std::string_view answer, int caret_col) {
    // The line is drawn afresh, so its record replaces all earlier pieces instead of joining them.
    prompt_.assign(1, PromptPiece{PromptPiece::Line, std::string(label), std::string(answer),
                                  caret_col, Face::Prompt});
    draw_prompt_piece(prompt_.back());
}

void TerminalScreen::message(std::string_view euc) {
    prompt_.assign(1, PromptPiece{PromptPiece::Message, std::string(euc), {}, 0, Face::Message});
    draw_prompt_piece(prompt_.back());
}

void TerminalScreen::prompt_text(int col, std::string_view euc, Face face) {
    // Text is laid over what the line already shows, so its piece is appended; replay depends on
    // this order.
    prompt_.push_back(PromptPiece{PromptPiece::Text, std::string(euc), {}, col, face});
    draw_prompt_piece(prompt_.back());
}

void TerminalScreen::draw_prompt_piece(const PromptPiece& p) {
    int line = tty_rows() - 1;
    switch (p.kind) {
        case PromptPiece::Line: {
            tty_clear_line(line);
            int start = tty_draw_euc(line, 0, p.text, look_of(Face::Prompt), text_extras());
            tty_draw_euc(line, start, p.answer, look_of(Face::Text), text_extras());
            caret_on_prompt_ = true;
            // The caret column counts from the answer's start: a label ending at column 10 and a
            // caret_col of 3 give 13.
            prompt_col_ = start + p.col;
            break;
        }
        case PromptPiece::Message:
            tty_clear_line(line);
            tty_draw_euc(line, 0, p.text, look_of(Face::Message), text_extras());
            break;
        case PromptPiece::Text:
            tty_draw_euc(line, p.col, p.text, look_of(p.face), text_extras());
            // The chooser's current candidate takes the terminal's cursor.
            if (p.face == Face::Current) {
                caret_on_prompt_ = true;
                prompt_col_ = p.col;
            }
            break;
    }
}

void TerminalScreen::refresh() {
    if (caret_on_prompt_)
        tty_refresh(tty_rows() - 1, prompt_col_);
    else
        tty_refresh(caret_line_, caret_col_);
}

// A page covers the text rows and the status line.
int TerminalScreen::page_rows() const { return tty_rows() > 1 ? tty_rows() - 1 : 1; }

void TerminalScreen::page_line(int line, int col, std::string_view euc) {
    if (line < 0 || line >= page_rows()) return;
    page_.push_back(PagePiece{line, col, std::string(euc)});
    // A piece at column 0 wipes its whole line, so it must come before the other pieces of that
    // line.
    if (col == 0) tty_clear_line(line);
    tty_draw_euc(line, col, euc, look_of(Face::Text), text_extras());
}

int TerminalScreen::read_key() {
    refresh();
    return tty_read_key();
}

void TerminalScreen::close() { tty_close(); }

void TerminalScreen::draw_again(void (*draw_text)()) {
    // Copies are needed because draw_text may clear the records and move the caret.
    std::vector<PromptPiece> prompt = prompt_;
    std::vector<PagePiece> page = page_;
    bool on_prompt = caret_on_prompt_;
    tty_clear();
    if (!page.empty()) {
        for (const PagePiece& p : page)
            if (p.line < page_rows())
                tty_draw_euc(p.line, p.col, p.text, look_of(Face::Text), text_extras());
    } else if (draw_text != nullptr) {
        draw_text();  // may clear: the records are put back below
    }
    page_ = page;
    prompt_ = prompt;
    for (const PromptPiece& p : prompt_) draw_prompt_piece(p);
    // Replaying a Line piece puts the caret on the prompt, so the saved flag is restored after the
    // loop.
    caret_on_prompt_ = on_prompt;
    refresh();
}
