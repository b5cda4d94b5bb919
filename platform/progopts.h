// The options every program of the suite takes besides its own: --help
// (the usage on standard output, status 0) and --version (status 0), and
// the message that names a wrong option before the usage.
#pragma once
#include <cstdio>

// The suite's version, as the package's changelog sets it.
const char* suite_version();

// When an argument of argv is "--help" or "--version", answers it on
// standard output and returns true: the caller then ends with status 0 in
// its own way.  usage is the program's usage text, printed whole for --help.
[[nodiscard]] bool answer_standard_options(int argc, char** argv, const char* program,
                                           const char* usage);

// Writes "PROGRAM: unknown option 'OPTION'" and a line end to stream.
void report_unknown_option(std::FILE* stream, const char* program, const char* option);
