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
// memory up to memsize and then in an unnamed temporary file, and
// outflush writes all of it at the end.
constexpr size_t outbufsize =
    1 << 16;  // bytes of one write: a pipe's capacity, a multiple of a page
constexpr size_t heldmemdefault = size_t{256} << 20;  // held in memory before a temporary file
constexpr size_t nomark = static_cast<size_t>(-1);

// The output buffer and where full buffers go; written by outbytes,
// outflush and sub_init.
struct OutBuffer {
    unsigned char outbuf[outbufsize];
    size_t outlen = 0;
    bool outfailed = false;
    int outfd = -1;  // the stream's descriptor; -1 for a stream without one (a memory stream)
    OutMode outmode = OutMode::hold;
};
OutBuffer ob;

// The output held until the run has succeeded: in memory up to memsize,
// then in an unnamed file; and the bytes that go, at the end, into it at
// mark (the place outmark chose), with whether outbytes adds to them now.
// Written by holdbuf, outmark, outinsert and drop
struct HeldOutput {
    size_t memsize = heldmemdefault;
    bool failed = false;  // the held output could not be kept
    std::vector<unsigned char> mem;
    FILE* file = nullptr;  // the held output past memsize
    size_t mark = nomark;
    std::string inserted;
    bool inserting = false;
};
HeldOutput held;

// What outbytes collects between outcapture and outcaptured.
struct Capture {
    bool on = false;
    char* buf = nullptr;  // grows as needed and is kept for the next capture
    size_t size = 0;
    size_t len = 0;
};
Capture cap;

void capappend(const void* p, size_t n) {
    if (n > cap.size - cap.len) {
        size_t size = cap.size ? cap.size : 4096;
        while (n > size - cap.len) size *= 2;
        char* grown = static_cast<char*>(std::realloc(cap.buf, size));
        if (!grown) fatal("malloc fail\n");
        cap.buf = grown;
        cap.size = size;
    }
    std::memcpy(cap.buf + cap.len, p, n);
    cap.len += n;
}

