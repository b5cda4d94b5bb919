#include "sub.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

FILE* outfile = stdout;

namespace {
// The output is collected in outbuf.  Nothing reaches the output stream
// before the run has succeeded: a full outbuf goes to the held output, in
// memory up to heldmemsize and then in an unnamed temporary file, and
// outflush writes all of it at the end.
constexpr size_t outbufsize =
    1 << 16;  // bytes of one write: a pipe's capacity, a multiple of a page
constexpr size_t heldmemdefault = size_t{256} << 20;  // held in memory before a temporary file
size_t heldmemsize = heldmemdefault;
bool heldfailed = false;  // the held output could not be kept
unsigned char outbuf[outbufsize];
size_t outlen = 0;
bool outfailed = false;
int outfd = -1;  // the stream's descriptor; -1 for a stream without one (a memory stream)

std::vector<unsigned char> heldmem;
FILE* heldfile = nullptr;  // the held output past heldmemsize

// Bytes that go, at the end, into the held output at heldmark (the place
// outmark chose), and whether outbytes adds to them now.
constexpr size_t nomark = static_cast<size_t>(-1);
size_t heldmark = nomark;
std::string inserted;
bool inserting = false;

OutMode outmode = OutMode::hold;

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

// The directory of temporary files: TMPDIR, else /tmp.
std::string tmpdir() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// An unnamed file in the temporary directory, open for reading and writing;
// nullptr with errno set when none can be made.
FILE* heldtemp(const std::string& dir) {
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string path = dir + "/doraku.XXXXXX";
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) unlink(path.c_str());
    }
    if (fd < 0) return nullptr;
    FILE* fp = fdopen(fd, "w+b");
    if (!fp) close(fd);
    return fp;
}

// Adds outbuf to the held output and empties it.  A held output that cannot
// be kept fails the run: the message is written once and outflush fails.
void holdbuf() {
    if (heldfailed) {
        outlen = 0;
        return;
    }
    if (heldfile || heldmem.size() + outlen > heldmemsize) {
        if (!heldfile && !(heldfile = heldtemp(tmpdir()))) {
            std::fprintf(stderr,
                         "Can't make a temporary file for the output in %s: %s (set TMPDIR to "
                         "a writable directory)\n",
                         tmpdir().c_str(), std::strerror(errno));
            heldfailed = true;
        } else if (std::fwrite(outbuf, 1, outlen, heldfile) != outlen) {
            std::fprintf(stderr, "Can't write the temporary file of the output in %s: %s\n",
                         tmpdir().c_str(), std::strerror(errno));
            heldfailed = true;
        }
    } else {
        heldmem.insert(heldmem.end(), outbuf, outbuf + outlen);
    }
    outlen = 0;
}

void dropheld() {
    heldfailed = false;
    heldmark = nomark;
    inserted.clear();
    inserting = false;
    heldmem.clear();
    heldmem.shrink_to_fit();
    if (heldfile) std::fclose(heldfile);
    heldfile = nullptr;
}
}  // namespace

void setheldmemory(size_t n) { heldmemsize = n ? n : heldmemdefault; }

void sub_init(FILE* out) {
    outfile = out;
    outlen = 0;
    outfailed = false;
    capturing = false;
    caplen = 0;
    dropheld();
    std::fflush(out);
    outfd = fileno(out);
}

bool outflush() {
    if (heldfailed) {
        dropheld();
        outlen = 0;
        outfailed = true;
        return false;
    }
    size_t from = 0;
    if (heldmark != nomark) {
        if (!writeall(heldmem.data(), heldmark) ||
            !writeall(reinterpret_cast<const unsigned char*>(inserted.data()), inserted.size()))
            outfailed = true;
        from = heldmark;
    }
    if (heldmem.size() > from && !writeall(heldmem.data() + from, heldmem.size() - from))
        outfailed = true;
    if (heldfile) {
        std::rewind(heldfile);
        size_t n;
        while (!outfailed && (n = std::fread(outbuf, 1, outbufsize, heldfile)) > 0)
            if (!writeall(outbuf, n)) outfailed = true;
        if (std::ferror(heldfile)) outfailed = true;
        outlen = 0;
    }
    dropheld();
    if (outlen && !writeall(outbuf, outlen)) outfailed = true;
    outlen = 0;
    return !outfailed;
}

void setoutmode(OutMode mode) { outmode = mode; }

bool outmark() {
    if (outmode != OutMode::hold || heldfile || heldmark != nomark) return false;
    if (outlen) holdbuf();
    heldmark = heldmem.size();
    return true;
}

bool outmarked() { return heldmark != nomark; }

void outinsert(bool on) { inserting = on && heldmark != nomark; }

void outreserve(size_t n) {
    heldmem.reserve(std::min(n, heldmemsize));
    // Large pages spare the faults of touching the held output page by page.
    constexpr uintptr_t hugepage = uintptr_t{2} << 20;
    uintptr_t start =
        (reinterpret_cast<uintptr_t>(heldmem.data()) + hugepage - 1) & ~(hugepage - 1);
    uintptr_t end =
        (reinterpret_cast<uintptr_t>(heldmem.data()) + heldmem.capacity()) & ~(hugepage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
bool outsink() { return outmode == OutMode::sink && !capturing; }

void outdiscard() {
    dropheld();
    outlen = 0;
}

size_t outsize() { return heldmem.size() + outlen + (heldfile ? std::ftell(heldfile) : 0); }

void outbytes(const void* p, size_t n) {
    if (capturing) {
        capappend(p, n);
        return;
    }
    if (outmode == OutMode::sink) return;
    if (inserting) {
        inserted.append(static_cast<const char*>(p), n);
        return;
    }
    const unsigned char* b = static_cast<const unsigned char*>(p);
    if (outmode == OutMode::hold && !heldfile && heldmem.size() + n <= heldmem.capacity()) {
        // Straight into the reserved held output, after what outbuf holds.
        if (outlen) holdbuf();
        heldmem.insert(heldmem.end(), b, b + n);
        return;
    }
    while (n > outbufsize - outlen) {  // the buffer is filled and written whole
        size_t room = outbufsize - outlen;
        std::memcpy(outbuf + outlen, b, room);
        outlen = outbufsize;
        if (outmode == OutMode::hold) {
            holdbuf();
        } else if (!writeall(outbuf, outlen)) {
            outfailed = true;
            outlen = 0;
        } else {
            outlen = 0;
        }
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
    outdiscard();
    std::exit(1);
}

bool bufappend(char* buf, size_t cap, size_t* len, const char* s, size_t n) {
    if (n > cap || *len > cap - n) return false;
    std::memcpy(buf + *len, s, n);
    *len += n;
    return true;
}
