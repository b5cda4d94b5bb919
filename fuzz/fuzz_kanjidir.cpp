// The editor on an arbitrary kanji directory: help menu and topic file,
// personal dictionary, glosa file, reverse kanji table, main dictionary and
// its index, token dictionary and its index, all given by the input, with
// the editor driven by a key script that is the last part of the input.
// The editor runs in-process from its start-up; it must end only through
// its own leave (or the end of its key script), never by a crash.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dictfile.h"
#include "display.h"
#include "edit.h"
#include "english.h"
#include "files.h"
#include "fonts.h"
#include "fuzz_common.h"
#include "graphics.h"
#include "help.h"
#include "kanjicode.h"
#include "linestore.h"
#include "lookup.h"
#include "mainloop.h"
#include "mydict.h"
#include "prompt.h"
#include "revtab.h"
#include "romaji.h"
#include "search.h"
#include "startup.h"
#include "window_screen.h"

namespace {

struct Left {
    int status;
};
void throw_on_exit(int status) { throw Left{status}; }

// The parts of the input, in order, and the files they become.
const char* const kFiles[] = {"help.hlp", "topic.txt",   "mydict",     "glosa",     "revtab",
                              "wnndict",  "wnndict.ind", "wsktok.dat", "wsktok.ind"};
constexpr size_t kFileParts = sizeof kFiles / sizeof kFiles[0];
constexpr size_t kRevtabPart = 4;

// The text the editor is started on: kanji, kana and ASCII words.
const char* const kDoc =
    "\xb4\xc1\xbb\xfa\xa4\xc8\xa4\xab\xa4\xca kanji to kana\n"
    "\xb0\xa1 \xa4\xa2\xa4\xa4 ascii\n\n\xc6\xfc\xcb\xdc\xb8\xec\n";

std::string kanji;

// The key script of the input, made safe: no answer may name a file outside
// the scratch directory, so "/" and "." are never typed, and of the tokens
// only key names are kept (no <Byte:HH>, no <Shot:FILE>).
bool key_name(const std::string& t) {
    static const char* const names[] = {"Enter", "Esc",  "BS",   "Tab",  "LF",    "lt",
                                        "Home",  "Up",   "PgUp", "Left", "Right", "End",
                                        "Down",  "PgDn", "Ins",  "Del"};
    for (const char* n : names)
        if (t == n) return true;
    if (t.size() >= 2 && t.size() <= 3 && t[0] == 'F') {
        int f = std::atoi(t.c_str() + 1);
        return f >= 1 && f <= 12 && std::to_string(f) == t.substr(1);
    }
    if ((t.size() == 5 && t.compare(0, 4, "Alt-") == 0) ||
        (t.size() == 6 && t.compare(0, 5, "Ctrl-") == 0))
        return t.back() >= 'a' && t.back() <= 'z';
    return false;
}

std::string safe_script(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '<') {
            size_t end = in.find('>', i);
            if (end == std::string::npos) break;
            std::string t = in.substr(i + 1, end - i - 1);
            if (key_name(t)) out += "<" + t + ">";
            i = end;
        } else if (c == '/') {
            out += '?';
        } else if (c == '.') {
            out += ',';
        } else {
            out += c;
        }
    }
    return out;
}

void reset_all() {
    bgi_reset();
    kobri_reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    const std::string& dir = fuzz::scratch_dir();
    kanji = dir + "/kanji";
    mkdir(kanji.c_str(), 0755);
    std::string font1, font2;
    for (long i = 0; i < kFont1Bytes; ++i) font1.push_back(static_cast<char>(i * 13));
    for (long i = 0; i < kFont2Bytes; ++i) font2.push_back(static_cast<char>(i * 7));
    fuzz::put_file(kanji + "/k16jis1.fnt", font1);
    fuzz::put_file(kanji + "/k16jis2.fnt", font2);
    setenv("DOSROOT", dir.c_str(), 1);
    setenv("BGI_DISPLAY", "headless", 1);
    unsetenv("KANJI");
    unsetenv("BGI_KEYS");
    unsetenv("BGI_SHOT");
    unsetenv("BGI_ADAPTER");
    if (chdir(dir.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Parts p = fuzz::split_parts(data, size, kFileParts + 1);
    // The reverse table is the record pattern of its part repeated to the
    // table's full size (all zero when the part is empty), so that the
    // records of every kanji come from the input.
    std::string& rev = p.part[kRevtabPart];
    if (p.present[kRevtabPart]) {
        std::string full;
        full.reserve(kRevTableBytes);
        while (!rev.empty() && full.size() + rev.size() <= size_t(kRevTableBytes)) full += rev;
        full.resize(size_t(kRevTableBytes), '\0');
        rev = full;
    }
    for (size_t i = 0; i < kFileParts; ++i) {
        std::string path = kanji + "/" + kFiles[i];
        if (p.present[i])
            fuzz::put_file(path, p.part[i]);
        else
            unlink(path.c_str());
    }
    // The editor reads the text, does what the keys say, and leaves; any
    // key script ends with an unconditional leave.
    std::string script = safe_script(p.part[kFileParts]) + "<Esc><Esc><Esc><F9>y<Esc><Esc><F9>y";

    fuzz::put_file("doc.txt", kDoc);
    reset_all();
    set_exit_hook(throw_on_exit);
    bgi_set_key_script(script);
    char prog[] = "kobri";
    char doc[] = "doc.txt";
    char* argv[] = {prog, doc, nullptr};
    int status = -1;
    int trapped = FUZZ_TRAP_EXIT(
        try {
            kobri_start(2, argv);
            for (;;) main_loop_step();
        } catch (const Left& l) { status = l.status; });
    // The editor leaves with 0, or 1 when a dictionary file is missing; the
    // key script ends it with 120 when it runs out, 2 on a bad token.
    FUZZ_CHECK(trapped == -1 || trapped == 120 || trapped == 2);
    if (trapped == -1) FUZZ_CHECK(status == 0 || status == 1);
    closegraph();
    reset_all();
    set_exit_hook(nullptr);
    return 0;
}
