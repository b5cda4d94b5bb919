// The font builder kfontbuild on an arbitrary BDF font: its program text
// with main renamed, run in-process with exit() trapped.  The input length
// chooses the run: kanji font files, a 12-dot dot font, or kanji font files
// with the JIS mapping forced.
#include <unistd.h>

#define main kfontbuild_main
#include "../data/kfontbuild.cpp"
#undef main

#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_stdout();
    if (chdir(fuzz::scratch_dir().c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put_file("font.bdf", std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> args;
    switch (size % 3) {
        case 0:
            args = {"kfontbuild", "--kfont", "font.bdf", "."};
            break;
        case 1:
            args = {"kfontbuild", "--dot", "12", "font.bdf", "dot12"};
            break;
        default:
            args = {"kfontbuild", "--map", "jis", "--kfont", "font.bdf", "."};
            break;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fuzz::silence_stderr();
    int status = FUZZ_TRAP_EXIT(FUZZ_CHECK(kfontbuild_main(int(args.size()), argv.data()) == 0));
    fuzz::restore_stderr();
    // A run that failed leaves its font open.
    close_source();
    FUZZ_CHECK(status == -1 || status == 1);
    if (status == -1) {
        bool ok = false;
        if (size % 3 == 1) {
            FUZZ_CHECK(fuzz::get_file("dot12", &ok).size() == size_t(94 * 94 * 12 * 2) && ok);
        } else {
            FUZZ_CHECK(fuzz::get_file("k16jis1.fnt", &ok).size() == size_t(kFont1Bytes) && ok);
            FUZZ_CHECK(fuzz::get_file("k16jis2.fnt", &ok).size() == size_t(kFont2Bytes) && ok);
        }
    }
    unlink("dot12");
    unlink("k16jis1.fnt");
    unlink("k16jis2.fnt");
    return 0;
}
