// The window front end's Screen on the platform's graphics.
#include "window_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filecode.h"
#include "files.h"
#include "fonts.h"
#include "glyphstore.h"
#include "graphics.h"
#include "kanjicode.h"
#include "settings.h"

namespace {
ScreenLayout layout_rec;
}  // namespace
const ScreenLayout& layout = layout_rec;

namespace {

// One screen layout of "graphicstype".
struct LayoutRow {
    char letter;
    int last_row;
    int status_y;
    int prompt_y;
};
constexpr LayoutRow kLayouts[] = {
    {'c', 6, 150, 170},   // CGA 640 x 200
    {'e', 20, 430, 450},  // EGA
    {'v', 20, 430, 450},  // VGA
    {'h', 14, 302, 324},  // Hercules 720 x 348, the default
};

constexpr int kGlyphColour = 3;      // ink of a kanji glyph
constexpr int kCharColour = 2;       // one-byte characters
constexpr int kCaretPairOffset = 8;  // the second caret under a two-byte character
constexpr int kCaretBand = 4;        // pixel rows of the caret band under a row
constexpr int kTextPitch = 8;        // advance of the 8 x 8 font of labels and the status line
constexpr int kPagePitch = 10;       // y step of the lines of a page (help screens)
// Pixel rows above the first text row of a help topic page: the glyphs of
// the font reach the top pixel row of their cells, and the window's edge
// would cut them.  The caret band's height keeps the last row above the
// status line.
constexpr int kPageTop = kCaretBand;
// Where the fields of the status line stand (x, and y below status_y).
constexpr int kModeX = 72, kCodeX = 170, kInputY = 9, kKeysY = 8;
constexpr int kCursorKeysX = 220, kInsertKeysX = 180;
constexpr int kMarkX = 208, kNameX = 224;  // the modified mark and the file's name

int caret_y(int row) { return row * row_pitch + glyph_size; }

void band(int x0, int y0, int x1, int y1) {
    setfillstyle(SOLID_FILL, 0);
    bar(x0, y0, x1, y1);
}

void clearband(int y) { band(0, y, kScreenWidth, y + glyph_size); }

// A one-byte character in a 16-pixel row: from the 8 x 16 font when it is
// loaded (on the kanji's baseline), else from the 8 x 8 font at the row's
// top.  Rows of another pitch (the lines of the help pages, the status
// line's sub-lines) pass tall false and keep the 8 x 8 font.
void drawchar(int x, int y, char c, bool tall) {
    const uint8_t* rows = tall ? ascii_glyph(static_cast<unsigned char>(c)) : nullptr;
    if (rows != nullptr) {
        for (int i = 0; i < kAsciiRows; ++i)
            for (int j = 0; j < 8; ++j)
                if ((rows[i] >> (7 - j)) & 1u) putpixel(x + j, y + i, kCharColour);
        return;
    }
    char one[2] = {c, '\0'};
    setcolor(kCharColour);
    outtextxy(x, y, one);
}

// drawstring, with the one-byte characters of a 16-pixel row when tall is set.
int draw_mixed(int x, int y, const char* s, bool tall);

// Columns a mixed string takes (a two-byte character two).
int columns(std::string_view s);

// Inline input's text is underlined on the last pixel row of its cells (the
// caret band below is the caret's): the pending reading and the segments
// once, the current segment on two rows.
void underline(int row, int col, std::string_view euc, Face face) {
    int rows = face == Face::Current ? 2 : face == Face::Pending || face == Face::Segment ? 1 : 0;
    if (rows == 0 || col >= layout.max_cols) return;
    int cols = std::min(columns(euc), layout.max_cols - col);
    int x0 = col * layout.half_width, x1 = (col + cols) * layout.half_width - 2;
    for (int r = 0; r < rows; ++r)
        for (int x = x0; x <= x1; ++x)
            putpixel(x, row * row_pitch + glyph_size - 1 - r, kGlyphColour);
}

// Columns a mixed string takes (a two-byte character two).
int columns(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        ++n;
        if ((static_cast<unsigned char>(s[i]) & 0x80) != 0 && i + 1 < s.size()) {
            ++n;
            ++i;
        }
    }
    return n;
}

