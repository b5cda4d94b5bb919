// Outline glyphs (doraku -o): the kanji and kana of the dot fonts drawn from
// a TrueType or OpenType font through FreeType, each glyph written once as
// a PostScript path in a cell one unit wide, the em box from the baseline
// up, as the dot fonts stand.
#pragma once
#include <string>

// The font files of the names -o takes; any other name is a path.
constexpr const char* outlinegothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* outlinemincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// Opens the outline font named (gothic, mincho or a path; empty: gothic).
// False with a message on standard error when it cannot be read.
bool outline_open(const std::string& name);
// Whether an outline font is open: dot fonts then draw from it.
bool outline_active();
void outline_close();

// The procedure that draws the character of an EUC-JP code in units of
// 1/1000 of the cell, as "{...}" with the prologue's short path operators
// (M L C H, then filled); "{}" for a character the font lacks.
std::string outline_glyph(unsigned euc);
