// Start-up of the editor: settings, configuration file, command line.
#pragma once
#include "learn.h"
#include "state.h"

constexpr int kRcWordMax = 19;  // characters of a kobri.rc key or value

// Restores every setting to its built-in default (test support).
void startup_reset();
// The settings other modules change: the code of the text (a key toggles it),
// the line end, the file name (taken from the first file read), whether the
// token index loaded, and the user dictionary's use.
void set_file_code(FileCode code);
void set_line_end(const char* end);
void set_file_name(const char* name);
void set_have_token_index(int have);
void set_use_mydict(int use);
void set_learner(int on);
// Resets the state of every editor module, as at program start (test support).
void kobri_reset();
// Reads "\kanji\kobri.rc" when it exists.
void read_config();
// Applies the options and takes the file name, opening it for the start-up load;
// answers --help and --version, and names an unknown option before the
// usage text, ending with status 255.
void apply_options(int argc, char** argv);
// Start-up steps 1 to 15: everything before the main loop.
void kobri_start(int argc, char** argv);
// The whole program: start-up, then the main loop for ever.
int kobri_main(int argc, char** argv);

// Ends the program with a status (through the exit hook when one is set).
[[noreturn]] void kobri_exit(int status);
// Test support: called instead of exit; it must not return (it may throw).
void set_exit_hook(void (*hook)(int status));

// The operations of a file of learned choices ("learned", "phrases"): the
// suite's atomic writer, merging under its lock and never replacing a
// set-aside file.
LearnFiles learn_files();
