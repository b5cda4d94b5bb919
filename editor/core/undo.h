// The history of changes of the text, for undo and redo.  It keeps the
// change records the edit operations report, grouped in steps: a step is
// everything changed between two step boundaries, which the caller sets (one
// command, one typed line).  Undo puts a step's changes back in reverse
// through the edit operations; redo makes them again.  The history knows no
// screen: the caller moves the cursor to the place it is given and shows the
// message of a history dropped for lack of memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "textstore.h"

// Forgets every step.  Nothing is recorded until the first undo_step, so
// the text read at start-up is where the history begins.
void undo_reset();
// Keeps one change in the current step; the observer of the text calls it.
void undo_record(const Change& change);
// A step boundary: the next change begins a new step.  line and col are
// where the cursor stood.
void undo_step(int32_t line, int32_t col);
// The next undo_step is ignored, so a command and the line typed after it
// (o, i in an empty text) are one step.
void undo_keep_step();
// Undoes the last step done, or redoes the next one undone; false when
// there is none or the text could not take it back (then the history is
// dropped and a message is waiting).  *line and *col receive where the
// change was.
bool undo_last(int32_t* line, int32_t* col);
bool redo_next(int32_t* line, int32_t* col);
// The text as it is now is the one written to its file (or read from it).
void undo_note_saved();
// True when the text is the one last noted saved: the history stands where
// it stood then and every change since was undone.  A change the history
// could not keep (none recorded before the first step, or memory ran out)
// makes it false until the next save.
bool undo_at_saved();
size_t undo_count();
size_t redo_count();
// The message of the last trouble of the history, emptied by the call.
std::string undo_take_message();
// Test support: the next n allocations of the history succeed and every
// later one fails (n < 0: never fail).
void undo_fail_after(long n);
