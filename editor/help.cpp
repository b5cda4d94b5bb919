// Help screens.
#include "help.h"
#include "bounded.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "files.h"
#include "hostpath.h"
#include "linestore.h"
#include "prompt.h"
#include "state.h"
#include "textfile.h"

namespace {

constexpr const char* kMasterFile = "\\kanji\\help.hlp";
constexpr const char* kKanjiDir = "\\kanji\\";
constexpr int kMasterLineBuf =
    256;  // a read of help.hlp; longer lines are cut to kHelpMasterLineMax

// A line of a help page: its line on the page (page_line) and its text.
struct SummaryLine {
    // Page row, counted from 0. Rows must rise within a table because draw_summary stops at the
    // first one that does not fit.
    int line;
    const char* text;
};

constexpr int kTitleLine = 1, kTitleCol = 5;   // the program's name on the first page
constexpr int kAboutLine = 3, kAboutCol = 25;  // the banner, and the lines beside the name

constexpr SummaryLine kCursorSummary[] = {
    {10, "Cursor                Editing                     File I/O"},
    {11, ""},
    {12, "Home - BOF            F4/i   - start insert       ALT-r  - read file"},
    {13, "End  - EOF            a      - start append       ALT-w  - write file"},
    {14, "PgUp - Page Up        x      - delete char        ALT-z  - write and quit"},
    {15, "PgDn - Page Down      d      - delete line        ALT-y  - copy to clipboard"},
    {16, "                      p      - put line           ALT-p  - paste clipboard"},
    {17, "arrow keys            j      - join lines         Searching"},
    {18, "                      y      - yank line          ALT-u  - character by code"},
    {19, "b    - bol            o      - open line           /      - forward search"},
    {20, "e    - eol            D      - Clear to EOL        ?      - reverse search"},
    {21, "g    - goto line      u      - undo                n      - next forward"},
    {22, "                      Ctrl-R - redo                N      - next reverse"},
    {23, ""},
    {24, "                                                  File codes"},
    {25, "                                                  ALT-c  - next file code"},
    {26, "                                                  F6     - EUC or JIS"},
};

// Shown instead of the cursor table while modes.insert_mode is set. No entry has row 21, so that
// row stays blank after the clear.
constexpr SummaryLine kInsertSummary[] = {
    {10, "Insert Mode (Escape to exit)  - Enter japanese in romaji"},
    {11, ""},
    {12, "F3       - enter hiragana/katakana/ascii/japanese ascii"},
    {13, "F5       - start new line"},
    {14, "~english~      for english   (or use F3)"},
    {15, "|katakana|     for katakana  (or use F3)"},
    {16, ""},
    {17, "F2       - lookup word in kana -> kanji dictionary"},
    {18, "ALT-o    - same as F2 but use alternate dictionary"},
    {19, "ALT-g    - guess kanji compound"},
    {20, "ALT-e    - english -> kanji lookup"},
    {22, "Choose kanji with arrow keys. Use or enter key to select kanji."},
};

// The title line and the five lines beside the program's name.
constexpr const char* kTitle = "kobri - Japanese text editor, version 1.1";
// Drawn on rows 3 to 7, above the tables that start at row 10. The loop in helpscreen_draw has its
// own bound of 5, so an entry added or removed here needs that bound changed too.
constexpr const char* kAbout[] = {
    "Romaji in, kana and kanji out.",
    "Text files in EUC-JP, JIS, UTF-8 or Shift_JIS.",
    "Dictionaries and fonts in the kanji directory.",
    "Help topics are listed in \\kanji\\help.hlp.",
    "Press h for the topics.",
};

// The lines that fit on the page: a small screen leaves the last ones out.
void draw_summary(const SummaryLine* lines, int n) {
    for (int i = 0; i < n; ++i) {
        if (lines[i].line >= screen().page_rows()) break;
        screen().page_line(lines[i].line, 0, lines[i].text);
    }
}

// The help page's status line: the title, the mode and a hint.
void help_status(const char* hint) {
    StatusFields f;
    f.title = titles.title_euc;
    f.mode = "HELP MODE";
    f.keys = hint;
    screen().status(f);
}

// The menu's topics: their file names, in file order.
struct Topics {
    // An empty name keeps its place in the menu, so the numbers shown still match the slots;
    // choosing it ends in the "not found" notice.
    char topic_names[kHelpTopicsMax][kHelpNameMax + 1] = {};
    // Only slots below this count belong to the current menu; a redraw does not clear names above
    // it.
    int topic_count = 0;
};
Topics topics;

// Reads one line of help.hlp into buf (cut to kHelpMasterLineMax characters,
// the rest of a longer line skipped, the line end dropped); 0 at the end.
int read_master_line(FILE* fp, char* buf, int size) {
    if (std::fgets(buf, size, fp) == nullptr) return 0;
    size_t n = std::strlen(buf);
    // No newline means either that the line was longer than the buffer or that the file ended
    // without one. The loop below eats the rest up to the newline, so the next call starts on a
    // fresh line and the tail does not become a topic of its own.
    bool ended = n > 0 && buf[n - 1] == '\n';
    if (!ended) {
        int c;
        while ((c = std::fgetc(fp)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
    // Done after the line end is dropped, so CR and LF do not count towards the limit.
    if (n > static_cast<size_t>(kHelpMasterLineMax)) buf[kHelpMasterLineMax] = '\0';
    return 1;
}

// Splits a line of help.hlp into the topic's name (into name, empty when it
// is longer than kHelpNameMax) and returns its title.
const char* split_master_line(char* line, char* name) {
    // For "intro  First steps" n is 5 and the title is "First steps". Without a blank, n is the
    // whole length and the title is the empty string at the end of line.
    size_t n = std::strcspn(line, " \t");
    // A name that is too long is emptied, not cut, since a cut name could match a different file.
    if (n <= static_cast<size_t>(kHelpNameMax))
        bounded_copy(std::span<char>(name, kHelpNameMax + 1),
                     std::string_view(line, static_cast<size_t>(n)));
    else
        name[0] = '\0';
    const char* title = line + n;
    while (*title == ' ' || *title == '\t') ++title;
    // Points into line, so it is valid only until the caller reads the next line into that buffer.
    return title;
}

}  // namespace

// Rebuilds the topic table as it draws, starting from the top of fp, so it can be called again on
// the same open file. Returns the number of topics listed.
int helpmenu_draw(FILE* fp) {
    screen().clear();
    std::rewind(fp);
    screen().message("Select Number from above:");
    topics.topic_count = 0;
    char line[kMasterLineBuf];
    // The count is tested first, so a full table ends the loop before a slot past its end is used.
    while (topics.topic_count < kHelpTopicsMax && read_master_line(fp, line, sizeof line)) {
        const char* title = split_master_line(line, topics.topic_names[topics.topic_count]);
        // The extra 8 bytes hold the number, the dot and the blank in front of the longest title.
        char row[kMasterLineBuf + 8];
        std::snprintf(row, sizeof row, "%3d. %s", topics.topic_count + 1, title);
        screen().page_line(topics.topic_count, 0, row);
        ++topics.topic_count;
    }
    return topics.topic_count;
}

// i counts from 0, while the menu shows numbers from 1.
const char* help_topic_name(int i) {
    if (i < 0 || i >= topics.topic_count) return "";
    return topics.topic_names[i];
}

void help_reset() {
    topics.topic_count = 0;
    std::memset(topics.topic_names, 0, sizeof topics.topic_names);
}

// The name is appended to the kanji directory, so separators, a drive colon and ".." are refused
// to keep the path inside it. A name such as "a..b" is refused as well.
int help_name_ok(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > static_cast<size_t>(kHelpNameMax)) return 0;
    if (std::strpbrk(name, "/\\:") != nullptr) return 0;
    if (std::strstr(name, "..") != nullptr) return 0;
    return 1;
}

void helpband() { help_status("Type \"q\" or ESCAPE to exit to editor"); }

void helpscreen_draw() {
    screen().clear();
    screen().page_line(kTitleLine, kTitleCol, titles.title_euc);
    screen().page_line(kAboutLine, 0, titles.banner_euc);
    screen().page_line(kTitleLine, kAboutCol, kTitle);
    for (int i = 0; i < 5; ++i) screen().page_line(kAboutLine + i, kAboutCol, kAbout[i]);
    if (modes.insert_mode)
        draw_summary(kInsertSummary, sizeof kInsertSummary / sizeof kInsertSummary[0]);
    else
        draw_summary(kCursorSummary, sizeof kCursorSummary / sizeof kCursorSummary[0]);
    help_status("Type \"h\" for more help, any other key to continue");
}

// A key other than h or H is used up here and not passed on as a command.
void helpscreen() {
    helpscreen_draw();
    int k = getkey_full();
    if (k == 'h' || k == 'H') helpmenu();
    screen().clear();
}

// The menu file stays open across topics, and the list is redrawn after each topic or unusable
// answer.
void helpmenu() {
    FILE* fp = open_start_file(kMasterFile, nullptr);
    if (fp == nullptr) {
        prompt_notice("Master Help file not found. Sorry.");
        return;
    }
    for (;;) {
        helpmenu_draw(fp);
        char answer[kHelpAnswerMax + 1];
        promptline("Select Number from above:", kHelpAnswerMax, answer);
        // Only the first character is compared, so "quit" leaves too.
        if (answer[0] == 'q' || is_cancel(answer)) break;
        // An empty or non-numeric answer gives 0, which the range check rejects, and the menu is
        // shown again.
        int n = std::atoi(answer);
        if (n >= 1 && n <= topics.topic_count) {
            char name[kHelpNameMax + 1];
            bounded_copy(name, topics.topic_names[n - 1]);
            int k = helptopic(name);
            // Escape or q inside a topic leaves help altogether; any other result returns to the
            // menu.
            if (k == kEsc || k == 'q') break;
        }
    }
    std::fclose(fp);
}

// Shows one topic page by page and returns the last key read, which helpmenu uses to decide
// whether to go on.
int helptopic(const char* name) {
    screen().clear();
    helpband();
    FILE* fp = nullptr;
    if (help_name_ok(name)) {
        // sizeof counts the literal's terminating NUL, so the longest name accepted by
        // help_name_ok just fits.
        char path[sizeof "\\kanji\\" + kHelpNameMax];
        std::snprintf(path, sizeof path, "%s%s", kKanjiDir, name);
        fp = open_start_file(path, nullptr);
    }
    if (fp == nullptr) {
        return prompt_notice("Help file not found. Sorry.");
    }
    // The reader and the bytes it keeps back belong to this file alone.
    LineReader reader(fp);
    // Returned unchanged when the file is empty, as no key is waited for then.
    int last_key = kHelpNone;
    int r = 0;
    std::string line;
    for (;;) {
        int more = reader.read_line_euc(line);
        // A last line without a line end comes back with more at 0 but text in line; it is still
        // drawn, and the check at the bottom ends the loop.
        if (!more && line.empty()) break;
        screen().page_row(r, line);
        // r is the row just drawn. With 20 text rows, the wait for a key comes after row 19.
        if (r < text_rows() - 1) {
            ++r;
        } else {
            last_key = getkey_full();
            if (last_key == kEsc || last_key == 'q') {
                std::fclose(fp);
                return last_key;
            }
            screen().clear();
            helpband();
            r = 0;
        }
        if (!more) break;
    }
    // Waits on a partly filled last page. r is 0 when the file ended exactly at a full page, whose
    // key has already been read.
    if (r > 0) last_key = getkey_full();
    std::fclose(fp);
    return last_key;
}
