/*
 * Prints the answers to the shared options and the complaint about a wrong one; ending the program
 * stays with the caller.
 */
#include "progopts.h"

#include <cstring>

const char* suite_version() { return KANJI_VERSION; }

bool answer_standard_options(int argc, char** argv, const char* program, const char* usage) {
    // The first match wins: "--version --help" prints only the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            // Flushed here, since an exit that skips stdio cleanup would lose buffered text.
            std::fflush(stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, suite_version());
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

void report_unknown_option(std::FILE* stream, const char* program, const char* option) {
    std::fprintf(stream, "%s: unknown option '%s'\n", program, option);
}
