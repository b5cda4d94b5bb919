// Undo and redo in cursor mode, the step boundaries the main loop sets, and
// what follows a successful write (the history's written state, the
// confirmation on the prompt line).
#pragma once
#include <cstdint>

// A step boundary at the cursor: the next change of the text begins a new
// undo step.
void history_step();
// After a command that entered insert mode: its change and the first line
// typed after it are one step.
void history_join_typed_line();
// Shows the history's message, if it has one, on the prompt line.
void history_notice();
// Ctrl-R and u: the step's change undone or made again, the cursor where it was.
void undo_command();
void redo_command();
// After a write succeeded: the text as it is now is the file's, and the
// prompt line says "Wrote NAME: N lines, CODE" until the next redraw.
void note_written();
