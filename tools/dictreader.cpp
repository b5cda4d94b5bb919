/*
 * Hands out a dictionary's lines from one sliding block, so that most lines are pointers into the
 * buffer and cost no copy. Opening allocates the block, each request for a line refills it when
 * too little is left, and closing frees it. The file offset of any byte is base plus its index in
 * the buffer, which holds only while pos, end and base move together. The reports read the
 * reader's path and error, so a read error has to be reported before closing clears it.
 */
#include "dictreader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "atomicfile.h"
#include "hostpath.h"

namespace {

// Reads until buf is full or the file ends; false on a read error.
bool fill(DictReader& r) {
    // Unread bytes slide to the front and base grows by the same amount, so base + pos is
    // unchanged. Pointers into buf from an earlier line are stale after this.
    if (r.pos > 0) {
        std::memmove(r.buf, r.buf + r.pos, r.end - r.pos);
        r.base += r.pos;
        r.end -= r.pos;
        r.pos = 0;
    }
    int fd = fileno(r.fp);
    while (!r.eof && r.end < kDictBlock) {
        ssize_t n = read(fd, r.buf + r.end, kDictBlock - r.end);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.err = errno;
            return false;
        }
        if (n == 0) r.eof = true;
        r.end += size_t(n);
    }
    return true;
}

}  // namespace

DictOpen dict_open(DictReader& r, const char* name, std::string* reason) {
    dict_close(r);
    r.host = host_path(name);
    if (r.host.empty()) {
        *reason = std::strerror(ENOENT);
        return DICT_CANNOT_OPEN;
    }
    r.fp = open_regular(r.host, "rb", reason);
    if (r.fp == nullptr) return DICT_CANNOT_OPEN;
    struct stat st;
    if (fstat(fileno(r.fp), &st) != 0) {
        *reason = std::strerror(errno);
        // The reason is taken first because closing can change errno.
        dict_close(r);
        return DICT_CANNOT_OPEN;
    }
    // The last line starts at size - 1 at the latest.
    if (uint64_t(st.st_size) > kMaxDictOffset + 1) {
        dict_close(r);
        return DICT_TOO_LARGE;
    }
    r.buf = new char[kDictBlock + kDictSlack]();
    return DICT_OPENED;
}

bool dict_next(DictReader& r, DictView* line) {
    // Past this point either kDictLineMax bytes are at hand or the file has ended, so a line
    // within the limit is never split by the end of the block.
    if (r.end - r.pos < size_t(kDictLineMax) && !r.eof && !fill(r)) return false;
    if (r.pos == r.end) return false;
    line->offset = r.base + r.pos;
    if (line->offset > kMaxDictOffset) {
        r.too_large = true;
        return false;
    }
    size_t avail = r.end - r.pos;
    if (avail > size_t(kDictLineMax)) avail = kDictLineMax;
    const char* start = r.buf + r.pos;
    const void* lf = std::memchr(start, '\n', avail);
    if (lf != nullptr) {
        line->text = start;
        line->len = int(static_cast<const char*>(lf) - start) + 1;
        r.pos += size_t(line->len);
        return true;
    }
    // No line end within the limit: the line is cut (or the file ends), so
    // its text is copied out before the rest is skipped.
    std::memcpy(r.cut, start, avail);
    // Clears what an earlier, longer cut line left behind; at least kDictSlack bytes remain here.
    std::memset(r.cut + avail, 0, sizeof r.cut - avail);
    line->text = r.cut;
    line->len = int(avail);
    r.pos += avail;
    // A shorter piece without an LF can only be the end of the file, with nothing to skip.
    if (avail == size_t(kDictLineMax)) {
        for (;;) {
            const void* nl = std::memchr(r.buf + r.pos, '\n', r.end - r.pos);
            if (nl != nullptr) {
                r.pos = size_t(static_cast<const char*>(nl) - r.buf) + 1;
                break;
            }
            // Dropping everything first gives fill the whole block to read into; a full block
            // would otherwise gain nothing and the loop would not end.
            r.pos = r.end;
            if (r.eof || !fill(r)) break;
        }
    }
    return r.err == 0;
}

size_t dict_whole_lines(const DictReader& r) {
    if (r.end <= r.pos) return r.pos;
    const void* lf = memrchr(r.buf + r.pos, '\n', r.end - r.pos);
    if (lf == nullptr) return r.pos;
    // An index into buf, not a file offset: with "a\nb\nc" at index 0 it is 4, and "c" is left for
    // dict_next.
    size_t end = size_t(static_cast<const char*>(lf) - r.buf) + 1;
    // The last of the lines starts at end - 1 at the latest.
    return r.base + end - 1 <= kMaxDictOffset ? end : r.pos;
}

void dict_close(DictReader& r) {
    if (r.fp != nullptr) std::fclose(r.fp);
    delete[] r.buf;
    r.fp = nullptr;
    r.buf = nullptr;
    r.pos = r.end = 0;
    r.base = 0;
    r.eof = false;
    r.err = 0;
    r.too_large = false;
}

std::string absolute_path(const std::string& host) {
    if (!host.empty() && host[0] == '/') return host;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return host;
    return std::string(cwd) + "/" + host;
}

void report_cannot_open(const char* tool, const char* name, const std::string& host,
                        const std::string& reason) {
    std::printf("%s: couldn't open %s \n", tool, name);
    if (host.empty())
        std::printf("%s: %s\n", tool, reason.c_str());
    else
        std::printf("%s: tried %s: %s\n", tool, absolute_path(host).c_str(), reason.c_str());
}

void report_read_error(const char* tool, const char* name, const DictReader& r) {
    std::printf("%s: error reading %s \n", tool, name);
    std::printf("%s: tried %s: %s\n", tool, absolute_path(r.host).c_str(),
                std::strerror(r.err != 0 ? r.err : EIO));
}

void report_too_large(const char* tool, const std::string& host) {
    std::printf("%s: %s is over 4 GiB: the offsets of its lines do not fit in 32 bits\n", tool,
                absolute_path(host).c_str());
}
