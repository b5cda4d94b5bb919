// The editor's settings (state.h) and the program's one way out, below every
// other editor module: the settings are read through the const view
// `settings`, changed by the few modules that do through these functions,
// and filled at start-up by the start-up module alone (settings_to_set).
#pragma once
#include "state.h"

// Restores every setting to its built-in default (test support, start-up).
void settings_reset();
// The record itself, for the start-up module that reads kobri.rc and the
// command line into it.
Settings& settings_to_set();

// The settings other modules change: the code of the text (a key toggles it),
// the line end, the file name (taken from the first file read or written),
// whether the token index loaded, and the user dictionary's use.
void set_file_code(FileCode code);
void set_line_end(const char* end);
void set_file_name(const char* name);
void set_have_token_index(int have);
void set_use_mydict(int use);
// The learner's order of the English look-up ("learner").
void set_learner(int on);

// Ends the program with a status (through the exit hook when one is set).
[[noreturn]] void kobri_exit(int status);
// Test support: called instead of exit; it must not return (it may throw).
void set_exit_hook(void (*hook)(int status));
