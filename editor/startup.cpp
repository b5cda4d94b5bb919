// Start-up of the editor: built-in defaults, "\kanji\kobri.rc", the command
// line, then the data files, the screen, the line store and the first load.
#include "startup.h"
#include "bounded.h"
#include "settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "atomicfile.h"
#include "dictfile.h"
#include "display.h"
#include "edit.h"
#include "english.h"
#include "files.h"
#include "fonts.h"
#include "frontend.h"
#include "help.h"
#include "hostpath.h"
#include "inline.h"
#include "learn.h"
#include "linestore.h"
#include "lookup.h"
#include "mainloop.h"
#include "mydict.h"
#include "notice.h"
#include "progopts.h"
#include "prompt.h"
#include "rescue.h"
#include "revtab.h"
#include "romaji.h"
#include "search.h"
#include "termscreen.h"
#include "tty.h"
#include "undo.h"
#include "window_screen.h"

namespace {
// The start-up module writes the settings it reads from kobri.rc and the
// command line.
Settings& settings_rec = settings_to_set();
}  // namespace

namespace {

constexpr const char* kRcPath = "\\kanji\\kobri.rc";
constexpr const char* kWnnDict = "\\kanji\\wnndict";
constexpr const char* kWnnIndex = "\\kanji\\wnndict.ind";
constexpr const char* kSkkDict = "\\kanji\\skkjis";
constexpr const char* kSkkIndex = "\\kanji\\skkjis.ind";
constexpr const char* kLearnedPath = "\\kanji\\learned";
constexpr int kMaxHalfWidth = 640;  // a wider cell would leave no column on the screen

void use_skk() {
    settings_rec.dict_kind = 2;
    bounded_copy(settings_rec.dict_path, kSkkDict);
    bounded_copy(settings_rec.dict_index_path, kSkkIndex);
}

// Handlers of the kobri.rc keys; v is the value word.
// "codetype": euc, jis, utf8 or sjis; any other word is read as before (E
// or e at its start EUC, else JIS).
void rc_codetype(const char* v) {
    if (!filecode_parse(v, &settings_rec.file_code))
        settings_rec.file_code = (v[0] == 'E' || v[0] == 'e') ? EUC : JIS;
    settings_rec.file_code_given = 1;
}
// "newcode": euc, jis, utf8 or sjis, the code of a new file or of one whose
// bytes are all ASCII; any other word leaves EUC-JP.
void rc_newcode(const char* v) {
    settings_rec.new_code_set = filecode_parse(v, &settings_rec.new_code);
}
void rc_graphicstype(const char* v) { set_layout(v[0]); }
void rc_dictionary(const char* v) {
    if (v[0] == 'S' || v[0] == 's') use_skk();
}
void rc_glosa(const char* v) { settings_rec.use_glosa = (v[0] == 'y' || v[0] == 'Y') ? 1 : 0; }
void rc_mydict(const char* v) { settings_rec.use_mydict = (v[0] == 'y' || v[0] == 'Y') ? 1 : 0; }
void rc_fonthalfsize(const char* v) {
    long n = std::strtol(v, nullptr, 10);
    settings_rec.fonthalfsize = (n < 0 || n > kMaxHalfWidth) ? 0 : static_cast<int>(n);
}
void rc_drivepath(const char*) {}
// "filetype" u or U asks for LF line ends, anything else for CR LF.
void rc_filetype(const char* v) {
    settings_rec.line_end = (v[0] == 'u' || v[0] == 'U') ? "\n" : "\r\n";
    settings_rec.line_end_given = 1;
}

// True for the value "on" in any case.
bool is_on(const char* v) {
    return std::tolower(static_cast<unsigned char>(v[0])) == 'o' &&
           std::tolower(static_cast<unsigned char>(v[1])) == 'n' && v[2] == '\0';
}

// "wrap" on (in any case) wraps the lines wider than the screen; anything
// else keeps one row a line, scrolled sideways.
void rc_wrap(const char* v) { settings_rec.wrap = is_on(v) ? 1 : 0; }

// "learn" on (in any case) learns the chosen candidates; anything else is off.
void rc_learn(const char* v) { settings_rec.learn = is_on(v) ? 1 : 0; }

// "extrachars" on (in any case) holds the characters with no JIS X 0208
// form in the text; anything else shows each as the substitute, view-only.
void rc_extrachars(const char* v) { settings_rec.extra_chars = is_on(v) ? 1 : 0; }

// "learner" on: the English look-up lists whole words and common entries
// first (the viewer reads the same setting for its own order and pages).
void rc_learner(const char* v) { settings_rec.learner = is_on(v) ? 1 : 0; }

// "input inline" (in any case) types kana in the text and converts phrases
// with Space; anything else keeps the prompt line's input.
void rc_input(const char* v) { settings_rec.input_inline = strcasecmp(v, "inline") == 0 ? 1 : 0; }

// "announce" on (in any case): the prompt line says at the start that the
// file is new or read-only.
void rc_announce(const char* v) { settings_rec.announce = is_on(v) ? 1 : 0; }

// "asciifont 16" draws one-byte characters from the 8 x 16 font beside the
// kanji font; anything else keeps the 8 x 8 font.
void rc_asciifont(const char* v) { settings_rec.ascii_font = std::strcmp(v, "16") == 0 ? 16 : 8; }

struct RcKey {
    const char* name;
    void (*apply)(const char* value);
};
constexpr RcKey kRcKeys[] = {
    {"codetype", rc_codetype},
    {"graphicstype", rc_graphicstype},
    {"dictionary", rc_dictionary},
    {"glosa", rc_glosa},
    {"mydict", rc_mydict},
    {"fonthalfsize", rc_fonthalfsize},
    {"drivepath", rc_drivepath},
    {"filetype", rc_filetype},
    {"newcode", rc_newcode},        // the code of a file that tells none
    {"learn", rc_learn},            // on: the chosen candidates come first next time
    {"wrap", rc_wrap},              // on: a line wider than the screen takes several rows
    {"learner", rc_learner},        // on: the learner's order of ALT-e and the viewer
    {"input", rc_input},            // inline: kana at the caret, phrase conversion
    {"announce", rc_announce},      // on: a new or read-only file is said at the start
    {"asciifont", rc_asciifont},    // 16: one-byte characters on the kanji's baseline
    {"extrachars", rc_extrachars},  // on: emoji, JIS X 0213 kanji, ... are held
    {"", nullptr},
};

// Reads one white-space separated word into w (kRcWordMax+1 bytes); a longer
// word is cut and the rest of it skipped.  0 at the end of the file.
int read_word(FILE* fp, char* w) {
    int c;
    do c = std::getc(fp);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return 0;
    int n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n < kRcWordMax) w[n++] = static_cast<char>(c);
        c = std::getc(fp);
    }
    w[n] = '\0';
    return 1;
}

