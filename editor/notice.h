// Prompt-line notices that do not wait for a key, and the notice of a typed
// line that has no conversion.
#pragma once

// Shows text on the prompt line; it stays until the next redraw or input
// after the present key (a redraw the key itself asked for keeps it).
void notice_show(const char* text);
// Draws again the notice of the present key after its redraws, and forgets
// it; after_command calls it.
void notice_after_key();
// Forgets the notice (test support).
void notice_reset();
// After convert_romaji failed on line: names the first letter with no
// conversion, waits for a key and gives that key back to the next input, so
// F4 there brings the line back for correction.
void notice_unconverted(const char* line);
