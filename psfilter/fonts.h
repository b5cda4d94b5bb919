// The font registry: the fonts declared by a document's "DocumentFonts:"
// comment and the codes whose glyphs the current page has defined.
#pragma once
#include <cstddef>

#include "font.h"

constexpr int maxfonts = 20;   // fonts a comment may declare; later names are ignored
constexpr int maxcodes = 750;  // codes remembered per page (the printer's $kdata size)

// Empties the registry without closing anything; tests call it first.
void fonts_init();

// Reacts to a "%%" comment line.  Returns 1, or 0 after writing the message of
// a failure that ends the program ("(atend)" or an unknown font).
int conform(const char* line);

void forgetfont();
void forgetdef();

// Defines the glyph of code in every declared font, once per page.
void regist(unsigned code);
// regist of each of the n two-byte codes at p, first byte high.
void registpairs(const unsigned char* p, size_t n);

Font* openfont(const char* name);
