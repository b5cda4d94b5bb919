// The viewer's terminal front end: the ViewScreen in the cells of the
// terminal (the platform's terminal session).  The search line is the
// first line, the listing the lines below it, the question the last line.
// The page is kept as it was drawn, so a resize draws it again at once.
#pragma once
#include <string>
#include <vector>

#include "viewscreen.h"

namespace peldo {

class TerminalViewScreen final : public ViewScreen {
  public:
    // The terminal session must be open; the screen draws its page again
    // after a resize or a return from Ctrl-Z.
    TerminalViewScreen();
    ~TerminalViewScreen() override;
    PageSize size() const override;
    void new_page() override;
    void search_line(std::string_view mark, std::string_view label, std::string_view typed,
                     std::string_view kana) override;
    void put_text(int row, int col, std::string_view euc) override;
    void question(std::string_view text) override;
    void notice(std::string_view text) override;
    void refresh() override;

    // Draws the page again as it was drawn (after a resize).
    void draw_again();

  private:
    struct Piece {
        int row, col;
        std::string euc;
    };
    // What the page shows, as it was drawn.
    struct Page {
        std::string mark, label, typed, kana;
        bool has_search = false;
        std::vector<Piece> pieces;
        std::string question, notice;
    };
    void draw_search();
    void draw_piece(const Piece& p);
    void draw_question();
    void draw_notice();
    Page page_;
    int caret_line_ = 0;
    int caret_col_ = 0;
};

}  // namespace peldo
