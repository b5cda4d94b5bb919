// --help, --version and a wrong option, as each program answers them.
#include <string>

#include <gtest/gtest.h>

#include "testfiles.h"

namespace {

// Each case pairs a program and its arguments with the exit status and a piece of the text it must
// give. The one test runs the cases in turn through a shell, all in the same temporary directory,
// and lists that directory only after the last, so a file left by any case fails it.
struct OptionCase {
    const char* program;
    // Pasted unquoted into the command line, so the shell splits it: "-c latin1 letter.txt"
    // arrives as three arguments.
    const char* args;
    int status;
    // Matched anywhere in the output; a "\n" inside it also requires the two lines to be adjacent.
    const char* out_has;  // words that standard output holds (standard error with on_err)
    bool on_err = false;
};

// PROJECT_VERSION must be a string literal, since it is joined to its neighbours at compile time.
constexpr OptionCase kCases[] = {
    {LEMDEX, "--help", 0, "usage: lemdex DICTIONARY"},
    {LEMDEX, "--version", 0, "lemdex " PROJECT_VERSION "\n"},
    {LEMDEX, "-x", 255, "lemdex: unknown option '-x'\nusage: lemdex"},
    {PARDEX, "--help", 0, "usage: pardex DICTIONARY"},
    {PARDEX, "--version", 0, "pardex " PROJECT_VERSION "\n"},
    {PARDEX, "--bogus", 255, "pardex: unknown option '--bogus'\nusage: pardex"},
    {TABGEN, "--help", 0, "usage: tabgen DICTIONARY"},
    {TABGEN, "--version", 0, "tabgen " PROJECT_VERSION "\n"},
    {TABGEN, "-q", 255, "tabgen: unknown option '-q'\nusage: tabgen"},
    {KOBRI, "--help", 0, "-c CODE  Read and write in CODE"},
    {KOBRI, "--version", 0, "kobri " PROJECT_VERSION "\n"},
    {KOBRI, "-x letter.txt", 255, "kobri: unknown option '-x'\nUsage:  "},
    {KOBRI, "-c latin1 letter.txt", 255, "kobri: unknown code 'latin1' for -c"},
    {PELDO, "--help", 0, "Usage: peldo [-t]"},
    {PELDO, "--version", 0, "peldo " PROJECT_VERSION "\n"},
    {PELDO, "-x", 1, "peldo: unknown option '-x'\nUsage: peldo", true},
    {DORAKU, "--help", 0, "doraku [-c] [-u]"},
    {DORAKU, "--version", 0, "doraku " PROJECT_VERSION "\n"},
    {DORAKU, "-c --version", 0, "doraku " PROJECT_VERSION "\n"},
    {DORAKU, "-x", 1, "doraku: unknown option '-x'\ndoraku [-c]", true},
    {DORAKU, "-cq in.ps", 1, "doraku: unknown option '-q'\ndoraku [-c]", true},
    {DORAKU, "--bogus", 1, "doraku: unknown option '--bogus'\ndoraku [-c]", true},
};

TEST(ProgramOptions, HelpVersionAndWrongOption) {
    TempDir tmp{"kanji-options"};
    for (const OptionCase& c : kCases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        // The order matters with on_err: standard error first takes over the captured output, then
        // standard output is dropped; reversed, both would be lost.
        RunResult r = run_shell(tmp.path, std::string("'") + c.program + "' " + c.args +
                                              (c.on_err ? " 2>&1 >/dev/null" : "") + " </dev/null");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
    }
    // --help and --version write nothing into the directory they run in.
    EXPECT_EQ(run_shell(tmp.path, "ls -A").out, "");
}

}  // namespace
