#include "dotfont.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "atomicfile.h"
#include "doccode.h"
#include "glyphstore.h"
#include "hostpath.h"
#include "outline.h"
#include "sub.h"

namespace {

const char* const dotfonts[] = {"dot", "jis", nullptr};
const char hexdigits[] = "0123456789abcdef";

// A document's font name chooses a file only inside the kanji directory.
bool safename(const char* name) {
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// Bytes per row, rounded up: 20 dots give 27 / 8 = 3 bytes, the last four bits being padding.
int column(int size) { return (size + 7) / 8; }

FILE* openregular(const char* dos);

// The Unifont glyphs of the kanji directory's unifont.fnt, opened when a
// document's extra character is first printed.
struct UniFont {
    bool opened = false;
    GlyphStore store;
};
UniFont unifont;

// The glyph of an extra character of the document (code a pair of the
// user-defined rows its table holds), scaled from Unifont's 16 pixels to
// size (an 8-pixel glyph in the middle of the cell), or the box with its
// code where the font lacks it; false for a code that is none.
bool extraglyph(unsigned code, int size, unsigned char* raw) {
    const ExtraChars::Entry* e = doc_extras().entry((code >> 8) & 0xFF, code & 0xFF);
    if (!extra_row((code >> 8) & 0xFF) || e == nullptr) return false;
    if (!unifont.opened) {
        unifont.opened = true;
        unifont.store.set_unicode(openregular("\\kanji\\unifont.fnt"));
    }
    const UniGlyph* u = e->cp != 0 ? unifont.store.unicode(e->cp) : nullptr;
    const Glyph g = u != nullptr ? u->glyph : code_box_glyph(extra_box_code(*e));
    const int dx = u != nullptr && u->width < kGlyphSize ? (kGlyphSize - u->width) / 2 : 0;
    const int cols = column(size);
    std::memset(raw, 0, size_t(size) * size_t(cols));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int gx = x * kGlyphSize / size - dx, gy = y * kGlyphSize / size;
            if (gx >= 0 && gx < kGlyphSize && glyph_ink(g, gx, gy))
                raw[y * cols + x / 8] |= uint8_t(0x80u >> (x % 8));
        }
    return true;
}

// Opens a drive path for reading if it names a regular file; a FIFO or a
// device is refused without waiting on it.
FILE* openregular(const char* dos) { return open_regular(host_path(dos), "rb", nullptr); }

// Fills text with the hexadecimal digits of one glyph record; bytes past the
// end of the file, and every byte of a cell outside the table, are zero.
void glyphhex(Font* font, unsigned code, int r, int c, char* text) {
    const size_t bytes = static_cast<size_t>(font->size) * column(font->size);
    unsigned char raw[maxdotsize * (maxdotsize / 8)];
    size_t got = 0;
    if (extraglyph(code, font->size, raw))
        got = bytes;
    else if (r >= 0x21 && r <= 0x7E && c >= 0x21 && c <= 0x7E) {
        long cell = static_cast<long>(r - 0x21) * jiscells + (c - 0x21);
        if (std::fseek(font->fp, cell * static_cast<long>(bytes), SEEK_SET) == 0)
            got = std::fread(raw, 1, bytes, font->fp);
    }
    std::memset(raw + got, 0, bytes - got);
    for (size_t i = 0; i < bytes; ++i) {
        text[2 * i] = hexdigits[raw[i] >> 4];
        text[2 * i + 1] = hexdigits[raw[i] & 15];
    }
}

}  // namespace

int dotsize(const char* name) {
    const char* p = name;
    while (*p && (*p < '0' || *p > '9')) ++p;
    if (!*p) return 0;
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Stopping here keeps a long run of digits from overflowing n.
        if (n > maxdotsize) return 0;
    }
    return static_cast<int>(n);
}

