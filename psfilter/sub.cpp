#include "sub.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

FILE* outfile = stdout;

namespace {
// The output is a queue of pieces handed to the stream in one writev: runs of
// bytes copied into outbuf, and places of bytes that outref's caller keeps
// unchanged until the flush (the cached glyph lines, most of the output).
constexpr size_t outbufsize = 1 << 16;  // bytes copied before one write to the stream
constexpr int maxpieces = 1024;         // pieces of one writev (the system's IOV_MAX)
constexpr size_t minref = 64;           // a shorter referenced piece is cheaper copied
unsigned char outbuf[outbufsize];
size_t outlen = 0;    // bytes used in outbuf
size_t runstart = 0;  // outbuf[runstart .. outlen) is copied but not yet a piece
iovec pieces[maxpieces];
int npieces = 0;
bool outfailed = false;
int outfd = -1;

bool capturing = false;
char* capbuf = nullptr;  // grows as needed and is kept for the next capture
size_t capsize = 0;
size_t caplen = 0;

void capappend(const void* p, size_t n)
{
    if (n > capsize - caplen) {
        size_t size = capsize ? capsize : 4096;
        while (n > size - caplen)
            size *= 2;
        char* grown = static_cast<char*>(std::realloc(capbuf, size));
        if (!grown)
            fatal("malloc fail\n");
        capbuf = grown;
        capsize = size;
    }
    std::memcpy(capbuf + caplen, p, n);
    caplen += n;
}  // the stream's descriptor; -1 for a stream without one (a memory stream)

void closerun()
{
    if (outlen > runstart) {
        assert(npieces < maxpieces);
        pieces[npieces++] = {outbuf + runstart, outlen - runstart};
        runstart = outlen;
    }
}

// Writes the pieces iov[0 .. n) whole; false on a write error.
bool writepieces(iovec* iov, int n)
{
    if (outfd < 0) {
        for (int i = 0; i < n; ++i)
            if (fwrite_unlocked(iov[i].iov_base, 1, iov[i].iov_len, outfile) != iov[i].iov_len)
                return false;
        return true;
    }
    while (n > 0) {
        ssize_t w = writev(outfd, iov, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {  // an output left non-blocking by its opener
                pollfd pfd{outfd, POLLOUT, 0};
                poll(&pfd, 1, -1);
                continue;
            }
            return false;
        }
        if (w == 0)
            return false;
        size_t left = static_cast<size_t>(w);
        while (n > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --n;
        }
        if (n > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}
}  // namespace

void sub_init(FILE* out)
{
    outfile = out;
    outlen = 0;
    runstart = 0;
    npieces = 0;
    outfailed = false;
    capturing = false;
    caplen = 0;
    std::fflush(out);
    outfd = fileno(out);
}

bool outflush()
{
    closerun();
    if (npieces && !writepieces(pieces, npieces))
        outfailed = true;
    npieces = 0;
    outlen = runstart = 0;
    return !outfailed;
}

void outbytes(const void* p, size_t n)
{
    if (capturing) {
        capappend(p, n);
        return;
    }
    if (n > outbufsize - outlen) {
        outflush();
        if (n > outbufsize) {
            iovec one{const_cast<void*>(p), n};
            if (!writepieces(&one, 1))
                outfailed = true;
            return;
        }
    }
    std::memcpy(outbuf + outlen, p, n);
    outlen += n;
}

void outref(const void* p, size_t n)
{
    if (n < minref || capturing) {
        outbytes(p, n);
        return;
    }
    if (npieces + 3 > maxpieces)  // a run before the piece, the piece, a run after it
        outflush();
    closerun();
    pieces[npieces++] = {const_cast<void*>(p), n};
}

void outcapture()
{
    assert(!capturing);
    capturing = true;
    caplen = 0;
}

const char* outcaptured(size_t* len)
{
    assert(capturing);
    capturing = false;
    *len = caplen;
    return capbuf;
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
