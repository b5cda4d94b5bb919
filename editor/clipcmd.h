// The desktop clipboard in cursor mode: ALT-y copies, ALT-p pastes.
#pragma once

// Copies the marked word (when ALT-m marked one) or the current line to the
// clipboard as UTF-8.
void copy_command();
// Pastes the clipboard's text after the character under the cursor; its
// line ends become new lines, of any length.  A character with no JIS X 0208
// form refuses the whole paste with a message.
void paste_command();
