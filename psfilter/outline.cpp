/*
 * Turns the glyph of a two-byte EUC code into a PostScript procedure that draws its outline.
 * outline_open loads a face and derives the scale and lift kept in the shared font record;
 * outline_glyph looks the character up there and has FreeType walk its outline through four
 * callbacks, which append path operators to a PathText. A font must be open before outline_glyph
 * is called, as it uses the face unchecked.
 */
#include "outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>

#include "atomicfile.h"
#include "filecode.h"

namespace {

// The open font: the only writer is outline_open and outline_close.
struct OutlineFont {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    double scale = 1;  // font units to thousandths of the cell
    long lift = 0;     // font units the glyphs are raised: the em box from the baseline up
};
OutlineFont font;

// Decomposition of an outline into the path operators, in thousandths.
struct PathText {
    std::string text;
    // The current point in raw font units, before scale and lift, since conicto computes with it
    // and point applies both afterwards.
    double lastx = 0, lasty = 0;
    bool open = false;
    void point(const FT_Vector* v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld %ld ", std::lround(v->x * font.scale),
                      std::lround((v->y + font.lift) * font.scale));
        text += buf;
    }
};

// FreeType reports no end of a contour, so the next contour's start closes the one before;
// outline_glyph closes the last.
int moveto(const FT_Vector* to, void* user) {
    PathText* p = static_cast<PathText*>(user);
    if (p->open) p->text += "H ";
    p->point(to);
    p->text += "M ";
    p->lastx = static_cast<double>(to->x);
    p->lasty = static_cast<double>(to->y);
    p->open = true;
    return 0;
}

int lineto(const FT_Vector* to, void* user) {
    PathText* p = static_cast<PathText*>(user);
    p->point(to);
    p->text += "L ";
    p->lastx = static_cast<double>(to->x);
    p->lasty = static_cast<double>(to->y);
    return 0;
}

// A quadratic segment is the cubic with control points two thirds of the
// way to the quadratic's.
int conicto(const FT_Vector* c, const FT_Vector* to, void* user) {
    PathText* p = static_cast<PathText*>(user);
    // From (0,0) with control (300,600) to (600,0), the cubic's control points become (200,400)
    // and (400,400).
    FT_Vector c1{static_cast<FT_Pos>(std::lround(p->lastx + 2.0 * (c->x - p->lastx) / 3)),
                 static_cast<FT_Pos>(std::lround(p->lasty + 2.0 * (c->y - p->lasty) / 3))};
    FT_Vector c2{static_cast<FT_Pos>(std::lround(to->x + 2.0 * (c->x - to->x) / 3)),
                 static_cast<FT_Pos>(std::lround(to->y + 2.0 * (c->y - to->y) / 3))};
    p->point(&c1);
    p->point(&c2);
    p->point(to);
    p->text += "C ";
    p->lastx = static_cast<double>(to->x);
    p->lasty = static_cast<double>(to->y);
    return 0;
}

int cubicto(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    PathText* p = static_cast<PathText*>(user);
    p->point(c1);
    p->point(c2);
    p->point(to);
    p->text += "C ";
    p->lastx = static_cast<double>(to->x);
    p->lasty = static_cast<double>(to->y);
    return 0;
}

}  // namespace

// Any earlier font is closed first, so a failed open leaves none active.
bool outline_open(const std::string& name) {
    outline_close();
    const std::string path = name.empty() || name == "gothic" ? outlinegothic
                             : name == "mincho"               ? outlinemincho
                                                              : name;
    // Checked without waiting on it: a named pipe is no font.
    std::string reason;
    FILE* probe = open_regular(path, "rb", &reason);
    if (!probe) {
        std::fprintf(stderr,
                     "doraku: Can't open the outline font %s: %s (fonts-ipafont-gothic and "
                     "fonts-ipafont-mincho hold gothic and mincho)\n",
                     path.c_str(), reason.c_str());
        return false;
    }
    std::fclose(probe);
    if (FT_Init_FreeType(&font.lib) != 0 ||
        FT_New_Face(font.lib, path.c_str(), 0, &font.face) != 0 || !FT_IS_SCALABLE(font.face)) {
        std::fprintf(stderr, "doraku: %s is no outline font FreeType reads\n", path.c_str());
        // Releases whatever the failed condition had already acquired: the library alone, or also
        // a face that is not scalable.
        outline_close();
        return false;
    }
    FT_Select_Charmap(font.face, FT_ENCODING_UNICODE);
    font.scale = 1000.0 / font.face->units_per_EM;
    // The em box from the baseline up: raised by the descender, in the
    // share of the em that ascender and descender give it.
    const double span = font.face->ascender - font.face->descender;
    // With ascender 1100, descender -300 and an em of 1000, the span is 1400 and the lift 300 *
    // 1000 / 1400, rounded to 214. An empty span gives no lift instead of dividing by zero.
    font.lift = span > 0 ? std::lround(-font.face->descender * font.face->units_per_EM / span) : 0;
    return true;
}

bool outline_active() { return font.face != nullptr; }

void outline_close() {
    // The face goes before the library that owns it; the reset then makes a repeated close
    // harmless.
    if (font.face) FT_Done_Face(font.face);
    if (font.lib) FT_Done_FreeType(font.lib);
    font = OutlineFont{};
}

std::string outline_glyph(unsigned euc) {
    const char bytes[2] = {static_cast<char>(euc >> 8), static_cast<char>(euc & 0xFF)};
    std::string utf8;
    if (!euc_to_utf8(std::string_view(bytes, 2), &utf8) || utf8.empty()) return "{}";
    const unsigned char* u = reinterpret_cast<const unsigned char*>(utf8.data());
    // Decodes the first UTF-8 character, testing the longest form first because a lead byte of
    // 0xF0 also passes the lower bounds. E3 81 82 gives 0x3042.
    unsigned long cp = u[0];
    if (u[0] >= 0xF0 && utf8.size() >= 4)
        cp = (u[0] & 7ul) << 18 | (u[1] & 63ul) << 12 | (u[2] & 63ul) << 6 | (u[3] & 63ul);
    else if (u[0] >= 0xE0 && utf8.size() >= 3)
        cp = (u[0] & 15ul) << 12 | (u[1] & 63ul) << 6 | (u[2] & 63ul);
    else if (u[0] >= 0xC0 && utf8.size() >= 2)
        cp = (u[0] & 31ul) << 6 | (u[1] & 63ul);
    const FT_UInt index = FT_Get_Char_Index(font.face, cp);
    // Index 0 means the font lacks the character. Unscaled loading keeps coordinates in font
    // units, as scale and lift expect; any failure yields an empty procedure.
    if (index == 0 || FT_Load_Glyph(font.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return "{}";
    static const FT_Outline_Funcs funcs = {moveto, lineto, conicto, cubicto, 0, 0};
    PathText p;
    p.text = "{";
    FT_Outline_Decompose(&font.face->glyph->outline, &funcs, &p);
    if (p.open) p.text += "H ";
    p.text += "F}";
    return p.text;
}
