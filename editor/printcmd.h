// The print command: the text laid out in pages by "doraku -t" (the
// filter's plain-text layout) and sent to lp, or written to a file named at
// the prompt.
#pragma once

constexpr int kScanAltL = 38;  // Alt+L, the key of the print command

// Asks where the pages go ("Print to (Enter: lp): "), lays the text out and
// sends or writes them; the outcome is a notice on the prompt line.
void print_command();
