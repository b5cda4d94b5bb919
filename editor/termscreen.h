// The terminal front end's Screen: the editor's rows and columns as the
// cells of the terminal, drawn through ncursesw.  The text area takes every
// row but the last two, which are the status line and the prompt line.
#pragma once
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

  private:
    int caret_line_ = 0;
    int caret_col_ = 0;
};
