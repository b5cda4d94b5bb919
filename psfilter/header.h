// The PostScript prologue the filter writes after the first input line.
#pragma once

constexpr int prologuelines = 172;  // lines of the prologue, without the empty end entry

extern const char* const outstr[];

// Writes the prologue to the output.
void outheader();
