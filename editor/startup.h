// Start-up of the editor: settings, configuration file, command line.
#pragma once
#include "settings.h"
#include "state.h"

constexpr int kRcWordMax = 19;  // characters of a kobri.rc key or value

// Restores every setting to its built-in default (test support).
void startup_reset();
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
