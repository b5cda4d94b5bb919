/*
 * Builds the records of declared fonts, matches font names against prefixes and makes glyph names.
 * It also holds the flag for the output's form, set before a run and read during it.
 */
#include "font.h"

#include <cassert>
#include <cstring>

#include "sub.h"

namespace {
bool cached = false;  // the form of the next run's output
char nam[namsize];    // the glyph name kcode makes
}  // namespace

void fonts_setcached(bool on) { cached = on; }
bool fonts_cached() { return cached; }

Font* newfont(const char* name) {
    Font* f = static_cast<Font*>(Malloc(sizeof(Font)));
    size_t n = std::strlen(name);
    f->name = static_cast<char*>(Malloc(n + 1));
    std::memcpy(f->name, name, n + 1);
    f->fp = nullptr;
    f->d = "";
    f->_definefont = nullptr;
    f->_closefont = nullptr;
    f->size = 0;
    f->tail[0] = '\0';
    return f;
}

// The prefix list must end with a null pointer; the prefix "dot" matches "dot24".
int fontmatch(const char* name, const char* const* prefixes) {
    for (; *prefixes; ++prefixes)
        if (std::strncmp(name, *prefixes, std::strlen(*prefixes)) == 0) return 1;
    return 0;
}

const char* kcode(unsigned code, const char* fontname) {
    static const char digits[] = "0123456789ABCDEF";
    size_t len = 0;
    char head[6] = {'/',
                    'k',
                    digits[(code >> 12) & 15],
                    digits[(code >> 8) & 15],
                    digits[(code >> 4) & 15],
                    digits[code & 15]};
    // One byte of nam is held back for the NUL: 6 + 100 + 1 = 107. Code 0x3021 of dot24 gives
    // "/k3021dot24", in a buffer the next call overwrites.
    bufappend(nam, sizeof nam - 1, &len, head, sizeof head);
    bool fits = bufappend(nam, sizeof nam - 1, &len, fontname, std::strlen(fontname));
    assert(fits && "dot font names are checked against maxfontname when opened");
    (void)fits;
    nam[len] = '\0';
    return nam;
}
