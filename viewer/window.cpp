// The viewer's window front end: opening the graphics screen, the index
// question in the window, and the ViewScreen drawn in pixels.
#include "window.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "glyphs.h"
#include "graphics.h"
#include "sizes.h"

namespace peldo {

namespace {

WindowState win;

// The search line's band, cleared before it is drawn again: from below the
// frame to the first listing row.
constexpr int kFrameInside = 3;

}  // namespace

const WindowState& window = win;

void reset_window() { win = WindowState(); }

void set_question_in_window(bool on) { win.question_in_window = on; }

int open_window() {
    if (win.open) return kGoOn;
    win.driver = DETECT;
    detectgraph(&win.driver, &win.mode);
    std::printf("Graphics: %d %d \n", win.driver, win.mode);
    std::fflush(stdout);
    if (win.driver <= 0) {
        // The graphics library adds the line that says how to get a display.
        std::fputs("No Graphics Driver Detected!\n", stdout);
        return 1;
    }
    const char* env = std::getenv("JGRAPHIC");
    if (env != nullptr && strcasecmp(env, "ATT400") == 0) {
        win.driver = ATT400;
        win.mode = ATT400HI;
    }
    initgraph(&win.driver, &win.mode, "");
    int err = graphresult();
    if (err != grOk) {
        std::printf("Graphics Error: %s\n", grapherrormsg(err));
        return 1;
    }
    win.open = true;
    win.maxx = getmaxx();
    win.maxy = getmaxy();
    cleardevice();
    return kGoOn;
}

void close_window() {
    if (!win.open) return;
    closegraph();
    win.open = false;
}

int ask_index_question(const char* question) {
    if (!win.question_in_window) return getch();
    // Without a screen the keyboard (or what stands for it) answers.
    int driver = DETECT, mode = 0;
    detectgraph(&driver, &mode);
    if (driver <= 0 || open_window() != kGoOn) return getch();
    cleardevice();
    std::string text = question;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    outtextxy(kLeftMargin + 10, kListTop + 20, text.c_str());
    return getch();
}

int draw_glyph(int x, int y, int16_t i) {
    const Glyph& g = glyph_for(i);
    for (int r = 0; r < kGlyphSize; ++r)
        for (int b = 0; b < kGlyphSize; ++b)
            if (glyph_ink(g, b, r)) putpixel(x + b, y + r, kKanjiColour);
    return x + kGlyphAdvance;
}

// ---- The ViewScreen in pixels ---------------------------------------------

int WindowScreen::x_of(int col) { return kLeftMargin + col * kCharAdvance; }
int WindowScreen::y_of(int row) { return kListTop + row * kRowAdvance; }

// A page is full once a row's top passes maxy - 32, and a row wraps once a
// piece ends past maxx - 11.
PageSize WindowScreen::size() const {
    PageSize s;
    s.rows = (win.maxy - kPageEndUp - kListTop) / kRowAdvance + 1;
    s.cols = (win.maxx - kWrapRight - kLeftMargin) / kCharAdvance + 1;
    return s;
}

void WindowScreen::new_page() {
    cleardevice();
    setlinestyle(SOLID_LINE, 0xFFFF, THICK_WIDTH);
    rectangle(0, 0, win.maxx - 2, win.maxy - 2);
}

namespace {

// Draws EUC-JP text from (x, y): one-byte characters 9 pixels apart, glyphs
// 18; a two-byte character's glyph has its top at glyph_y.
int draw_euc(int x, int y, int glyph_y, std::string_view euc) {
    for (size_t b = 0; b < euc.size(); ++b) {
        unsigned char c = (unsigned char)euc[b];
        if (c >= 0x80) {
            if (b + 1 >= euc.size()) break;
            x = draw_glyph(x, glyph_y, glyph_of_euc(c, (unsigned char)euc[b + 1]));
            ++b;
            continue;
        }
        char piece[2] = {char(c), 0};
        if (c != ' ') outtextxy(x, y, piece);
        x += kCharAdvance;
    }
    return x;
}

}  // namespace

void WindowScreen::search_line(std::string_view mark, std::string_view label,
                               std::string_view typed, std::string_view kana) {
    setfillstyle(SOLID_FILL, 0);
    bar(kFrameInside, kFrameInside, win.maxx - 2 - kFrameInside, kListTop - 1);
    std::string m(mark), l(label);
    outtextxy(kModeX, kPromptY, m.c_str());
    outtextxy(kLabelX, kPromptY, l.c_str());
    int x = draw_euc(kKeyX, kPromptY, kPromptY, typed);
    if (!kana.empty()) draw_euc(x + kKanaKeyGap, kPromptY, kKanaKeyY, kana);
}

void WindowScreen::put_text(int row, int col, std::string_view euc) {
    draw_euc(x_of(col), y_of(row), y_of(row), euc);
}

void WindowScreen::question(std::string_view text) {
    std::string t(text);
    outtextxy(kQuestionX, win.maxy - kQuestionUp, t.c_str());
}

void WindowScreen::notice(std::string_view text) {
    std::string t(text);
    outtextxy(win.maxx / 2 - 80, win.maxy / 2, t.c_str());
}

}  // namespace peldo
