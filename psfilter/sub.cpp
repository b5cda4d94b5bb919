#include "sub.h"

#include <poll.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

FILE* outfile = stdout;

namespace {
// The output is collected in outbuf and written in whole buffers.
constexpr size_t outbufsize =
    1 << 16;  // bytes of one write: a pipe's capacity, a multiple of a page
unsigned char outbuf[outbufsize];
size_t outlen = 0;
bool outfailed = false;
int outfd = -1;  // the stream's descriptor; -1 for a stream without one (a memory stream)

bool capturing = false;
char* capbuf = nullptr;  // grows as needed and is kept for the next capture
size_t capsize = 0;
size_t caplen = 0;

void capappend(const void* p, size_t n) {
    if (n > capsize - caplen) {
        size_t size = capsize ? capsize : 4096;
        while (n > size - caplen) size *= 2;
        char* grown = static_cast<char*>(std::realloc(capbuf, size));
        if (!grown) fatal("malloc fail\n");
        capbuf = grown;
        capsize = size;
    }
    std::memcpy(capbuf + caplen, p, n);
    caplen += n;
}

// Writes n bytes whole; false on a write error.
bool writeall(const unsigned char* p, size_t n) {
    if (outfd < 0) return fwrite_unlocked(p, 1, n, outfile) == n;
    while (n > 0) {
        ssize_t w = write(outfd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN ||
                errno == EWOULDBLOCK) {  // an output left non-blocking by its opener
                pollfd pfd{outfd, POLLOUT, 0};
                poll(&pfd, 1, -1);
                continue;
            }
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
}  // namespace

void sub_init(FILE* out) {
    outfile = out;
    outlen = 0;
    outfailed = false;
    capturing = false;
    caplen = 0;
    std::fflush(out);
    outfd = fileno(out);
}

bool outflush() {
    if (outlen && !writeall(outbuf, outlen)) outfailed = true;
    outlen = 0;
    return !outfailed;
}

void outbytes(const void* p, size_t n) {
    if (capturing) {
        capappend(p, n);
        return;
    }
    const unsigned char* b = static_cast<const unsigned char*>(p);
    while (n > outbufsize - outlen) {  // the buffer is filled and written whole
        size_t room = outbufsize - outlen;
        std::memcpy(outbuf + outlen, b, room);
        outlen = outbufsize;
        outflush();
        b += room;
        n -= room;
    }
    std::memcpy(outbuf + outlen, b, n);
    outlen += n;
}

void outcapture() {
    assert(!capturing);
    capturing = true;
    caplen = 0;
}

const char* outcaptured(size_t* len) {
    assert(capturing);
    capturing = false;
    *len = caplen;
    return capbuf;
}

void outtext(const char* s) { outbytes(s, std::strlen(s)); }

void* Malloc(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) fatal("malloc fail\n");
    return p;
}

void fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    outflush();
    std::fflush(outfile);
    std::exit(1);
}

bool bufappend(char* buf, size_t cap, size_t* len, const char* s, size_t n) {
    if (n > cap || *len > cap - n) return false;
    std::memcpy(buf + *len, s, n);
    *len += n;
    return true;
}
