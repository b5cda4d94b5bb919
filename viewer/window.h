// The viewer's window front end: the graphics screen of the platform, the
// ViewScreen drawn on it in pixels, and the index question asked in it.
#pragma once
#include <cstdint>
#include <vector>

#include "viewscreen.h"

namespace peldo {

// The window's state (window.cpp: open_window, close_window).
struct WindowState {
    int driver = 0, mode = 0;
    bool open = false;
    bool question_in_window = false;
    int maxx = 0, maxy = 0;
};
extern const WindowState& window;
void reset_window();

// When on, the index question is also drawn in the graphics window and
// answered there (for a start with no terminal on standard input).
void set_question_in_window(bool on);
// Detects and opens the graphics screen (once; later calls find it open);
// kGoOn or an exit status.
int open_window();
// Closes the screen when it is open.
void close_window();
// Reads the answer to the index question: in the window when that is on and
// a screen can be had, else from the keyboard.
int ask_index_question(const char* question);
// Draws glyph i with its top left corner at (x, y); the x of the next glyph.
int draw_glyph(int x, int y, int16_t i);

// The ViewScreen on the open window.
class WindowScreen : public ViewScreen {
  public:
    PageSize size() const override;
    void new_page() override;
    void search_line(std::string_view mark, std::string_view label, std::string_view typed,
                     std::string_view kana) override;
    void put_text(int row, int col, std::string_view euc) override;
    void question(std::string_view text) override;
    void notice(std::string_view text) override;
    void refresh() override {}

    // The pixel position of a listing row and column.
    static int x_of(int col);
    static int y_of(int row);
};

}  // namespace peldo
