#include "sub.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

FILE* outfile = stdout;

namespace {
constexpr size_t outbufsize = 1 << 16;  // bytes collected before one write to the stream
unsigned char outbuf[outbufsize];
size_t outlen = 0;
bool outfailed = false;
}  // namespace

void sub_init(FILE* out)
{
    outfile = out;
    outlen = 0;
    outfailed = false;
}

bool outflush()
{
    if (outlen && fwrite_unlocked(outbuf, 1, outlen, outfile) != outlen)
        outfailed = true;
    outlen = 0;
    return !outfailed;
}

void outbytes(const void* p, size_t n)
{
    if (n > outbufsize - outlen) {
        outflush();
        if (n > outbufsize) {
            if (fwrite_unlocked(p, 1, n, outfile) != n)
                outfailed = true;
            return;
        }
    }
    std::memcpy(outbuf + outlen, p, n);
    outlen += n;
}

void outtext(const char* s) { outbytes(s, std::strlen(s)); }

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
    outflush();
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