Font* opendotfont(const char* name) {
    if (!fontmatch(name, dotfonts)) return nullptr;
    int size = dotsize(name);
    if (size == 0 || std::strlen(name) > static_cast<size_t>(maxfontname) || !safename(name))
        return nullptr;
    char call[maxfontname + 96];
    if (fonts_cached())
        std::snprintf(
            call, sizeof call,
            "currentglobal true setglobal $doraku begin /%s %d newcdotfont end setglobal\n", name,
            size);
    else
        std::snprintf(call, sizeof call, "$doraku begin \n/%s -%d newdotfont\nend \n", name, size);
    outtext(call);
    FILE* fp = openfontfile("\\kanji", name, "");
    if (!fp) return nullptr;
    Font* f = newfont(name);
    f->fp = fp;
    f->_definefont = definedotfont;
    f->_closefont = closedotfont;
    f->size = size;
    std::snprintf(f->tail, sizeof f->tail, "> %d %d 0 0 1 ] def\n", size, size);
    return f;
}

FILE* openfontfile(const char* pathlist, const char* name, const char* ext) {
    char dos[pathsize];
    const char* p = pathlist;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* end = std::strchr(p, ':');
        size_t dirlen = end ? static_cast<size_t>(end - p) : std::strlen(p);
        int n =
            std::snprintf(dos, sizeof dos, "%.*s\\%s%s", static_cast<int>(dirlen), p, name, ext);
        // snprintf returns the length it needed, so a path that was cut short is passed over, not
        // opened.
        if (n > 0 && static_cast<size_t>(n) < sizeof dos) {
            if (FILE* fp = openregular(dos)) return fp;
        }
        p += dirlen;
        if (*p == ':') ++p;
    }
    int n = std::snprintf(dos, sizeof dos, "%s/%s%s", "\\kanji", name, ext);
    if (n > 0 && static_cast<size_t>(n) < sizeof dos) return openregular(dos);
    return nullptr;
}

int definedotfont(Font* font, unsigned code) {
    if (!font->fp) return 0;
    // An extra character prints from its bitmap, outlines or not: the
    // outline fonts hold no such character.
    if (fonts_cached() && outline_active() && !extra_row((code >> 8) & 0xFF)) {
        // /name code {path} $kG: the outline in place of the bitmap.
        char head[maxfontname + 16];
        int n = std::snprintf(head, sizeof head, "/%s %u ", font->name, code);
        outbytes(head, static_cast<size_t>(n));
        const std::string path = outline_glyph(code);
        outbytes(path.data(), path.size());
        outbytes(" $kG\n", 5);
        return 1;
    }
    const size_t hexlen = 2u * font->size * column(font->size);
    int r = (code >> 8) & 0x7F, c = code & 0x7F;
    if (r == 0x21 && c == 0x21) {  // the ideographic space shows the empty cell 0x2244
        r = 0x22;
        c = 0x44;
    }
    char text[2 * maxdotsize * (maxdotsize / 8)];
    glyphhex(font, code, r, c, text);
    if (fonts_cached()) {
        // /name code <bitmap> $kG: the glyph of the code in the font's dictionary.
        char head[maxfontname + 16];
        int n = std::snprintf(head, sizeof head, "/%s %u <", font->name, code);
        outbytes(head, static_cast<size_t>(n));
        outbytes(text, hexlen);
        outbytes("> $kG\n", 6);
        return 1;
    }
    outtext(kcode(code, font->name));
    outbytes(" [<", 3);
    outbytes(text, hexlen);
    outtext(font->tail);
    return 1;
}

void explainmissing(const char* name) {
    if (!fontmatch(name, dotfonts) || dotsize(name) == 0) {
        std::fprintf(stderr,
                     "doraku: %s is neither a printer font (Times, Helvetica, Courier, Symbol) nor "
                     "a dot font (dot or jis and its size in dots, as dot24)\n",
                     name);
        return;
    }
    if (std::strlen(name) > static_cast<size_t>(maxfontname) || !safename(name)) {
        std::fprintf(stderr, "doraku: %s is not a usable dot font name\n", name);
        return;
    }
    std::string dos = std::string("\\kanji\\") + name;
    struct stat st;
    const std::string host = host_path(dos.c_str());
    if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "doraku: %s is not a regular file\n", host.c_str());
        return;
    }
    std::fprintf(stderr,
                 "doraku: tried %s; kanji-setup prepares the dot fonts (in a build tree, set "
                 "DOSROOT=build/drive)\n",
                 host_path(dos.c_str()).c_str());
}

// forgetfont calls this instead of its own frees, so the name and the record must be released here
// too.
void closedotfont(Font* font) {
    if (font->fp) std::fclose(font->fp);
    std::free(font->name);
    std::free(font);
}
