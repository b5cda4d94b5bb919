// Reading a dictionary file line by line for the index tools: big blocks
// read straight from the file, lines found with a fast scan, and the offset
// of every line kept here (one lseek per line was most of the tools' time).
// A line is what the dictionary format calls a raw line: at most kDictLineMax
// bytes, LF included when it fits; a longer line is cut there and its rest,
// up to its LF, is skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dictformat.h"

// The largest line offset an index or the reverse table can hold.
constexpr uint64_t kMaxDictOffset = UINT32_MAX;
// Bytes read from the file at once; many lines per read.
constexpr size_t kDictBlock = size_t(1) << 17;
static_assert(kDictBlock > 2 * kDictLineMax);
// Bytes after the end of every line that may be read (whatever they hold is
// not part of the line), so that a line can be searched many bytes at a time.
constexpr size_t kDictSlack = 64;

struct DictReader {
    FILE* fp = nullptr;      // the open dictionary (read through its descriptor)
    std::string host;        // the host path that was opened
    char* buf = nullptr;     // kDictBlock bytes and kDictSlack more
    size_t pos = 0;          // next unread byte in buf
    size_t end = 0;          // bytes in buf
    uint64_t base = 0;       // file offset of buf[0]
    bool eof = false;        // the file has no more bytes to read
    int err = 0;             // errno of a failed read, 0 when none
    bool too_large = false;  // a line starts past kMaxDictOffset (the file grew while read)
    char cut[kDictLineMax + kDictSlack] = {};  // a cut or final line copied out of buf
};

// One line as read: text is valid until the next read, and kDictSlack bytes
// after text + len can be read.
struct DictView {
    const char* text;
    int len;
    uint64_t offset;  // where the line starts in the file
};

enum DictOpen {
    DICT_OPENED,
    DICT_CANNOT_OPEN,  // *reason holds the system's reason
    DICT_TOO_LARGE,    // a line could start past kMaxDictOffset
};

// Opens the dictionary named by a host or drive path (see host_path) for
// reading; r.host gets the host path tried.
DictOpen dict_open(DictReader& r, const char* name, std::string* reason);
// The next line; false at the end of the file, after a read error (r.err),
// and at a line that starts past kMaxDictOffset (r.too_large).
bool dict_next(DictReader& r, DictView* line);
// dict_next for a line that ends within the bytes at hand, the common case,
// without a call; the rest goes to dict_next.
inline bool dict_next_fast(DictReader& r, DictView* line) {
    if (r.end - r.pos > size_t(kDictLineMax) && r.base + r.pos <= kMaxDictOffset) {
        const char* start = r.buf + r.pos;
        const void* lf = std::memchr(start, '\n', size_t(kDictLineMax));
        if (lf != nullptr) {
            line->text = start;
            line->len = int(static_cast<const char*>(lf) - start) + 1;
            line->offset = r.base + r.pos;
            r.pos += size_t(line->len);
            return true;
        }
    }
    return dict_next(r, line);
}
// The end of the whole lines at hand: r.buf[r.pos, end) is lines that each
// end in an LF and start at an offset that fits (kMaxDictOffset); r.pos when
// there are none.  A line there may be longer than kDictLineMax.  A caller
// that takes lines from there itself moves r.pos past them.
size_t dict_whole_lines(const DictReader& r);
void dict_close(DictReader& r);
// The host path as an absolute path for messages (relative to the current
// directory when it is relative).
std::string absolute_path(const std::string& host);

// The tools' messages on standard output: the line each tool has always
// printed, then one naming the host path and the reason.
void report_cannot_open(const char* tool, const char* name, const std::string& host,
                        const std::string& reason);
void report_read_error(const char* tool, const char* name, const DictReader& r);
void report_too_large(const char* tool, const std::string& host);
