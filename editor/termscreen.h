// The terminal front end's Screen: the editor's rows and columns as the
// cells of the terminal, drawn through ncursesw.  The text area takes every
// row but the last two, which are the status line and the prompt line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screen.h"

class TerminalScreen final : public Screen {
  public:
    // The terminal session must be open (tty_open).
    TerminalScreen();
    ScreenSize size() const override;
    void clear() override;
    void clear_row(int row) override;
    void put_text(int row, int col, std::string_view euc, Face face = Face::Text) override;
    void scroll_rows(int first, int last, int by) override;
    void set_caret(int row, int col, int width = 1, bool keep = false) override;
    void status_line(std::string_view euc) override;
    void prompt_line(std::string_view label, std::string_view answer, int caret_col) override;
    void message(std::string_view euc) override;
    void prompt_text(int col, std::string_view euc, Face face = Face::Prompt) override;
    int page_rows() const override;
    void page_line(int line, int col, std::string_view euc) override;
    int read_key() override;
    void close() override;
    void refresh() override;

    // After a resize or a return from Ctrl-Z: the screen cleared, then the
    // help page drawn again as it was or, without one, draw_text (the
    // editor's text rows and status line); then the prompt line as it was.
    void draw_again(void (*draw_text)());

  private:
    // What the prompt line shows, as it was drawn.
    struct PromptPiece {
        enum Kind : uint8_t { Line, Message, Text } kind;
        std::string text, answer;  // the label and answer of a Line
        int col;                   // a Text's column, a Line's caret column
        Face face;
    };
    struct PagePiece {
        int line, col;
        std::string text;
    };
    void draw_prompt_piece(const PromptPiece& p);
    int caret_line_ = 0;
    int caret_col_ = 0;
    bool caret_on_prompt_ = false;  // the caret stands on the prompt line, at prompt_col_
    int prompt_col_ = 0;
    std::vector<PromptPiece> prompt_;
    std::vector<PagePiece> page_;  // the help page shown, if any
};
