// Help screens.
#include "help.h"
#include "bounded.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "files.h"
#include "fonts.h"
#include "graphics.h"
#include "hostpath.h"
#include "linestore.h"
#include "prompt.h"
#include "state.h"
#include "textfile.h"

namespace {

constexpr const char* kMasterFile = "\\kanji\\help.hlp";
constexpr const char* kKanjiDir = "\\kanji\\";
constexpr int kCgaLastRow = 10;         // layouts up to this last row cut the summary
constexpr int kSummaryCutY = 150;       // first summary line left out in such a layout
constexpr int kMenuPitch = 12;          // y step of the menu rows
constexpr int kTopicPitch = row_pitch;  // y step of the lines of a topic page
constexpr int kMenuAnswerX = 200;
constexpr int kMasterLineBuf =
    256;  // a read of help.hlp; longer lines are cut to kHelpMasterLineMax

struct SummaryLine {
    int y;
    const char* text;
};

constexpr SummaryLine kCursorSummary[] = {
    {100, "Cursor                Editing                     File I/O"},
    {110, ""},
    {120, "Home - BOF            F4/i   - start insert       ALT-r  - read file"},
    {130, "End  - EOF            a      - start append       ALT-w  - write file"},
    {140, "PgUp - Page Up        x      - delete char        ALT-z  - write and quit"},
    {150, "PgDn - Page Down      d      - delete line        ALT-y  - copy to clipboard"},
    {160, "                      p      - put line           ALT-p  - paste clipboard"},
    {170, "arrow keys            j      - join lines         Searching"},
    {180, "                      y      - yank line"},
    {190, "b    - bol            o      - open line           /      - forward search"},
    {200, "e    - eol            D      - Clear to EOL        ?      - reverse search"},
    {210, "g    - goto line      u      - undo                n      - next forward"},
    {220, "                      Ctrl-R - redo                N      - next reverse"},
    {230, ""},
    {240, "                                                  File codes"},
    {250, "                                                  ALT-c  - next file code"},
    {260, "                                                  F6     - EUC or JIS"},
};

constexpr SummaryLine kInsertSummary[] = {
    {100, "Insert Mode (Escape to exit)  - Enter japanese in romaji"},
    {110, ""},
    {120, "F3       - enter hiragana/katakana/ascii/japanese ascii"},
    {130, "F5       - start new line"},
    {140, "~english~      for english   (or use F3)"},
    {150, "|katakana|     for katakana  (or use F3)"},
    {160, ""},
    {170, "F2       - lookup word in kana -> kanji dictionary"},
    {180, "ALT-o    - same as F2 but use alternate dictionary"},
    {190, "ALT-g    - guess kanji compound"},
    {200, "ALT-e    - english -> kanji lookup"},
    {220, "Choose kanji with arrow keys. Use or enter key to select kanji."},
};

// The title line and the five lines beside the program's name.
constexpr const char* kTitle = "kobri - Japanese text editor, version 1.1";
constexpr const char* kAbout[] = {
    "Romaji in, kana and kanji out.",
    "Text files in EUC-JP, JIS, UTF-8 or Shift_JIS.",
    "Dictionaries and fonts in the kanji directory.",
    "Help topics are listed in \\kanji\\help.hlp.",
    "Press h for the topics.",
};

void draw_summary(const SummaryLine* lines, int n) {
    for (int i = 0; i < n; ++i) {
        if (lines[i].y >= kSummaryCutY && layout.last_row <= kCgaLastRow) break;
        outtextxy(0, lines[i].y, lines[i].text);
    }
}

// The menu's topics: their file names, in file order.
struct Topics {
    char topic_names[kHelpTopicsMax][kHelpNameMax + 1] = {};
    int topic_count = 0;
};
Topics topics;

// Reads one line of help.hlp into buf (cut to kHelpMasterLineMax characters,
// the rest of a longer line skipped, the line end dropped); 0 at the end.
int read_master_line(FILE* fp, char* buf, int size) {
    if (std::fgets(buf, size, fp) == nullptr) return 0;
    size_t n = std::strlen(buf);
    bool ended = n > 0 && buf[n - 1] == '\n';
    if (!ended) {
        int c;
        while ((c = std::fgetc(fp)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
    if (n > static_cast<size_t>(kHelpMasterLineMax)) buf[kHelpMasterLineMax] = '\0';
    return 1;
}

// Splits a line of help.hlp into the topic's name (into name, empty when it
// is longer than kHelpNameMax) and returns its title.
const char* split_master_line(char* line, char* name) {
    size_t n = std::strcspn(line, " \t");
    if (n <= static_cast<size_t>(kHelpNameMax))
        bounded_copy(std::span<char>(name, kHelpNameMax + 1),
                     std::string_view(line, static_cast<size_t>(n)));
    else
        name[0] = '\0';
    const char* title = line + n;
    while (*title == ' ' || *title == '\t') ++title;
    return title;
}

}  // namespace

int helpmenu_draw(FILE* fp) {
    cleardevice();
    std::rewind(fp);
    outtextxy(0, layout.prompt_y, "Select Number from above:");
    topics.topic_count = 0;
    char line[kMasterLineBuf];
    while (topics.topic_count < kHelpTopicsMax && read_master_line(fp, line, sizeof line)) {
        const char* title = split_master_line(line, topics.topic_names[topics.topic_count]);
        char row[kMasterLineBuf + 8];
        std::snprintf(row, sizeof row, "%3d. %s", topics.topic_count + 1, title);
        drawstring(0, kMenuPitch * topics.topic_count, row);
        ++topics.topic_count;
    }
    return topics.topic_count;
}

const char* help_topic_name(int i) {
    if (i < 0 || i >= topics.topic_count) return "";
    return topics.topic_names[i];
}

void help_reset() {
    topics.topic_count = 0;
    std::memset(topics.topic_names, 0, sizeof topics.topic_names);
}

int help_name_ok(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > static_cast<size_t>(kHelpNameMax)) return 0;
    if (std::strpbrk(name, "/\\:") != nullptr) return 0;
    if (std::strstr(name, "..") != nullptr) return 0;
    return 1;
}

void helpband() {
    clearband(layout.status_y);
    drawstring(0, layout.status_y, titles.title_euc);
    outtextxy(72, layout.status_y, "HELP MODE");
    outtextxy(200, layout.status_y + 8, "Type \"q\" or ESCAPE to exit to editor");
}

void helpscreen_draw() {
    cleardevice();
    drawstring(40, 10, titles.title_euc);
    drawstring(0, 30, titles.banner_euc);
    outtextxy(200, 10, kTitle);
    for (int i = 0; i < 5; ++i) outtextxy(200, 30 + 10 * i, kAbout[i]);
    if (modes.insert_mode)
        draw_summary(kInsertSummary, sizeof kInsertSummary / sizeof kInsertSummary[0]);
    else
        draw_summary(kCursorSummary, sizeof kCursorSummary / sizeof kCursorSummary[0]);
    clearband(layout.status_y);
    drawstring(0, layout.status_y, titles.title_euc);
    outtextxy(72, layout.status_y, "HELP MODE");
    outtextxy(220, layout.status_y + 8, "Type \"h\" for more help, any other key to continue");
}

void helpscreen() {
    helpscreen_draw();
    int k = getkey_full();
    if (k == 'h' || k == 'H') helpmenu();
    cleardevice();
}

void helpmenu() {
    FILE* fp = open_start_file(kMasterFile, nullptr);
    if (fp == nullptr) {
        clearband(layout.prompt_y);
        prompt_notice("Master Help file not found. Sorry.");
        return;
    }
    for (;;) {
        helpmenu_draw(fp);
        moveto(kMenuAnswerX, layout.prompt_y);
        char answer[kHelpAnswerMax + 1];
        promptline(kHelpAnswerMax, answer);
        if (answer[0] == 'q' || is_cancel(answer)) break;
        int n = std::atoi(answer);
        if (n >= 1 && n <= topics.topic_count) {
            char name[kHelpNameMax + 1];
            bounded_copy(name, topics.topic_names[n - 1]);
            int k = helptopic(name);
            if (k == kEsc || k == 'q') break;
        }
    }
    std::fclose(fp);
}

int helptopic(const char* name) {
    cleardevice();
    helpband();
    FILE* fp = nullptr;
    if (help_name_ok(name)) {
        char path[sizeof "\\kanji\\" + kHelpNameMax];
        std::snprintf(path, sizeof path, "%s%s", kKanjiDir, name);
        fp = open_start_file(path, nullptr);
    }
    if (fp == nullptr) {
        clearband(layout.prompt_y);
        return prompt_notice("Help file not found. Sorry.");
    }
    // The reader and the bytes it keeps back belong to this file alone.
    LineReader reader(fp);
    int last_key = kHelpNone;
    int r = 0;
    std::string line;
    for (;;) {
        int more = reader.read_line_euc(line);
        if (!more && line.empty()) break;
        drawstring(0, kTopicPitch * r, line.c_str());
        if (r < layout.last_row) {
            ++r;
        } else {
            last_key = getkey_full();
            if (last_key == kEsc || last_key == 'q') {
                std::fclose(fp);
                return last_key;
            }
            cleardevice();
            helpband();
            r = 0;
        }
        if (!more) break;
    }
    if (r > 0) last_key = getkey_full();
    std::fclose(fp);
    return last_key;
}
