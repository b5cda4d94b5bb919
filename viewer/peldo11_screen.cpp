// The viewer's screen: opening it, the search dialogue with its page and end
// prompts, drawing a dictionary line, and the index question in the window.
#include <unistd.h>

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "peldo11.h"
#include "peldo11_parts.h"
#include "scancodes.h"

namespace peldo {

// Runs the search dialogue in a graphics window. open_graphics has to succeed first, since it sets
// maxx and maxy and saves the blank images used for erasing. one_search then reads a key into sch,
// converts it to kana in two of the three modes, and draws the matching lines page by page through
// draw_line. Text and kanji share the pen pcol and prow, which each step moves on or sets anew.
// The index question can be asked in the same window before any search.
char resp = ' ';
int maxx = 0, maxy = 0;

namespace {

// The state of the screen and of the search line being typed.
struct ScreenState {
    int typed = 0;  // characters typed in this search
    int GraphDriver = DETECT, GraphMode = 0;
    bool open = false;
    bool question_in_window = false;
    std::vector<unsigned char> blank, lblank;
};
ScreenState scr;

}  // namespace

void reset_screen_state() {
    resp = ' ';
    maxx = maxy = 0;
    scr = ScreenState();
}

void set_question_in_window(bool on) { scr.question_in_window = on; }

int open_graphics() {
    // ask_index_question may have opened the window already; a second call then changes nothing.
    if (scr.open) return kGoOn;
    scr.GraphDriver = DETECT;
    detectgraph(&scr.GraphDriver, &scr.GraphMode);
    std::printf("Graphics: %d %d \n", scr.GraphDriver, scr.GraphMode);
    std::fflush(stdout);
    if (scr.GraphDriver <= 0) {
        std::fputs("No Graphics Driver Detected!\n", stdout);
        std::fputs(
            "peldo needs a window: set DISPLAY to an X display, or BGI_DISPLAY=headless "
            "for a run without one\n",
            stdout);
        return 1;
    }
    // JGRAPHIC=ATT400, in either case, overrides the detected driver and mode.
    const char* env = std::getenv("JGRAPHIC");
    if (env != nullptr && strcasecmp(env, "ATT400") == 0) {
        scr.GraphDriver = ATT400;
        scr.GraphMode = ATT400HI;
    }
    initgraph(&scr.GraphDriver, &scr.GraphMode, "");
    int err = graphresult();
    if (err != grOk) {
        std::printf("Graphics Error: %s\n", grapherrormsg(err));
        return 1;
    }
    scr.open = true;
    maxx = getmaxx();
    maxy = getmaxy();
    cleardevice();
    // Taken from the freshly cleared screen, these are patches of background: 8 by 8 pixels for
    // one typed character, 29 by 8 for the mode label.
    scr.blank.assign(imagesize(0, 0, 7, 7), 0);
    getimage(0, 0, 7, 7, scr.blank.data());
    scr.lblank.assign(imagesize(0, 0, 28, 7), 0);
    getimage(0, 0, 28, 7, scr.lblank.data());
    return kGoOn;
}

void close_graphics() {
    if (!scr.open) return;
    closegraph();
    scr.open = false;
}

int ask_index_question(const char* question) {
    if (!scr.question_in_window) return getch();
    // Without a screen the keyboard (or what stands for it) answers.
    int driver = DETECT, mode = 0;
    // Detecting into locals first means that a run without a screen goes straight to the keyboard,
    // without the error text of open_graphics.
    detectgraph(&driver, &mode);
    if (driver <= 0 || open_graphics() != kGoOn) return getch();
    cleardevice();
    // The question is worded for the terminal; its outer spaces and line feeds are trimmed for the
    // window.
    std::string text = question;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    outtextxy(kLeftMargin + 10, kListTop + 20, text.c_str());
    return getch();
}

namespace {

void draw_border() {
    cleardevice();
    setlinestyle(SOLID_LINE, 0xFFFF, THICK_WIDTH);
    rectangle(0, 0, maxx - 2, maxy - 2);
}

// Reads keys until one of the answers; returns it.
char ask(const char* prompt, const char* answers) {
    outtextxy(20, maxy - 14, prompt);
    for (;;) {
        int k = getch();
        // A zero announces an extended key; its scan code is read and dropped, so that it cannot
        // pass for an answer.
        if (k == 0) {
            getch();
            continue;
        }
        if (k > 0 && k < 0x80 && std::strchr(answers, k) != nullptr) return char(k);
    }
}

// Actions of the search line.
void key_enter() {}

void key_backspace() {
    // With nothing typed, pcol must not move left into the prompt.
    if (scr.typed == 0) return;
    --scr.typed;
    sch[scr.typed] = 0;
    pcol = int16_t(pcol - kCharAdvance);
    putimage(pcol, kPromptY, scr.blank.data(), COPY_PUT);
}

void key_next_mode() {
    // Steps 0, 1, 2 and back to 0, shown as (A), (H) and (K). The old label is wiped first because
    // outtextxy does not erase what lies beneath; the patch covers x 10 to 38 and so stops short
    // of the prompt at 40.
    Smode = int16_t((Smode + 1) % 3);
    putimage(10, kPromptY, scr.lblank.data(), COPY_PUT);
    outtextxy(10, kPromptY, Stype[Smode]);
}

struct KeyRow {
    bool extended;  // the code is the scan code after a zero
    int code;
    void (*action)();
    bool ends_input;
};

constexpr KeyRow kSearchKeys[] = {
    {false, '\r', key_enter, true},
    {false, 8, key_backspace, false},
    {true, kScanF3, key_next_mode, false},
};

// A typed character beyond the 29th is not taken.
void key_char(int k) {
    // The limit leaves room for the apostrophe that convert_key may append: 29 characters become
    // 30.
    if (scr.typed >= kMaxTyped) return;
    sch[scr.typed] = char(k);
    sch[scr.typed + 1] = 0;
    ++scr.typed;
    char piece[2] = {char(k), 0};
    outtextxy(pcol, kPromptY, piece);
    pcol = int16_t(pcol + kCharAdvance);
}

// Reads the search line up to Enter.
void read_key_line() {
    for (;;) {
        int k = getch();
        bool extended = false;
        if (k == 0) {
            k = getch();
            extended = true;
        }
        const KeyRow* row = nullptr;
        // Both the flag and the code must agree, so a scan code of 8 or 13 is not taken for
        // Backspace or Enter.
        for (const KeyRow& r : kSearchKeys)
            if (r.extended == extended && r.code == k) row = &r;
        if (row != nullptr) {
            row->action();
            if (row->ends_input) return;
            continue;
        }
        // Spaces, control codes and bytes from 0x80 up are ignored.
        if (!extended && k >= 0x21 && k <= 0x7F) key_char(k);
    }
}

// Shows the converted key after the typed one. sch now holds two-byte kana, and clearing the high
// bits gives row and cell: 0xA4 0xA2 becomes 0x24 0x22.
void draw_key_kana() {
    pcol = int16_t(pcol + kKanaKeyGap);
    prow = kKanaKeyY;
    for (size_t b = 0; sch[b] != 0 && sch[b + 1] != 0; b += 2)
        OutKanji(jis2index(int16_t(sch[b] & 0x7F), int16_t(sch[b + 1] & 0x7F)));
}

}  // namespace

// Draws from start up to the line feed, which is not drawn. khi holds the first byte of a two-byte
// character until the second arrives, so it must be 0 on entry. klast follows the last kanji drawn
// and is the column where wrapped text goes on.
void draw_line(uint32_t start) {
    int16_t hit = 0;
    for (uint32_t p = start; db[p] != '\n'; ++p) {
        unsigned char c = db[p];
        if (c >= 0x80) {
            if (khi == 0) {
                khi = int16_t(c & 0x7F);
                continue;
            }
            OutKanji(jis2index(khi, int16_t(c & 0x7F)));
            klast = int16_t(pcol + kGlossIndent);
            khi = 0;
            continue;
        }
        char piece[3] = {char(c), 0, 0};
        // The first slash becomes a space and later ones a comma and a space: "/cat/dog" followed
        // by more text starts as " cat, dog".
        if (c == '/') {
            if (hit == 0) {
                piece[0] = ' ';
                hit = 1;
            } else {
                piece[0] = ',';
                piece[1] = ' ';
            }
        }
        // This also blanks the character just before the line feed, such as the closing slash.
        if (c < 0x20 || db[p + 1] < 0x20) piece[0] = ' ';
        outtextxy(pcol, prow, piece);
        pcol = int16_t(pcol + kCharAdvance * int(std::strlen(piece)));
        if (pcol > maxx - 11) {
            pcol = klast;
            prow = int16_t(prow + kRowAdvance);
        }
    }
}

// Returns true to quit and false for another search.
bool one_search() {
    resp = ' ';
    draw_border();
    outtextxy(10, kPromptY, Stype[Smode]);
    outtextxy(40, kPromptY, "Enter Search String: ");
    pcol = kKeyX;
    prow = kPromptY;
    scr.typed = 0;
    read_key_line();
    if (Smode == 1 || Smode == 2) {
        if (convert_key(scr.typed)) draw_key_kana();
    }
    pcol = kLeftMargin;
    prow = kListTop;
    khi = 0;
    Listing listing = find_matches();
    // The set of shown lines must be empty before the walk, or lines listed by the previous search
    // would be left out.
    clear_hits();
    uint32_t s;
    while (next_listed_line(listing, &s)) {
        draw_line(s);
        prow = int16_t(prow + kRowAdvance);
        pcol = kLeftMargin;
        // The page is tested after each line, so the prompt can also follow the last match; M then
        // leads to the end prompt below.
        if (prow > maxy - 32) {
            resp = ask("(Q)uit or (M)ore of this search or (A)nother search: ", "qQmMaA");
            if (resp != 'm' && resp != 'M') break;
            draw_border();
            pcol = kLeftMargin;
            prow = kListTop;
        }
    }
    if (!found(listing)) outtextxy(maxx / 2 - 80, maxy / 2, "No Match Found");
    // An answer of Q or A at a page prompt settles the matter; a blank or M still needs the end
    // prompt.
    if (resp == 'q' || resp == 'Q') return true;
    if (resp == 'a' || resp == 'A') return false;
    char k = ask("(Q)uit or (A)nother search: ", "qQaA");
    return k == 'q' || k == 'Q';
}

}  // namespace peldo
