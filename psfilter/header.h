// The PostScript prologue the filter writes after the first input line.
#pragma once
#include <string>

constexpr int prologuelines = 240;  // lines of the prologue, without the empty end entry

extern const char* const outstr[];

// The cached form of the prologue (the filter's -c), whole.
const std::string& cachedheader();

// Writes the prologue of the form fonts_cached() chooses to the output.
void outheader();
