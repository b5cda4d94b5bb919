// The editor's settings and the program's way out.
#include "settings.h"
#include "bounded.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Holds the one settings record, which other modules read through a const reference and change
// through small setters, and ends the program after flushing its output.
Settings settings_rec;
void (*exit_hook)(int) = nullptr;
}  // namespace
const Settings& settings = settings_rec;

void settings_reset() { settings_rec = Settings{}; }
Settings& settings_to_set() { return settings_rec; }

void set_file_code(FileCode code) { settings_rec.file_code = code; }
void set_line_end(const char* end) { settings_rec.line_end = end; }
void set_file_name(const char* name) { bounded_copy(settings_rec.file_name, name); }
void set_have_token_index(int have) { settings_rec.have_token_index = have; }
void set_use_mydict(int use) { settings_rec.use_mydict = use; }
void set_learner(int on) { settings_rec.learner = on; }

void set_exit_hook(void (*hook)(int)) { exit_hook = hook; }

// Both streams are flushed before the hook runs, because a hook that throws never reaches
// std::exit. With no hook set, std::exit ends the program.
void kobri_exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (exit_hook != nullptr) exit_hook(status);
    std::exit(status);
}