std::string usage_text(const char* prog) {
    return std::string("Usage:  ") + prog + "  <-j, -m> <filename>\n" +
           "\t     -j  Input JIS codes (default is EUC)\n"
           "\t     -c CODE  Read and write in CODE: euc, jis, utf8 or sjis\n"
           "\t     -m  Write files as MSDOS (CR, LF. default is LF\n"
           "\t     -s  Use skkjis files instead of wnndict files \n"
           "\t     -t  Run in the terminal instead of a window\n";
}

// The usage after a wrong option or code, named first when there is one.
[[noreturn]] void usage(const char* prog, const std::string& wrong = {}) {
    if (!wrong.empty()) std::printf("kobri: %s\n", wrong.c_str());
    std::fputs(usage_text(prog).c_str(), stdout);
    std::fflush(stdout);
    kobri_exit(255);
}

// The start-up file, opened in step 5 and loaded in step 13, and why it
// was not read whole (shown on the prompt line once the screen is drawn;
// empty when it was).
struct StartFile {
    FILE* start_fp = nullptr;
    std::string start_message;
    std::string announcement;  // "announce on": a new or read-only file, shown when nothing else is
};
StartFile start_file;

// With "learn on", reads the learned choices; a damaged or unreadable file
// is no reason to stop: the message says what happened to it.
std::string start_learning() {
    if (!settings_rec.learn) return {};
    std::string path = host_path(kLearnedPath);
    std::string reason, message;
    std::string bytes;
    errno = 0;
    if (!read_regular(path, &bytes, &reason) && errno != ENOENT) {
        // Writing choices there would replace a file that could not be read.
        settings_rec.learn = 0;
        return "Can't read " + path + ": " + reason + "; nothing is learned this time";
    }
    learn_start(path, bytes, learn_files(), &message);
    return message;
}

// Closing the window asks as F9 does when the text is modified.
void on_window_close() { ask_and_leave(); }

// The Screen of each front end; the platform's graphics are open first.
Screen& terminal_screen() {
    static TerminalScreen s;
    return s;
}
struct FrontScreen {
    FrontEndKind kind;
    Screen& (*screen)();
};
constexpr FrontScreen kFrontScreens[] = {
    {FrontEndKind::Window, window_screen},
    {FrontEndKind::Headless, window_screen},
    {FrontEndKind::Terminal, terminal_screen},
};

