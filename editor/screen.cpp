// The Screen the editor draws through, and what every Screen shares.
#include "screen.h"

#include <string>

namespace {

// Draws nothing and has no keys (Esc to every question): the screen before
// a front end is chosen.
class BlankScreen : public Screen {
  public:
    ScreenSize size() const override { return {kRows, kCols}; }
    void clear() override {}
    void clear_row(int) override {}
    void put_text(int, int, std::string_view, Face) override {}
    void scroll_rows(int, int, int) override {}
    void set_caret(int, int, int, bool) override {}
    void status_line(std::string_view) override {}
    void prompt_line(std::string_view, std::string_view, int) override {}
    void message(std::string_view) override {}
    void prompt_text(int, std::string_view, Face) override {}
    int page_rows() const override { return 0; }
    void page_line(int, int, std::string_view) override {}
    int read_key() override { return kEsc; }
    void close() override {}
    void refresh() override {}

  private:
    static constexpr int kRows = 15, kCols = 80;  // the default window's text area
    static constexpr int kEsc = 27;
};

Screen* current = nullptr;

}  // namespace

Screen& screen() {
    static BlankScreen blank;
    return current != nullptr ? *current : blank;
}

void set_screen(Screen* s) { current = s; }

void Screen::status(const StatusFields& f) {
    std::string line(f.title);
    line += ' ';
    line += f.mode;
    line += ' ';
    line += f.code;
    line += ' ';
    line += f.input_mode;
    if (f.modified) line += " *";
    if (!f.file_name.empty()) {
        line += ' ';
        line += f.file_name;
    }
    status_line(line);
}
