// The viewer's terminal front end: the ViewScreen in the cells of the
// terminal (the platform's terminal session).  The search line is the
// first line, the listing the lines below it, the question the last line.
#pragma once
#include "viewscreen.h"

namespace peldo {

class TerminalViewScreen final : public ViewScreen {
  public:
    PageSize size() const override;
    void new_page() override;
    void search_line(std::string_view mark, std::string_view label, std::string_view typed,
                     std::string_view kana) override;
    void put_text(int row, int col, std::string_view euc) override;
    void question(std::string_view text) override;
    void notice(std::string_view text) override;
    void refresh() override;

  private:
    int caret_line_ = 0;
    int caret_col_ = 0;
};

}  // namespace peldo
