// The main loop step, cursor mode and its command table.
#pragma once
#include "modes.h"
#include "prompt.h"
#include "state.h"

// A row of the command table.  A handler takes no argument, or the key code
// when pass_key is set (then handler_key is used).  home puts the cursor at
// the start of the top row after it, redraw draws the whole screen again;
// keeps_step: the key begins no step of the undo history; vertical: the key
// keeps the wanted column of Up and Down.
struct Command {
    const char* name;
    int key;
    void (*handler)();
    void (*handler_key)(int key);
    int home;
    int redraw;
    int pass_key;
    int keeps_step;
    int vertical;
};
// The cursor-mode keys, one row each, ended by a row whose key is 0.
extern const Command* const command_table;

// Forgets the main loop's requests (test support).
void mainloop_reset();
// One pass of the main loop.
void main_loop_step();
// Reads and runs cursor-mode commands until modes.insert_mode is set.
void cursor_mode();
void go_last_page();
// Runs one cursor-mode key: its row of the command table.
void run_command_key(int key);
// What follows every cursor-mode key: the home and redraw requests, the row,
// the carets.
void after_command();

// After a search: found moves the view (fix_column, mark dropped, modes.cmd_row 0,
// redraw); not found shows "Word not found".
void search_done(int found);

// Handlers of the table rows this module owns.
void start_insert(int key);
void toggle_file_code();
// ALT-c: the next of EUC, JIS, UTF8, SJIS.
void step_file_code();
void help_command();
void ask_and_leave();
void write_and_leave();
void write_file_command();
void write_file_ask_command();
void memory_usage();
void mark_word();