// Draws up to the last column of the row, from column col at y.
void draw_span(int col, int y, std::string_view s) {
    if (col >= layout.max_cols) return;
    std::string t(s.substr(0, static_cast<size_t>(layout.max_cols - col) + 1));
    // Clipped at the last column: a two-byte character that does not fit is left out.
    int room = layout.max_cols - col;
    size_t keep = 0;
    int used = 0;
    while (keep < t.size()) {
        int w = (static_cast<unsigned char>(t[keep]) & 0x80) != 0 && keep + 1 < t.size() ? 2 : 1;
        if (used + w > room) break;
        used += w;
        keep += static_cast<size_t>(w);
    }
    t.resize(keep);
    int x = col * layout.half_width;
    if (used > 0) {
        band(x, y, x + (used - 1) * layout.half_width + glyph_size - 1, y + glyph_size - 1);
        draw_mixed(x, y, t.c_str(), true);
    }
}

class WindowScreen : public Screen {
  public:
    ScreenSize size() const override { return {layout.last_row + 1, layout.max_cols}; }
    void clear() override {
        cleardevice();
        caret_rows_.clear();
    }
    void clear_row(int row) override {
        band(0, row * row_pitch, kScreenWidth, row * row_pitch + glyph_size - 1);
    }
    void put_text(int row, int col, std::string_view euc, Face face) override {
        draw_span(col, row * row_pitch, euc);
        underline(row, col, euc, face);
    }
    void scroll_rows(int first, int last, int by) override;
    void set_caret(int row, int col, int width, bool keep) override;
    void status_line(std::string_view euc) override {
        clearband(layout.status_y);
        draw_mixed(0, layout.status_y, std::string(euc).c_str(), false);
    }
    void status(const StatusFields& f) override;
    void prompt_line(std::string_view label, std::string_view answer, int) override {
        clearband(layout.prompt_y);
        draw_span(0, layout.prompt_y, label);
        if (!answer.empty()) draw_span(columns(label) + 1, layout.prompt_y, answer);
    }
    void message(std::string_view euc) override {
        clearband(layout.prompt_y);
        draw_span(0, layout.prompt_y, euc);
    }
    void prompt_text(int col, std::string_view euc, Face face) override {
        draw_span(col, layout.prompt_y, euc);
        int x = col * layout.half_width;
        int y = layout.prompt_y + glyph_size;
        band(x, y, x + columns(euc) * layout.half_width - 1, y + kCaretBand - 1);
        if (face == Face::Current) {
            setcolor(kCharColour);
            outtextxy(x, y, "^");
        }
    }
    int page_rows() const override { return layout.status_y / kPagePitch; }
    void page_row(int row, std::string_view euc) override {
        draw_span(0, kPageTop + row * row_pitch, euc);
    }
    void page_line(int line, int col, std::string_view euc) override {
        draw_mixed(col * kTextPitch, line * kPagePitch, std::string(euc).c_str(), false);
    }
    int read_key() override {
        int k = getch();
        if (k == 0) return kKeyExt + getch();
        return k;
    }
    void close() override { closegraph(); }
    void refresh() override {}

  private:
    std::vector<int> caret_rows_;  // rows whose caret band holds a caret
};

void WindowScreen::scroll_rows(int first, int last, int by) {
    if (by == 0 || first > last) return;
    // The 16 glyph rows of each text row move, one strip a row; the caret
    // bands stay.
    const unsigned size = imagesize(0, 0, getmaxx(), glyph_size - 1);
    static std::vector<unsigned char> strip;
    strip.resize(size);
    auto move = [&](int from, int to) {
        getimage(0, from * row_pitch, getmaxx(), from * row_pitch + glyph_size - 1, strip.data());
        putimage(0, to * row_pitch, strip.data(), COPY_PUT);
    };
    if (by < 0) {
        for (int r = first - by; r <= last; ++r) move(r, r + by);
        for (int r = last + by + 1; r <= last; ++r) clear_row(r < first ? first : r);
    } else {
        for (int r = last - by; r >= first; --r) move(r, r + by);
        for (int r = first; r < first + by && r <= last; ++r) clear_row(r);
    }
}

void WindowScreen::set_caret(int row, int col, int width, bool keep) {
    if (!keep) {
        for (int r : caret_rows_) band(0, caret_y(r), kCaretWidth, caret_y(r) + kCaretBand - 1);
        caret_rows_.clear();
    }
    if (!keep) band(0, caret_y(row), kCaretWidth, caret_y(row) + kCaretBand - 1);
    caret_rows_.push_back(row);
    const int x = col * layout.half_width;
    setcolor(kCharColour);
    outtextxy(x, caret_y(row), "^");
    if (width > 1) outtextxy(x + kCaretPairOffset, caret_y(row), "^");
}

