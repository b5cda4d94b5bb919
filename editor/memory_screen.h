// A Screen kept in memory: the text rows, the status and prompt lines as
// strings, the caret's place, and keys taken from a list.  For the tests of
// editing, searching, goto and the prompt line, which need no window, and
// as the plainest model of a front end.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "screen.h"

class MemoryScreen : public Screen {
  public:
    // Thrown by read_key when no key is left.
    struct NoKeys {};

    explicit MemoryScreen(int rows = 15, int cols = 80)
        : rows_(static_cast<size_t>(rows), std::string()), cols_(cols) {}

    // The keys read_key gives, whole (kKeyExt + scan code for an extended key).
    std::deque<int> keys;
    // What the screen shows: one string a row (EUC, two bytes for a two-byte
    // character, blanks where nothing is), and the caret.
    const std::vector<std::string>& rows() const { return rows_; }
    const std::string& status_text() const { return status_; }
    const std::string& prompt_text_line() const { return prompt_; }
    int caret_row = 0, caret_col = 0;

    ScreenSize size() const override { return {static_cast<int>(rows_.size()), cols_}; }
    void clear() override {
        for (std::string& r : rows_) r.clear();
        status_.clear();
        prompt_.clear();
    }
    void clear_row(int row) override { rows_.at(static_cast<size_t>(row)).clear(); }
    void put_text(int row, int col, std::string_view euc, Face) override {
        place(rows_.at(static_cast<size_t>(row)), col, euc);
    }
    void scroll_rows(int first, int last, int by) override {
        std::vector<std::string> moved(rows_);
        for (int r = first; r <= last; ++r) {
            int from = r - by;
            moved[static_cast<size_t>(r)] =
                from >= first && from <= last ? rows_[static_cast<size_t>(from)] : std::string();
        }
        rows_ = std::move(moved);
    }
    void set_caret(int row, int col, int, bool) override {
        caret_row = row;
        caret_col = col;
    }
    void status_line(std::string_view euc) override { status_ = euc; }
    void prompt_line(std::string_view label, std::string_view answer, int) override {
        prompt_ = std::string(label) + std::string(answer);
    }
    void message(std::string_view euc) override { prompt_ = euc; }
    void prompt_text(int col, std::string_view euc, Face) override { place(prompt_, col, euc); }
    int page_rows() const override { return static_cast<int>(rows_.size()); }
    void page_line(int, int, std::string_view) override {}
    int read_key() override {
        if (keys.empty()) throw NoKeys{};
        int k = keys.front();
        keys.pop_front();
        return k;
    }
    void close() override {}
    void refresh() override {}

  private:
    static void place(std::string& line, int col, std::string_view euc) {
        const size_t at = static_cast<size_t>(col);
        if (line.size() < at + euc.size()) line.resize(at + euc.size(), ' ');
        line.replace(at, euc.size(), euc);
    }
    std::vector<std::string> rows_;
    std::string status_, prompt_;
    int cols_;
};
