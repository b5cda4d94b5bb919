// The terminal's Screen on ncursesw.
#include "termscreen.h"

#include <cwchar>
#include <string>

#include "filecode.h"
#include "tty.h"

// Last: the curses header defines macros with short common names.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace {

constexpr int kBottomLines = 2;  // the status line and the prompt line below the text
constexpr int kNoColour = -1;    // the terminal's own colour

// How each face looks: attributes that read without colours, and a
// foreground colour added where the terminal has colours.
struct FaceLook {
    Face face;
    attr_t attrs;
    short fg;
};
constexpr FaceLook kFaceLooks[] = {
    {Face::Text, A_NORMAL, kNoColour},        {Face::Marker, A_BOLD, COLOR_BLUE},
    {Face::Status, A_REVERSE, kNoColour},     {Face::Prompt, A_BOLD, kNoColour},
    {Face::Message, A_BOLD, COLOR_YELLOW},    {Face::Pending, A_UNDERLINE, kNoColour},
    {Face::Segment, A_UNDERLINE, COLOR_CYAN}, {Face::Current, A_REVERSE | A_UNDERLINE, kNoColour},
};
// A control character shows as its caret letter, in reverse, in one column.
constexpr attr_t kControlAttrs = A_REVERSE;
constexpr unsigned char kFirstEucByte = 0xA1;

const FaceLook& look_of(Face f) {
    for (const FaceLook& l : kFaceLooks)
        if (l.face == f) return l;
    return kFaceLooks[0];
}

// The colour pair of a face: pair n + 1 for row n of the table.
short pair_of(Face f) {
    if (!has_colors()) return 0;
    for (size_t i = 0; i < std::size(kFaceLooks); ++i)
        if (kFaceLooks[i].face == f) return kFaceLooks[i].fg == kNoColour ? 0 : short(i + 1);
    return 0;
}

void put_cell(int line, int col, wchar_t wc, attr_t attrs, short pair) {
    wchar_t s[2] = {wc, L'\0'};
    cchar_t cc;
    setcchar(&cc, s, attrs, pair, nullptr);
    mvadd_wch(line, col, &cc);
}

// The wide character of a two-byte EUC-JP character, or 0.
wchar_t wide_of(unsigned char a, unsigned char b) {
    char pair[2] = {char(a), char(b)};
    std::string utf8;
    if (!euc_to_utf8(std::string_view(pair, 2), &utf8)) return 0;
    std::mbstate_t st{};
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, utf8.data(), utf8.size(), &st);
    return n == utf8.size() ? wc : 0;
}

}  // namespace

TerminalScreen::TerminalScreen() {
    if (has_colors())
        for (size_t i = 0; i < std::size(kFaceLooks); ++i)
            if (kFaceLooks[i].fg != kNoColour) init_pair(short(i + 1), kFaceLooks[i].fg, -1);
    idlok(stdscr, TRUE);  // scrolled rows move with the terminal's own scrolling
    leaveok(stdscr, FALSE);
}

ScreenSize TerminalScreen::size() const {
    ScreenSize s;
    s.rows = LINES > kBottomLines ? LINES - kBottomLines : 1;
    s.cols = COLS;
    return s;
}

void TerminalScreen::clear() { erase(); }

void TerminalScreen::clear_row(int row) {
    move(row, 0);
    clrtoeol();
}

int TerminalScreen::draw(int line, int col, std::string_view euc, Face face) {
    const FaceLook& look = look_of(face);
    short pair = pair_of(face);
    for (size_t i = 0; i < euc.size() && col < COLS;) {
        unsigned char c = (unsigned char)euc[i];
        if (c < 0x20 || c == 0x7F) {
            put_cell(line, col++, wchar_t(c == 0x7F ? '?' : c + '@'), look.attrs | kControlAttrs,
                     pair);
            ++i;
        } else if (c < 0x80) {
            put_cell(line, col++, wchar_t(c), look.attrs, pair);
            ++i;
        } else if (c >= kFirstEucByte && i + 1 < euc.size()) {
            // Two columns, as the editor counts them, whatever width the
            // terminal's font gives the character.
            if (col + 2 > COLS) break;
            wchar_t wc = wide_of(c, (unsigned char)euc[i + 1]);
            int w = wc != 0 ? wcwidth(wc) : -1;
            if (w == 2) {
                put_cell(line, col, wc, look.attrs, pair);
            } else if (w == 1) {
                put_cell(line, col, wc, look.attrs, pair);
                put_cell(line, col + 1, L' ', look.attrs, pair);
            } else {
                put_cell(line, col, L'?', look.attrs | kControlAttrs, pair);
                put_cell(line, col + 1, L'?', look.attrs | kControlAttrs, pair);
            }
            col += 2;
            i += 2;
        } else {
            put_cell(line, col++, L'?', look.attrs | kControlAttrs, pair);
            ++i;
        }
    }
    return col;
}

void TerminalScreen::put_text(int row, int col, std::string_view euc, Face face) {
    if (row < 0 || row >= size().rows || col < 0) return;
    draw(row, col, euc, face);
}

void TerminalScreen::scroll_rows(int first, int last, int by) {
    int rows = size().rows;
    if (first < 0) first = 0;
    if (last >= rows) last = rows - 1;
    if (first > last || by == 0) return;
    setscrreg(first, last);
    scrollok(stdscr, TRUE);
    scrl(-by);
    scrollok(stdscr, FALSE);
    setscrreg(0, LINES - 1);
}

// The terminal's cursor is the caret: one cell, whatever width it covers.
void TerminalScreen::set_caret(int row, int col, int, bool) {
    caret_line_ = row;
    caret_col_ = col;
}

void TerminalScreen::status_line(std::string_view euc) {
    int line = LINES - 2;
    move(line, 0);
    clrtoeol();
    int end = draw(line, 0, euc, Face::Status);
    const FaceLook& look = look_of(Face::Status);
    for (int c = end; c < COLS; ++c) put_cell(line, c, L' ', look.attrs, pair_of(Face::Status));
}

void TerminalScreen::prompt_line(std::string_view label, std::string_view answer, int caret_col) {
    int line = LINES - 1;
    move(line, 0);
    clrtoeol();
    int start = draw(line, 0, label, Face::Prompt);
    draw(line, start, answer, Face::Text);
    caret_line_ = line;
    caret_col_ = start + caret_col;
}

void TerminalScreen::message(std::string_view euc) {
    int line = LINES - 1;
    move(line, 0);
    clrtoeol();
    draw(line, 0, euc, Face::Message);
}

void TerminalScreen::refresh() {
    int line = caret_line_ < LINES ? caret_line_ : LINES - 1;
    int col = caret_col_ < COLS ? caret_col_ : COLS - 1;
    move(line < 0 ? 0 : line, col < 0 ? 0 : col);
    ::refresh();
}

void TerminalScreen::prompt_text(int col, std::string_view euc, Face face) {
    draw(LINES - 1, col, euc, face);
}

// A page covers the text rows and the status line.
int TerminalScreen::page_rows() const { return LINES > 1 ? LINES - 1 : 1; }

void TerminalScreen::page_line(int line, int col, std::string_view euc) {
    if (line < 0 || line >= page_rows()) return;
    if (col == 0) {
        move(line, 0);
        clrtoeol();
    }
    draw(line, col, euc, Face::Text);
}

int TerminalScreen::read_key() {
    refresh();
    return tty_read_key();
}

void TerminalScreen::close() { tty_close(); }
