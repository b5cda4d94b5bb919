// The editor's one screen seam: every row, the caret, the status line, the
// prompt line and messages are drawn through a Screen, addressed by row and
// column.  Commands change state and post their messages; after each key the
// main loop draws the text rows, the caret and the status line through the
// view (display.h), and the readers of the prompt line, the chooser and the
// help pages draw their lines here while they wait for keys.  Each front end
// (the window on the platform's graphics, the terminal) implements it once,
// and only those implementations know pixels or escape sequences;
// memory_screen.h keeps one in memory for tests.
//
// Text handed to a Screen is the editor's own: EUC-JP bytes, where a
// one-byte character takes one column and a two-byte character two.
#pragma once
#include <cstdint>
#include <string_view>

// A whole key as Screen::read_key gives it: a plain key is its byte, an
// extended key (function, cursor and Alt keys) kKeyExt + its PC scan code.
constexpr int kKeyExt = 256;

// How a span of text is shown; each front end maps a face to its own look
// (colours, underline, reverse) in one table.
enum class Face : uint8_t {
    Text,     // the text of the file
    Marker,   // "~" after the end of the text, "$" for a line that goes on
    Status,   // the status line
    Prompt,   // the prompt line's label and answer
    Message,  // a message on the prompt line
    Pending,  // an inline reading not yet converted (underlined)
    Segment,  // a converted segment of an inline conversion
    Current,  // the current segment, or the chooser's current candidate
};

// The size of the text area: rows of text (the status and prompt lines come
// after them) and one-byte columns per row.
struct ScreenSize {
    int rows = 0;
    int cols = 0;
};

// The fields of the status line.  A front end that lays them out itself
// overrides Screen::status; the others get them joined on one line.
struct StatusFields {
    std::string_view title;       // the program's name (EUC)
    std::string_view mode;        // "CURSOR MODE" or "INSERT MODE"
    std::string_view code;        // the file code: "EUC", "JIS", ...
    std::string_view input_mode;  // "hiragana", "ascii", ...
    std::string_view keys;        // the key help of the mode
    std::string_view file_name;   // the edited file's name, "" for none
    bool modified = false;        // the text differs from the file
    bool insert = false;          // insert mode (the key help sits elsewhere)
};

class Screen {
  public:
    virtual ~Screen() = default;
    // The text area now; a front end that can be resized may answer another
    // size after a resize (the main loop then redraws everything).
    virtual ScreenSize size() const = 0;
    virtual void clear() = 0;
    // Clears one text row.
    virtual void clear_row(int row) = 0;
    // Draws text from (row, col) on; what passes the last column is not drawn.
    virtual void put_text(int row, int col, std::string_view euc, Face face = Face::Text) = 0;
    // Moves rows [first, last] by `by` rows (negative: up); the rows left
    // behind are cleared.  A front end may simply redraw.
    virtual void scroll_rows(int first, int last, int by) = 0;
    // Places the caret under (row, col) of the text area, covering width
    // columns (2 under a two-byte character in cursor mode).  With keep the
    // carets placed before stay (the trail of a marked word).
    virtual void set_caret(int row, int col, int width = 1, bool keep = false) = 0;
    virtual void status_line(std::string_view euc) = 0;
    // The status line from its fields; by default joined into status_line.
    virtual void status(const StatusFields& f);
    // The prompt line: a label, the answer typed so far and the caret in it
    // (a column of the answer).
    virtual void prompt_line(std::string_view label, std::string_view answer, int caret_col) = 0;
    // A message on the prompt line, kept until the next key; "" clears the
    // prompt line.
    virtual void message(std::string_view euc) = 0;
    // Text on the prompt line from column col on, over what is there (the
    // chooser's candidates, a look-up's result beside its word).  Face::Current
    // marks the chooser's current candidate.
    virtual void prompt_text(int col, std::string_view euc, Face face = Face::Prompt) = 0;
    // A page that covers the text area and the status line (the help
    // screens), in lines of the front end's page font; page_rows() of them
    // fit.  clear() ends the page.
    virtual int page_rows() const = 0;
    virtual void page_line(int line, int col, std::string_view euc) = 0;
    // A row of a page in text rows (a help topic), as put_text draws it; the
    // window sets the rows below a margin, so that the first one stands
    // whole under the window's top edge.
    virtual void page_row(int row, std::string_view euc) { put_text(row, 0, euc); }
    // Waits for one whole key (kKeyExt + scan code for an extended key);
    // what was drawn is shown first.
    virtual int read_key() = 0;
    // Ends the front end (the window closes); nothing is drawn after it.
    virtual void close() = 0;
    // Sends what was drawn since the last call to the user's eyes.
    virtual void refresh() = 0;
};

// The Screen everything is drawn through: the front end's, set at start-up,
// or (nullptr, and before that) one that draws nothing and answers every
// key wait with Esc.
Screen& screen();
void set_screen(Screen* s);
