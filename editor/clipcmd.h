// The desktop clipboard in cursor mode: ALT-y copies, ALT-p pastes; and
// ALT-u, which types a character by its code point.
#pragma once

// Copies the marked word (when ALT-m marked one) or the current line to the
// clipboard as UTF-8.
void copy_command();
// Pastes the clipboard's text after the character under the cursor; its
// line ends become new lines, of any length.  A character with no JIS X 0208
// form refuses the whole paste with a message.
void paste_command();

constexpr int kScanAltU = 22;  // Alt+U, the key of code_command
// Asks for a code point ("U+" and up to six hex digits) and puts its
// character at the cursor, one undo step; a character with no JIS X 0208
// form needs "extrachars on", and is refused with a message otherwise.
void code_command();
