// The viewer's one seam between its logic and drawing: the search dialogue
// draws its pages through a ViewScreen, addressed by listing rows and
// one-byte columns.  Each front end (the window on the platform's graphics,
// the terminal) implements it once; only those implementations know pixels
// or escape sequences.
//
// Text handed to a ViewScreen is the dictionary's own: EUC-JP bytes, where a
// one-byte character takes one column and a two-byte character two.
#pragma once
#include <string_view>

namespace peldo {

// The listing area: rows of a page (the search line is above them, the
// question line below) and one-byte columns per row.
struct PageSize {
    int rows = 0;
    int cols = 0;
};

class ViewScreen {
  public:
    virtual ~ViewScreen() = default;
    virtual PageSize size() const = 0;
    // A fresh page: the screen cleared and its frame drawn.
    virtual void new_page() = 0;
    // The search line: the mode's mark, the label, the key typed so far and,
    // after a conversion, the key's kana (empty when none).
    virtual void search_line(std::string_view mark, std::string_view label, std::string_view typed,
                             std::string_view kana) = 0;
    // Text on a listing row from col on; a front end may cut what passes
    // the listing area.
    virtual void put_text(int row, int col, std::string_view euc) = 0;
    // A question on the line below the listing.
    virtual void question(std::string_view text) = 0;
    // A notice in the middle of the page ("No Match Found").
    virtual void notice(std::string_view text) = 0;
    // Sends what was drawn since the last call to the user's eyes.
    virtual void refresh() = 0;
};

}  // namespace peldo
