// The font registry: the fonts declared by a document's "DocumentFonts:"
// comment and the codes whose glyphs the current page has defined.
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

constexpr int maxfonts = 20;      // fonts a comment may declare; later names are ignored
constexpr int maxcodes = 750;     // codes remembered per page (the printer's $kdata size)
constexpr int maxfontname = 100;  // longest dot font name; the glyph name holds it
constexpr int namsize = 2 + 4 + maxfontname + 1;  // "/k", four hex digits, name, NUL
static_assert(namsize == 107);

// Empties the registry without closing anything; tests call it first.
void fonts_init();

// Chooses the cached form of the output (see header.h) for the next run;
// false is the default form.
void fonts_setcached(bool on);
bool fonts_cached();

// Reacts to a "%%" comment line.  Returns 1, or 0 after writing the message of
// a failure that ends the program ("(atend)" or an unknown font).
int conform(const char* line);

void forgetfont();
void forgetdef();

// Defines the glyph of code in every declared font, once per page.
void regist(unsigned code);
// regist of each of the n two-byte codes at p, first byte high.
void registpairs(const unsigned char* p, size_t n);

// While glyph definitions are held (a long string has already been partly
// written), regist remembers new codes and holddefs(false) writes their
// definitions.
void holddefs(bool on);

Font* openfont(const char* name);

// A new font record holding a copy of the name, every other field empty.
Font* newfont(const char* name);
int fontmatch(const char* name, const char* const* prefixes);

// Fills the glyph name buffer with "/k", the code in four upper-case hex
// digits and the font name, and returns it.
const char* kcode(unsigned code, const char* fontname);
