#include "lwfont.h"

#include <cstring>

#include "sub.h"

namespace {
const char* const lwfonts[] = {"Times", "Helvetica", "Courier", "Symbol", nullptr};
}

Font* openlwfont(const char* name)
{
    if (!fontmatch(name, lwfonts))
        return nullptr;
    Font* f = static_cast<Font*>(Malloc(sizeof(Font)));
    size_t n = std::strlen(name);
    f->name = static_cast<char*>(Malloc(n + 1));
    std::memcpy(f->name, name, n + 1);
    f->fp = nullptr;
    f->d = "";
    f->_definefont = nullptr;
    f->_closefont = nullptr;
    f->size = 0;
    f->hexcache = nullptr;
    f->cached = nullptr;
    f->tail[0] = '\0';
    f->namelen = 0;
    f->taillen = 0;
    return f;
}