void WindowScreen::status(const StatusFields& f) {
    const int s = layout.status_y;
    clearband(s);
    draw_mixed(0, s, std::string(f.title).c_str(), false);
    setcolor(kCharColour);
    outtextxy(kModeX, s, std::string(f.mode).c_str());
    outtextxy(kCodeX, s, std::string(f.code).c_str());
    outtextxy(kModeX, s + kInputY, std::string(f.input_mode).c_str());
    outtextxy(f.insert ? kInsertKeysX : kCursorKeysX, s + kKeysY, std::string(f.keys).c_str());
    // The mark and the name on the rest of the first sub-line, the name cut
    // from the left so its end (the file itself) shows.
    if (f.modified) outtextxy(kMarkX, s, "*");
    if (!f.file_name.empty()) {
        const size_t room = static_cast<size_t>((kScreenWidth - kNameX) / kTextPitch);
        std::string name(f.file_name);
        if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
        outtextxy(kNameX, s, name.c_str());
    }
}

}  // namespace

Screen& window_screen() {
    static WindowScreen screen;
    return screen;
}

void window_layout_reset() { layout_rec = ScreenLayout{}; }

void set_layout(char letter) {
    for (const LayoutRow& l : kLayouts) {
        if (l.letter == letter) {
            layout_rec.last_row = l.last_row;
            layout_rec.status_y = l.status_y;
            layout_rec.prompt_y = layout_rec.result_y = l.prompt_y;
            return;
        }
    }
}

void set_char_width(int half) {
    layout_rec.half_width = half;
    layout_rec.full_width = 2 * half;
    layout_rec.max_cols = kScreenWidth / half;
}

void set_metrics() { set_char_width(settings.fonthalfsize > 0 ? settings.fonthalfsize : 8); }

void initscreen() {
    const char* bgi = std::getenv("BGI");
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, bgi != nullptr ? bgi : "");
    int code = graphresult();
    if (code != grOk) {
        std::printf(" Graphics System Error: %s\n", grapherrormsg(code));
        std::fflush(stdout);
        kobri_exit(1);
    }
    cleardevice();
}

void open_window(const char* name, void (*on_close)()) {
    bgi_set_program_name(name);
    initscreen();
    bgi_set_close_handler(on_close);
}

namespace {
void draw_glyph_bits(int x, int y, const Glyph& g) {
    for (int i = 0; i < kGlyphSize; ++i) {
        unsigned word = g.row[2 * i] | (unsigned(g.row[2 * i + 1]) << 8);
        for (int j = 0; word != 0; ++j, word >>= 1)
            if (word & 1u) putpixel(x + j, y + i, kGlyphColour);
    }
}
}  // namespace

void drawglyph(int x, int y, unsigned code) {
    Glyph g;
    fetch_glyph(jis2index(code), g.row);
    draw_glyph_bits(x, y, g);
}

namespace {

// An extra character of the text (a pair of the user-defined rows the
// text's table maps to a code point): its Unifont glyph (with its second
// code point's, for a JIS X 0213 character of two), or a box with its code
// when the font lacks it.  False for a pair the table does not hold.
bool draw_extra(int x, int y, unsigned char hi, unsigned char lo) {
    const ExtraChars* extras = text_extras();
    const ExtraChars::Entry* e = extras != nullptr ? extras->entry(hi, lo) : nullptr;
    if (e == nullptr) return false;
    const UniGlyph* g = e->cp != 0 ? fetch_unicode_glyph(e->cp) : nullptr;
    if (g == nullptr) {
        draw_glyph_bits(x, y, code_box_glyph(extra_box_code(*e)));
        return true;
    }
    const UniGlyph* second = e->cp2 != 0 ? fetch_unicode_glyph(e->cp2) : nullptr;
    draw_glyph_bits(x, y, unicode_cell(*g, second));
    return true;
}
}  // namespace

// A high byte followed by the NUL draws with the NUL as its cell byte (glyph
// 380) and ends the string; nothing past the NUL is ever read.
int drawstring(int x, int y, const char* s) { return draw_mixed(x, y, s, false); }

namespace {

int draw_mixed(int x, int y, const char* s, bool tall) {
    for (int i = 0; s[i] != '\0' && i < layout.max_cols; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0x80) == 0) {
            drawchar(x, y, static_cast<char>(c), tall);
            x += layout.half_width;
        } else {
            unsigned char cell = static_cast<unsigned char>(s[i + 1]);
            if (!extra_row(c) || cell == 0 || !draw_extra(x, y, c, cell))
                drawglyph(x, y, (unsigned(c & 0x7F) << 8) | (cell & 0x7F));
            x += layout.full_width;
            if (cell == 0) break;
            ++i;
        }
    }
    return x;
}

}  // namespace

void erasecell(int x, int y) { band(x, y, x + kGlyphSize - 1, y + kGlyphSize - 1); }