Screen& front_screen() {
    for (const FrontScreen& f : kFrontScreens)
        if (f.kind == front_end().kind) return f.screen();
    return window_screen();
}

// A resized terminal, or one back from a suspend: everything again.
void draw_text_again() { redrawscreen(); }
void draw_all_again() {
    static_cast<TerminalScreen&>(terminal_screen()).draw_again(draw_text_again);
}

}  // namespace

void startup_reset() {
    settings_reset();
    bounded_copy(settings_rec.dict_path, kWnnDict);
    bounded_copy(settings_rec.dict_index_path, kWnnIndex);
    if (start_file.start_fp != nullptr) std::fclose(start_file.start_fp);
    start_file.start_fp = nullptr;
    start_file.start_message.clear();
    start_file.announcement.clear();
}

void read_config() {
    std::string reason;
    FILE* fp = open_start_file(kRcPath, &reason);
    if (fp == nullptr) {
        // A missing file is no error; one that cannot be read is said.
        struct stat st;
        std::string host = host_path(kRcPath);
        if (stat(host.c_str(), &st) == 0)
            std::printf("Can't read %s: %s\n", host.c_str(), reason.c_str());
        return;
    }
    char key[kRcWordMax + 1];
    char value[kRcWordMax + 1];
    while (read_word(fp, key) && read_word(fp, value)) {
        for (const RcKey* k = kRcKeys; k->apply != nullptr; ++k) {
            if (std::strcmp(k->name, key) == 0) {
                k->apply(value);
                break;
            }
        }
    }
    std::fclose(fp);
}

namespace {

// Whether a save may replace the file open as fd at host: it has a write
// permission bit (the saves refuse a file with none, for root too) and the
// user may write it.
bool writable_file(int fd, const std::string& host) {
    struct stat st;
    if (fstat(fd, &st) != 0) return true;
    return (st.st_mode & 0222) != 0 && access(host.c_str(), W_OK) == 0;
}

}  // namespace

void apply_options(int argc, char** argv) {
    if (answer_standard_options(argc, argv, "kobri", usage_text(argv[0]).c_str())) kobri_exit(0);
    int code_arg = 0;  // the index of the word after -c
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || i == code_arg) continue;
        switch (a[1]) {
            case 'j':
                settings_rec.file_code = JIS;
                settings_rec.file_code_given = 1;
                break;
            case 'c':
                if (i + 1 >= argc) usage(argv[0], "-c needs a code: euc, jis, utf8 or sjis");
                if (!filecode_parse(argv[i + 1], &settings_rec.file_code))
                    usage(argv[0], std::string("unknown code '") + argv[i + 1] +
                                       "' for -c: euc, jis, utf8 or sjis");
                settings_rec.file_code_given = 1;
                code_arg = ++i;
                break;
            case 'm':
                settings_rec.line_end = "\r\n";
                settings_rec.line_end_given = 1;
                break;
            case 's':
                use_skk();
                break;
            case 't':
                bgi_choose_terminal();
                break;
            default:
                usage(argv[0], std::string("unknown option '") + a + "'");
        }
    }
    if (argc < 2 || argc - 1 == code_arg) return;
    const char* name = argv[argc - 1];
    if (std::strlen(name) > static_cast<size_t>(kFileNameMax)) {
        // A cut name would name another file, so a longer one is refused.
        std::printf("File name longer than %d characters\n", kFileNameMax);
        kobri_exit(1);
    }
    bounded_copy(settings_rec.file_name, name);
    std::printf("Reading file %s\n", settings_rec.file_name);
    std::fflush(stdout);
    if (start_file.start_fp != nullptr) std::fclose(start_file.start_fp);
    std::string reason;
    start_file.start_fp = open_start_file(settings_rec.file_name, &reason);
    struct stat st;
    std::string host = host_path(settings_rec.file_name);
    if (start_file.start_fp == nullptr && (stat(host.c_str(), &st) == 0 || errno != ENOENT)) {
        // It exists but cannot be read: an empty text saved over it would
        // lose it.
        start_file.start_message = "Can't read " + host + ": " + reason;
        protect_name(settings_rec.file_name, reason);
    } else if (start_file.start_fp == nullptr) {
        note_text_file(settings_rec.file_name, nullptr);  // a new file
        if (settings_rec.announce) start_file.announcement = "New file " + host;
    } else if (settings_rec.announce && !writable_file(fileno(start_file.start_fp), host)) {
        start_file.announcement = host + " is read-only: saves go to another name with F10";
    }
}

