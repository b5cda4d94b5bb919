// The desktop clipboard in cursor mode: ALT-y copies, ALT-p pastes; ALT-u
// types a character by its code point.
#pragma once

// Copies the marked word (when ALT-m marked one) or the current line to the
// clipboard as UTF-8.
void copy_command();
// Pastes the clipboard's text after the character under the cursor; its
// line ends become new lines.  A character with no JIS X 0208 form, or a
// line that would grow past kLineMax, refuses the whole paste with a message.
void paste_command();
// Asks "U+" on the prompt line and puts the characters of the hex code
// points answered (apart by blanks) after the character under the cursor,
// as a paste does.
void code_input_command();
