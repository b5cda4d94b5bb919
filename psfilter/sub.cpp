#include "sub.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

FILE* outfile = stdout;

void sub_init(FILE* out) { outfile = out; }

void* Malloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        fatal("malloc fail\n");
    return p;
}

void fatal(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fflush(outfile);
    std::exit(1);
}

bool bufappend(char* buf, size_t cap, size_t* len, const char* s, size_t n)
{
    if (n > cap || *len > cap - n)
        return false;
    std::memcpy(buf + *len, s, n);
    *len += n;
    return true;
}

bool bufcopy(char* buf, size_t cap, const char* s)
{
    size_t len = 0;
    if (cap == 0)
        return false;
    if (!bufappend(buf, cap - 1, &len, s, std::strlen(s))) {
        buf[0] = '\0';
        return false;
    }
    buf[len] = '\0';
    return true;
}

bool hostpath(const char* dospath, char* out, size_t cap)
{
    size_t len = 0;
    if (cap == 0)
        return false;
    if (dospath[0] == '\\') {
        const char* root = std::getenv("DOSROOT");
        if (!root)
            root = std::getenv("HOME");
        if (!root)
            root = "";
        if (!bufappend(out, cap - 1, &len, root, std::strlen(root)))
            return false;
    }
    for (const char* p = dospath; *p; ++p) {
        char c = *p == '\\' ? '/' : *p;
        if (!bufappend(out, cap - 1, &len, &c, 1))
            return false;
    }
    out[len] = '\0';
    return true;
}
