// Messages on the prompt line.  A message stays until the next key, and that
// key then does what it always does; only prompt_notice (prompt.h) waits for
// a key of its own, where a message asks for one.
#pragma once

// Posts text; it is drawn after the present key's drawing (notice_after_key),
// or, when a prompt-line input starts first, in place of its label until the
// first key.  A second message of the same key follows the first.
void notice_show(const char* text);
// The message of a failed edit or save: the same as notice_show.
void show_message(const char* text);
// After a key's drawing: draws the posted message; a message shown for an
// earlier key that a key has since dismissed is cleared.  after_command
// calls it.
void notice_after_key();
// A key was read in cursor mode: the message on the screen is dismissed.
void notice_key_read();
// For a prompt-line input starting: draws the posted message and returns
// true when a message that no key has dismissed is on the screen; the input
// then shows its label only after the first key (notice_taken).
bool notice_hold();
// The first key after notice_hold: the message is gone.
void notice_taken();
// Forgets the notice (test support).
void notice_reset();
// After convert_romaji failed on line: names the first letter with no
// conversion; the message stays until the next key, which then acts, so F4
// there brings the line back for correction.
void notice_unconverted(const char* line);
