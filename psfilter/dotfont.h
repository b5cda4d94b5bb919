// Dot fonts: bitmap kanji fonts read from files of the kanji directory.
//
// A dot font file holds the 94 x 94 cells of the JIS X 0208 table from 0x2121
// on, unassigned cells included, with no header.  A cell is size rows, top row
// first, each (size + 7) / 8 bytes, most significant bit leftmost, set bit ink.
#pragma once
#include <cstdio>

#include "font.h"

constexpr int maxdotsize = 256;  // largest size accepted in a dot font name
constexpr int jiscells = 94;     // cells per row and rows of the JIS table
constexpr int pathsize = 256;    // a drive path of a font file

// The size named by the first decimal number in a font name, or 0 when the
// name has no digit or the number is outside 1..maxdotsize.
int dotsize(const char* name);

// A record for a dot font name (prefix "dot" or "jis") whose file opens, or
// none.  Writes the font's newdotfont call once the name is acceptable.
Font* opendotfont(const char* name);

// Tries each directory of pathlist (separated by ":") and then "\kanji".
FILE* openfontfile(const char* pathlist, const char* name, const char* ext);

int definedotfont(Font* font, unsigned code);

// Writes to standard error why a font name the document declares has no
// font: the host path tried and how to prepare the fonts, or which names are
// fonts at all.
void explainmissing(const char* name);
void closedotfont(Font* font);
