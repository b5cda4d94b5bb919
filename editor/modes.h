// The editor's modes: insert or cursor mode, the mark, the cursor-mode row.
// This module keeps the record (state.h); the commands change it through
// these functions.
#pragma once
#include "state.h"

// Back to cursor mode, no mark, row 0 (test support).
void modes_reset();
void set_insert_mode(int on);
// col is the start of the marked word + 1; 0 drops the mark.
void set_mark_col(int col);
void set_cmd_row(int row);
