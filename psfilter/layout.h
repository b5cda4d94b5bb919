// The layout of a plain text into PostScript pages (doraku -t): the paper,
// its margins, a header line on each page, tabs, and long lines wrapped at
// the right margin by the basic Japanese line-breaking rules.  The pages
// name the dot font dot24 and Courier; the filter then builds the glyphs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Paper {
    const char* name;
    double width, height;  // points
};

// Reads a paper name (a4, a3, a5, b4, b5, letter, legal; case does not
// matter); false for any other word.
bool paper_parse(const char* name, Paper* paper);
// The names paper_parse takes, for messages.
const char* paper_names();
// The paper of the locale's LC_PAPER, the nearest of the table; A4 when the
// locale names none.
Paper paper_from_locale();

struct LayoutOptions {
    std::string name;  // the file name in the header; empty for standard input
    std::string date;  // the date in the header; empty: the file's time, else now
    Paper paper{"a4", 595, 842};
    bool paperset = false;  // paper came from -p; else the locale's
    bool header = true;     // a header line on each page (-H turns it off)
    double size = 10;       // points: a kanji is size wide, an ASCII character half
};

constexpr int tabwidth = 8;  // columns between tab stops

// The display lines of an EUC-JP text wrapped at columns (each ASCII
// character one column, each other character two), tabs expanded, without
// line ends; a form feed ends a page and stands alone as "\f".
std::vector<std::string> layout_lines(std::string_view euc, int columns);

// The PostScript document of the text, ready for the filter.
std::string layout_text(std::string_view euc, const LayoutOptions& options);