// Writes n bytes whole; false on a write error.
bool writeall(const unsigned char* p, size_t n) {
    if (ob.outfd < 0) return fwrite_unlocked(p, 1, n, outfile) == n;
    while (n > 0) {
        ssize_t w = write(ob.outfd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN ||
                errno == EWOULDBLOCK) {  // an output left non-blocking by its opener
                pollfd pfd{ob.outfd, POLLOUT, 0};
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
    if (held.failed) {
        ob.outlen = 0;
        return;
    }
    if (held.file || held.mem.size() + ob.outlen > held.memsize) {
        if (!held.file && !(held.file = heldtemp(tmpdir()))) {
            std::fprintf(stderr,
                         "Can't make a temporary file for the output in %s: %s (set TMPDIR to "
                         "a writable directory)\n",
                         tmpdir().c_str(), std::strerror(errno));
            held.failed = true;
        } else if (std::fwrite(ob.outbuf, 1, ob.outlen, held.file) != ob.outlen) {
            std::fprintf(stderr, "Can't write the temporary file of the output in %s: %s\n",
                         tmpdir().c_str(), std::strerror(errno));
            held.failed = true;
        }
    } else {
        held.mem.insert(held.mem.end(), ob.outbuf, ob.outbuf + ob.outlen);
    }
    ob.outlen = 0;
}

void dropheld() {
    held.failed = false;
    held.mark = nomark;
    held.inserted.clear();
    held.inserting = false;
    held.mem.clear();
    held.mem.shrink_to_fit();
    if (held.file) std::fclose(held.file);
    held.file = nullptr;
}
}  // namespace

void setheldmemory(size_t n) { held.memsize = n ? n : heldmemdefault; }

void sub_init(FILE* out) {
    outfile = out;
    ob.outlen = 0;
    ob.outfailed = false;
    cap.on = false;
    cap.len = 0;
    dropheld();
    std::fflush(out);
    ob.outfd = fileno(out);
}

bool outflush() {
    if (held.failed) {
        dropheld();
        ob.outlen = 0;
        ob.outfailed = true;
        return false;
    }
    size_t from = 0;
    if (held.mark != nomark) {
        if (!writeall(held.mem.data(), held.mark) ||
            !writeall(reinterpret_cast<const unsigned char*>(held.inserted.data()),
                      held.inserted.size()))
            ob.outfailed = true;
        from = held.mark;
    }
    if (held.mem.size() > from && !writeall(held.mem.data() + from, held.mem.size() - from))
        ob.outfailed = true;
    if (held.file) {
        std::rewind(held.file);
        size_t n;
        while (!ob.outfailed && (n = std::fread(ob.outbuf, 1, outbufsize, held.file)) > 0)
            if (!writeall(ob.outbuf, n)) ob.outfailed = true;
        if (std::ferror(held.file)) ob.outfailed = true;
        ob.outlen = 0;
    }
    dropheld();
    if (ob.outlen && !writeall(ob.outbuf, ob.outlen)) ob.outfailed = true;
    ob.outlen = 0;
    return !ob.outfailed;
}

void setoutmode(OutMode mode) { ob.outmode = mode; }

bool outmark() {
    if (ob.outmode != OutMode::hold || held.file || held.mark != nomark) return false;
    if (ob.outlen) holdbuf();
    held.mark = held.mem.size();
    return true;
}

bool outmarked() { return held.mark != nomark; }

void outinsert(bool on) { held.inserting = on && held.mark != nomark; }

void outreserve(size_t n) {
    held.mem.reserve(std::min(n, held.memsize));
    // Large pages spare the faults of touching the held output page by page.
    constexpr uintptr_t hugepage = uintptr_t{2} << 20;
    uintptr_t start =
        (reinterpret_cast<uintptr_t>(held.mem.data()) + hugepage - 1) & ~(hugepage - 1);
    uintptr_t end =
        (reinterpret_cast<uintptr_t>(held.mem.data()) + held.mem.capacity()) & ~(hugepage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
bool outsink() { return ob.outmode == OutMode::sink && !cap.on; }

void outdiscard() {
    dropheld();
    ob.outlen = 0;
}

size_t outsize() { return held.mem.size() + ob.outlen + (held.file ? std::ftell(held.file) : 0); }

void outbytes(const void* p, size_t n) {
    if (cap.on) {
        capappend(p, n);
        return;
    }
    if (ob.outmode == OutMode::sink) return;
    if (held.inserting) {
        held.inserted.append(static_cast<const char*>(p), n);
        return;
    }
    const unsigned char* b = static_cast<const unsigned char*>(p);
    if (ob.outmode == OutMode::hold && !held.file && held.mem.size() + n <= held.mem.capacity()) {
        // Straight into the reserved held output, after what outbuf holds.
        if (ob.outlen) holdbuf();
        held.mem.insert(held.mem.end(), b, b + n);
        return;
    }
    while (n > outbufsize - ob.outlen) {  // the buffer is filled and written whole
        size_t room = outbufsize - ob.outlen;
        std::memcpy(ob.outbuf + ob.outlen, b, room);
        ob.outlen = outbufsize;
        if (ob.outmode == OutMode::hold) {
            holdbuf();
        } else if (!writeall(ob.outbuf, ob.outlen)) {
            ob.outfailed = true;
            ob.outlen = 0;
        } else {
            ob.outlen = 0;
        }
        b += room;
        n -= room;
    }
    std::memcpy(ob.outbuf + ob.outlen, b, n);
    ob.outlen += n;
}

void outcapture() {
    assert(!cap.on);
    cap.on = true;
    cap.len = 0;
}

const char* outcaptured(size_t* len) {
    assert(cap.on);
    cap.on = false;
    *len = cap.len;
    return cap.buf;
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