namespace {

// True when no line of the text holds a byte over 0x7F: its file told no code.
bool text_is_ascii() {
    for (int32_t n = 0; n < store_lines(); ++n)
        for (unsigned char c : line_view(n))
            if (c > 0x7F) return false;
    return true;
}

}  // namespace

void kobri_start(int argc, char** argv) {
    convert_titles();  // 1
    startup_reset();   // 2: defaults and the Wnn paths
    romaji_reset();
    read_config();                     // 3
    settings_rec.file_name[0] = '\0';  // 4
    apply_options(argc, argv);         // 5
    setfontname();                     // 6
    open_dictionaries();               // 7-9: dictionaries, reverse table, token index
    set_metrics();
    Init_SJIS();  // 10: the fonts, then the window
    open_window("kobri", on_window_close);
    rescue_install();
    set_screen(&front_screen());
    tty_set_redraw_handler(draw_all_again);
    if (!load_glyph_cache()) {
        prompt_notice("No more memory");
        leaveeditor_status(1);
    }
    screen().put_text(0, 0, "Reading Dictionary");  // 11
    screen().clear();
    std::string learn_message = start_learning();
    add_line_follower(search_note_change);
    display_reset();  // the view follows the changes of the text
    set_wrap(settings_rec.wrap != 0);
    set_prompt_hooks({helpscreen, save_text});
    std::string inline_message = inline_start();
    if (learn_message.empty()) learn_message = inline_message;
    // "asciifont 16": a font that cannot be read leaves the 8 x 8 font, and says so.
    std::string font_message;
    if (settings_rec.ascii_font == 16 && !load_ascii_font(&font_message) && learn_message.empty())
        learn_message = font_message;
    create_store();                        // 12
    if (start_file.start_fp != nullptr) {  // 13
        note_text_file(settings_rec.file_name, start_file.start_fp);
        LoadResult r = load_text(start_file.start_fp, 1, !settings_rec.file_code_given);
        settings_rec.file_code = r.code;
        settings_rec.file_bom = r.bom;
        settings_rec.file_open_end = r.open_end;
        // A file whose lines end CR LF is written back so, unless -m or
        // "filetype" chose the line ends.
        if (r.crlf && !settings_rec.line_end_given) settings_rec.line_end = "\r\n";
        if (r.err != 0) {
            std::string host = host_path(settings_rec.file_name);
            start_file.start_message = "Can't read " + host + ": " + std::strerror(r.err);
            protect_name(settings_rec.file_name, std::strerror(r.err));
        } else if (r.substituted) {
            start_file.start_message = view_only_message();
        }
        std::fclose(start_file.start_fp);
        start_file.start_fp = nullptr;
    }
    // A file that tells no code (a new one, or one of ASCII alone) takes the
    // "newcode" code, unless -j, -c or "codetype" chose one.
    if (settings_rec.new_code_set && !settings_rec.file_code_given &&
        settings_rec.file_code == EUC && text_is_ascii())
        settings_rec.file_code = settings_rec.new_code;
    set_cur_and_top(first_line());  // 14
    set_cursor_row(0);
    set_cursor_col(0);
    set_caret_x(0);
    set_insert_mode(0);
    note_text_saved();  // what was read is the file's text
    redrawscreen();     // 15
    std::string rescued = rescue_notice(settings_rec.file_name);
    if (!start_file.start_message.empty())
        notice_show(start_file.start_message.c_str());
    else if (!rescued.empty())
        notice_show(rescued.c_str());
    else if (!learn_message.empty())
        notice_show(learn_message.c_str());
    else if (!start_file.announcement.empty())
        notice_show(start_file.announcement.c_str());
    notice_after_key();  // shown at once, until the first key
}

int kobri_main(int argc, char** argv) {
    kobri_start(argc, argv);
    for (;;) main_loop_step();  // 16
}

void kobri_reset() {
    linestore_reset();
    files_reset();
    fonts_reset();
    display_reset();
    window_layout_reset();
    prompt_reset();
    mainloop_reset();
    inline_reset();
    modes_reset();
    startup_reset();
    romaji_reset();
    edit_reset();
    search_reset();
    dictfile_reset();
    lookup_reset();
    english_reset();
    help_reset();
    mydict_reset();
    revtab_reset();
    undo_reset();
    learn_reset();
    notice_reset();
}
