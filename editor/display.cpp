// The editor's screen: layout values, graphics start and end, the text rows,
// one-row scrolling, the status line and the "Enter:" label.
#include "display.h"
#include "bounded.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fonts.h"
#include "graphics.h"
#include "kanjicode.h"
#include "linestore.h"
#include "romaji.h"
#include "startup.h"

namespace {
ScreenLayout layout_rec;
}  // namespace
const ScreenLayout& layout = layout_rec;

namespace {
Titles titles_rec;
}  // namespace
const Titles& titles = titles_rec;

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

// The program's name, コブリ, and the help banner, コブリ　ヘルプ, in 7-bit JIS.
constexpr char kTitleJis[] = "\x25\x33\x25\x56\x25\x6A";
constexpr char kBannerJis[] = "\x25\x33\x25\x56\x25\x6A\x21\x21\x25\x58\x25\x6B\x25\x57";
static_assert(sizeof kTitleJis <= sizeof titles_rec.title_euc, "title fits its buffer");
static_assert(sizeof kBannerJis <= sizeof titles_rec.banner_euc, "banner fits its buffer");

// The strip buffer of the scrolls, obtained on the first scroll and kept.
struct StripBuffer {
    void* strip_buf = nullptr;
    unsigned strip_size = 0;
};
StripBuffer strip;

void* strip_buffer() {
    unsigned size = imagesize(0, 0, getmaxx(), glyph_size - 1);
    if (strip.strip_buf != nullptr && strip.strip_size >= size) return strip.strip_buf;
    std::free(strip.strip_buf);
    strip.strip_buf = std::malloc(size);
    strip.strip_size = strip.strip_buf != nullptr ? size : 0;
    return strip.strip_buf;
}

// The "$" marker for a line longer than the screen.
void long_line_marker(int32_t line, int y) {
    if (static_cast<size_t>(line_len(line)) > static_cast<size_t>(layout.max_cols)) {
        int x = (layout.max_cols - 1) * layout.half_width;
        erasecell(x, y);
        outtextxy(x, y, "$");
    }
}

void to_euc(char* dst, size_t size, const char* jis) {
    bounded_copy(std::span<char>(dst, size), jis);
    jis_to_euc(dst);
}

}  // namespace

namespace {
// Draws asked for and not yet done (request_redraw).
struct Pending {
    unsigned pending_redraw = 0;
    int pending_caret_row = 0;
    int32_t pending_shown = 0;  // the line a scroll up brings in
};
Pending pending;
}  // namespace

void display_reset() {
    pending = Pending{};
    layout_rec = ScreenLayout{};
    std::free(strip.strip_buf);
    strip.strip_buf = nullptr;
    strip.strip_size = 0;
}

void request_redraw(unsigned what) { pending.pending_redraw |= what; }

void request_caret_clear(int row) {
    pending.pending_redraw |= kRedrawCaret;
    pending.pending_caret_row = row;
}

void request_scroll_up(int32_t shown) {
    pending.pending_redraw |= kRedrawScrollUp;
    pending.pending_shown = shown;
}

void draw_requests() {
    unsigned what = pending.pending_redraw;
    pending.pending_redraw = 0;
    if (what & kRedrawCaret) clearcaret(caret_y(pending.pending_caret_row));
    if (what & kRedrawPrompt) clearband(layout.prompt_y);
    if (what & kRedrawScrollUp) scrollup(pending.pending_shown);
    if (what & kRedrawScrollDown) scrolldown();
    if (what & kRedrawScreen) {
        cleardevice();
        redrawscreen();
    }
    if (what & kRedrawLine) redrawline();
    if (what & kRedrawStatus) statusline();
}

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

void convert_titles() {
    to_euc(titles_rec.title_euc, sizeof titles_rec.title_euc, kTitleJis);
    to_euc(titles_rec.banner_euc, sizeof titles_rec.banner_euc, kBannerJis);
}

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

void leaveeditor_status(int status) {
    closegraph();
    kobri_exit(status);
}

void leaveeditor() { leaveeditor_status(0); }

void clearband(int y) {
    setfillstyle(SOLID_FILL, 0);
    bar(0, y, kScreenWidth, y + glyph_size);
}

void clearcaret(int y) {
    setfillstyle(SOLID_FILL, 0);
    bar(0, y, kCaretWidth, y + 3);
}

void drawcaret(int x, int row) { outtextxy(x, caret_y(row), "^"); }

void redrawscreen() {
    int32_t line = pos.top_line;
    for (int r = 0; r <= layout.last_row; ++r) {
        int y = r * row_pitch;
        if (line == kHeadLine) {
            // After the last line was deleted the head stands on row 0: its
            // empty text leaves the row blank and the end marker follows.
            line = end_line();
            continue;
        }
        if (!is_text_line(line)) {
            outtextxy(0, y, "~");
            continue;
        }
        drawstring(0, y, line_text(line));
        long_line_marker(line, y);
        ++line;
    }
    statusline();
}

void redrawline() {
    int y = pos.cursor_row * row_pitch;
    clearband(y);
    const char* t = line_text(pos.cur_line);
    drawstring(0, y, t);
    long_line_marker(pos.cur_line, y);
}

void scrolldown() {
    void* buf = strip_buffer();
    if (buf == nullptr) {
        cleardevice();
        redrawscreen();
        return;
    }
    for (int r = layout.last_row - 1; r >= 0; --r) {
        getimage(0, r * row_pitch, getmaxx(), r * row_pitch + glyph_size - 1, buf);
        putimage(0, r * row_pitch + row_pitch, buf, COPY_PUT);
    }
    clearband(0);
    drawstring(0, 0, line_text(pos.top_line));
}

void scrollup(int32_t shown) {
    void* buf = strip_buffer();
    if (buf == nullptr) {
        cleardevice();
        redrawscreen();
        return;
    }
    for (int r = 0; r < layout.last_row; ++r) {
        getimage(0, r * row_pitch + row_pitch, getmaxx(),
                 r * row_pitch + row_pitch + glyph_size - 1, buf);
        putimage(0, r * row_pitch, buf, COPY_PUT);
    }
    int y = layout.last_row * row_pitch;
    clearband(y);
    if (!is_text_line(shown)) {
        outtextxy(0, y, "~");
        return;
    }
    drawstring(0, y, line_text(shown));
}

void statusline() {
    const int s = layout.status_y;
    clearband(s);
    drawstring(0, s, titles.title_euc);
    outtextxy(72, s, modes.insert_mode ? "INSERT MODE" : "CURSOR MODE");
    outtextxy(170, s, filecode_label(settings.file_code));
    outtextxy(72, s + 9, input_mode_label());
    if (modes.insert_mode)
        outtextxy(180, s + 8, "F1 Help  F2 Lookup  F3 h/k/a  F5 NewLine  ESC Cursor Mode");
    else
        outtextxy(220, s + 8, "F1 Help  F4 Insert  F6 JIS/EUC  F9 Quit  F10 Save");
}

void enterlabel() {
    outtextxy(0, layout.prompt_y, "Enter:");
    moveto(7 * layout.half_width, layout.prompt_y);
}
