// The "kobri.rc" reader, the command line and the font path from "KANJI".
// Input: the rc file, then the arguments one per line, then the value of
// KANJI, separated by the part line.  Every setting must stay within its
// buffer and its range.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "fonts.h"
#include "fuzz_common.h"
#include "romaji.h"
#include "startup.h"
#include "state.h"
#include "window_screen.h"

namespace {

struct Left {
    int status;
};
void throw_on_exit(int status) { throw Left{status}; }

bool terminated_within(const char* s, size_t size) { return std::memchr(s, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    const std::string& dir = fuzz::scratch_dir();
    std::string kanji = dir + "/kanji";
    mkdir(kanji.c_str(), 0755);
    setenv("DOSROOT", dir.c_str(), 1);
    setenv("BGI_DISPLAY", "headless", 1);
    if (chdir(dir.c_str()) != 0) std::abort();
    set_exit_hook(throw_on_exit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Parts p = fuzz::split_parts(data, size, 3);
    const std::string rc_path = fuzz::scratch_dir() + "/kanji/kobri.rc";
    fuzz::put_file(rc_path, p.part[0]);

    // Arguments: one per line.  No argument may name a path outside the
    // scratch directory, so a "/" becomes "_" and NUL bytes end an argument.
    std::vector<std::string> args = {"kobri"};
    if (p.present[1]) {
        std::string a;
        for (char c : p.part[1]) {
            if (c == '\n') {
                args.push_back(a);
                a.clear();
            } else {
                a.push_back(c == '/' ? '_' : c);
            }
        }
        args.push_back(a);
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        a = a.c_str();
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (p.present[2])
        setenv("KANJI", p.part[2].c_str(), 1);
    else
        unsetenv("KANJI");

    startup_reset();
    display_reset();
    romaji_reset();
    read_config();
    set_file_name("");
    int status = -1;
    try {
        apply_options(static_cast<int>(args.size()), argv.data());
    } catch (const Left& l) {
        status = l.status;
    }
    // A file name longer than its buffer is refused with status 1.
    const bool long_name =
        args.size() > 1 && args.back().size() > static_cast<size_t>(kFileNameMax);
    // --help and --version are answered with status 0.
    bool asked = false;
    for (const std::string& a : args) asked = asked || a == "--help" || a == "--version";
    FUZZ_CHECK(status == -1 || status == 255 || (status == 1 && long_name) ||
               (status == 0 && asked));
    setfontname();
    set_metrics();

    FUZZ_CHECK(settings.dict_kind == 1 || settings.dict_kind == 2);
    FUZZ_CHECK(settings.file_code == EUC || settings.file_code == JIS ||
               settings.file_code == UTF8 || settings.file_code == SJIS);
    FUZZ_CHECK(std::strcmp(settings.line_end, "\n") == 0 ||
               std::strcmp(settings.line_end, "\r\n") == 0);
    FUZZ_CHECK(settings.use_glosa == 0 || settings.use_glosa == 1);
    FUZZ_CHECK(settings.use_mydict == 0 || settings.use_mydict == 1);
    FUZZ_CHECK(terminated_within(settings.dict_path, sizeof settings.dict_path));
    FUZZ_CHECK(terminated_within(settings.dict_index_path, sizeof settings.dict_index_path));
    FUZZ_CHECK(terminated_within(settings.file_name, sizeof settings.file_name));
    FUZZ_CHECK(terminated_within(font_paths.font_path, sizeof font_paths.font_path));
    FUZZ_CHECK(settings.fonthalfsize >= 0);
    FUZZ_CHECK(layout.half_width > 0 && layout.max_cols > 0 &&
               layout.full_width == 2 * layout.half_width);
    FUZZ_CHECK(layout.last_row >= 0 && layout.status_y > layout.last_row &&
               layout.prompt_y > layout.status_y && layout.result_y == layout.prompt_y);
    // The word after -c is its code, not a file name.
    size_t code_word = 0;
    for (size_t i = 1; i < args.size(); ++i)
        if (i != code_word && args[i].size() > 1 && args[i][0] == '-' && args[i][1] == 'c')
            code_word = i + 1;
    if (status == -1 && args.size() > 1 && code_word != args.size() - 1) {
        // The last argument is the file name.
        FUZZ_CHECK(!long_name && args.back() == settings.file_name);
    }
    startup_reset();
    return 0;
}
