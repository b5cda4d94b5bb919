// Printer fonts: the fonts every printer has, which define no glyphs.
#pragma once
#include "font.h"

// A record for a printer font name (Times, Helvetica, Courier, Symbol and
// their variants), or none for any other name.
Font* openlwfont(const char* name);
