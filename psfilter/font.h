// One declared font: the record every kind of font fills, the helpers that
// make and name it, and the form of the output the fonts write.
#pragma once
#include <cstdio>

struct Font;
using DefineFn = int (*)(Font* font, unsigned code);
using CloseFn = void (*)(Font* font);

// One declared font.  The first five fields are common to every kind of font;
// the rest belong to dot fonts.
struct Font {
    char* name;            // the name as written in the comment, owned
    FILE* fp;              // the dot font file; none for printer fonts
    const char* d;         // unused by both kinds of font; empty
    DefineFn _definefont;  // writes one glyph definition; none for printer fonts
    CloseFn _closefont;    // releases the record; none for printer fonts
    int size;              // dot fonts: dots per side
    char tail[32];         // dot fonts: the end of each glyph line, after the bitmap
};

constexpr int maxfontname = 100;                  // longest dot font name; the glyph name holds it
constexpr int namsize = 2 + 4 + maxfontname + 1;  // "/k", four hex digits, name, NUL
static_assert(namsize == 107);

// Chooses the cached form of the output (see header.h) for the next run;
// false is the default form.
void fonts_setcached(bool on);
bool fonts_cached();

// A new font record holding a copy of the name, every other field empty.
Font* newfont(const char* name);
int fontmatch(const char* name, const char* const* prefixes);

// Fills the glyph name buffer with "/k", the code in four upper-case hex
// digits and the font name, and returns it.
const char* kcode(unsigned code, const char* fontname);
