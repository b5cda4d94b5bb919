// The text as blocks of packed lines.  A block holds the bytes of a run of
// consecutive lines, each followed by its NUL, and the end offset of every
// line (the offset after its NUL).  Per line this costs its bytes, the NUL
// and 4 bytes.  One long line at a time may hold an open room where it is
// being typed into (Gap below).
#include "textstore.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace {

// A block is split in two when an edit makes it larger than this.
constexpr uint32_t kBlockSplit = 128u * 1024;
// Bytes of a block filled by appends (the load) before a new one starts:
// one huge page, so a large file costs one page fault per 2 MB.
constexpr uint32_t kBlockFill = 2u * 1024 * 1024;
// Line ends first reserved for such a block: lines of 32 bytes fill it.
constexpr int32_t kFillEnds = kBlockFill / 32;
// Room added when an edit grows a block, so typing does not copy each key.
constexpr uint32_t kGrowSlack = 1024;
// A line at least this long is edited through a room kept open in it (a
// shorter one moves fewer bytes per key than drawing its row costs).
constexpr int32_t kGapLine = 16 * 1024;
// The room opened in such a line: typing this many bytes moves the line's
// tail once.
constexpr uint32_t kGapRoom = 16u * 1024;

struct Block {
    char* bytes = nullptr;
    uint32_t used = 0;
    uint32_t cap = 0;
    uint32_t* ends = nullptr;
    int32_t nlines = 0;
    int32_t ends_cap = 0;
    bool mapped = false;  // bytes is a mapping of kBlockFill bytes, not a heap block

    uint32_t end(int32_t i) const { return ends[i]; }
    uint32_t start(int32_t i) const { return i == 0 ? 0 : end(i - 1); }
};

// The text state: the blocks, the line count and the last block found (lines are mostly visited in
// order).
// Room left open inside one long line where it was last edited: typing
// into the line then moves only the bytes between one edit and the next,
// where closing the room each time would move the rest of the line.  The
// block's line ends count the room's bytes; everything but the edits of
// that line and line_part closes it first.
struct Gap {
    int32_t line = -1;  // -1: no room open
    uint32_t at = 0;    // the block offset where the room begins
    uint32_t size = 0;
};

struct Store {
    std::vector<Block> blocks;
    int32_t lines = 0;
    Gap gap;
    size_t cache_block = 0;
    int32_t cache_first = 0;
    long alloc_budget = -1;
    ChangeObserver observer = nullptr;
    ~Store();
};
Store st;

bool may_alloc() {
    if (st.alloc_budget == 0) return false;
    if (st.alloc_budget > 0) --st.alloc_budget;
    return true;
}

void* store_realloc(void* p, size_t n) {
    if (!may_alloc()) return nullptr;
    return std::realloc(p, n == 0 ? 1 : n);
}

void free_block(Block& b) {
    if (b.mapped)
        munmap(b.bytes, kBlockFill);
    else
        std::free(b.bytes);
    std::free(b.ends);
    b = Block{};
}

// The text is freed at the end of the program too, so a leak checker sees
// only real leaks.
Store::~Store() {
    for (Block& b : blocks) free_block(b);
}

// Room for need bytes in b; false when memory ran out or a block's offsets
// (32 bits) cannot reach that far.
bool reserve_bytes(Block& b, uint64_t need) {
    if (need <= b.cap) return true;
    if (need > UINT32_MAX) return false;
    // A new block gets its exact size; a growing one room for more, an
    // eighth of its size for a large one, so typing into a long line copies
    // it seldom.
    uint64_t cap = b.cap == 0 ? need : need + std::max<uint64_t>(kGrowSlack, need / 8);
    if (cap > UINT32_MAX) cap = UINT32_MAX;
    if (b.mapped) {
        // A block of a load grows on the heap.
        if (!may_alloc()) return false;
        char* p = static_cast<char*>(std::malloc(cap));
        if (p == nullptr) return false;
        std::memcpy(p, b.bytes, b.used);
        munmap(b.bytes, kBlockFill);
        b.mapped = false;
        b.bytes = p;
        b.cap = static_cast<uint32_t>(cap);
        return true;
    }
    char* p = static_cast<char*>(store_realloc(b.bytes, cap));
    if (p == nullptr) return false;
    b.bytes = p;
    b.cap = static_cast<uint32_t>(cap);
    return true;
}

bool reserve_ends(Block& b, int32_t need) {
    if (need <= b.ends_cap) return true;
    int32_t cap = need + need / 4 + 16;
    uint32_t* p = static_cast<uint32_t*>(store_realloc(b.ends, sizeof(uint32_t) * cap));
    if (p == nullptr) return false;
    b.ends = p;
    b.ends_cap = cap;
    return true;
}

// Finds the block of line n (0 <= n < lines): its index and its first line.
void locate(int32_t n, size_t* bi, int32_t* first) {
    assert(n >= 0 && n < st.lines);
    size_t b = st.cache_block;
    int32_t f = st.cache_first;
    if (b >= st.blocks.size()) {
        b = 0;
        f = 0;
    }
    while (n < f) {
        --b;
        f -= st.blocks[b].nlines;
    }
    while (n >= f + st.blocks[b].nlines) {
        f += st.blocks[b].nlines;
        ++b;
    }
    st.cache_block = b;
    st.cache_first = f;
    *bi = b;
    *first = f;
}

void forget_cache() {
    st.cache_block = 0;
    st.cache_first = 0;
}

// Closes the open room, if any: the bytes after it move down over it.
void close_gap() {
    Gap& g = st.gap;
    if (g.line < 0) return;
    size_t bi;
    int32_t first;
    const int32_t n = g.line;
    g.line = -1;
    locate(n, &bi, &first);
    Block& b = st.blocks[bi];
    std::memmove(b.bytes + g.at, b.bytes + g.at + g.size, b.used - (g.at + g.size));
    b.used -= g.size;
    for (int32_t k = n - first; k < b.nlines; ++k) b.ends[k] -= g.size;
    g = Gap{};
}

// The block of line n with its room (open or not) at logical offset pos of
// the line, at least need bytes large; false when memory ran out (the room
// is then closed and the text as it was).
bool gap_at(int32_t n, int32_t pos, uint32_t need, Block** out) {
    Gap& g = st.gap;
    if (g.line != n) close_gap();
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    Block& b = st.blocks[bi];
    const int32_t i = n - first;
    const uint32_t at = b.start(i) + static_cast<uint32_t>(pos);
    if (g.line == n) {
        // Move the room to pos: the bytes between go to its other side.
        // What the room held is cleared, so that a read that wrongly took
        // it for text would see NULs, not a stale copy of the bytes moved.
        if (at < g.at) {
            const uint32_t d = g.at - at;
            std::memmove(b.bytes + at + g.size, b.bytes + at, d);
            std::memset(b.bytes + at, 0, std::min(d, g.size));
            g.at = at;
        } else if (at > g.at) {
            const uint32_t d = at - g.at;
            std::memmove(b.bytes + g.at, b.bytes + g.at + g.size, d);
            std::memset(b.bytes + at + g.size - std::min(d, g.size), 0, std::min(d, g.size));
            g.at = at;
        }
        if (g.size >= need) {
            *out = &b;
            return true;
        }
    }
    // Open a room (or make the open one larger) at pos.
    const uint32_t have = g.line == n ? g.size : 0;
    const uint32_t want = std::max(need, kGapRoom);
    const uint32_t more = want - have;
    if (!reserve_bytes(b, uint64_t{b.used} + more)) {
        close_gap();
        return false;
    }
    std::memmove(b.bytes + at + want, b.bytes + at + have, b.used - (at + have));
    std::memset(b.bytes + at + have, 0, more);
    b.used += more;
    for (int32_t k = i; k < b.nlines; ++k) b.ends[k] += more;
    g.line = n;
    g.at = at;
    g.size = want;
    *out = &b;
    return true;
}

// Resizes line i of block b by delta bytes at byte offset at (inside the
// line), moving what follows; the caller fills the new room.
bool resize_in_block(Block& b, int32_t i, uint32_t at, int64_t delta) {
    if (delta > 0 && !reserve_bytes(b, b.used + static_cast<uint64_t>(delta))) return false;
    std::memmove(b.bytes + at + delta, b.bytes + at, b.used - at);
    b.used = static_cast<uint32_t>(b.used + delta);
    for (int32_t k = i; k < b.nlines; ++k) b.ends[k] += static_cast<uint32_t>(delta);
    return true;
}

// Splits block bi after its line keep (0 < keep < nlines) into two blocks.
bool split_block(size_t bi, int32_t keep) {
    close_gap();
    Block& b = st.blocks[bi];
    assert(keep > 0 && keep < b.nlines);
    Block nb;
    uint32_t cut = b.end(keep - 1);
    int32_t moved = b.nlines - keep;
    if (!reserve_bytes(nb, uint64_t{b.used} - cut) || !reserve_ends(nb, moved)) {
        free_block(nb);
        return false;
    }
    std::memcpy(nb.bytes, b.bytes + cut, b.used - cut);
    nb.used = b.used - cut;
    for (int32_t k = 0; k < moved; ++k) nb.ends[k] = b.ends[keep + k] - cut;
    nb.nlines = moved;
    b.used = cut;
    b.nlines = keep;
    st.blocks.insert(st.blocks.begin() + static_cast<long>(bi) + 1, nb);
    forget_cache();
    return true;
}

void maybe_split(size_t bi) {
    Block& b = st.blocks[bi];
    if (b.used > kBlockSplit && b.nlines > 1) split_block(bi, b.nlines / 2);
}

void notify(ChangeKind kind, int32_t line, int32_t pos, int32_t count, std::string_view removed,
            std::string_view inserted) {
    if (st.observer == nullptr) return;
    Change c{kind, line, pos, count, removed, inserted};
    st.observer(c);
}

// Replaces len bytes at pos of line n by bytes; the building block of the
// one-line operations.
bool change_bytes(int32_t n, int32_t pos, int32_t len, std::string_view bytes) {
    close_gap();
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    Block& b = st.blocks[bi];
    int32_t i = n - first;
    uint32_t at = b.start(i) + static_cast<uint32_t>(pos);
    int64_t delta = static_cast<int64_t>(bytes.size()) - len;
    if (delta != 0 && !resize_in_block(b, i, at + static_cast<uint32_t>(len), delta)) return false;
    if (!bytes.empty()) std::memcpy(b.bytes + at, bytes.data(), bytes.size());
    maybe_split(bi);
    return true;
}

bool valid_line(int32_t n) { return n >= 0 && n < st.lines; }

// A copy of bytes an operation reports; false when memory for it ran out.
bool copy_of(std::string_view bytes, std::string* out) {
    try {
        out->assign(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Bytes of text sampled to find the needle's rarest byte.
constexpr uint32_t kSampleBytes = 64u * 1024;
// A rarest byte more common than one in this many bytes gives memmem the scan.
constexpr uint32_t kRareEnough = 16;

// A search for one needle: memchr on the needle's byte that is rarest in a
// sample of the text, then a compare at each hit; memmem when every byte
// of the needle is common.
class Finder {
  public:
    Finder(std::string_view needle, const char* sample, uint32_t n) : needle_(needle) {
        uint32_t count[256] = {};
        if (n > kSampleBytes) n = kSampleBytes;
        for (uint32_t i = 0; i < n; ++i) ++count[static_cast<unsigned char>(sample[i])];
        for (size_t i = 1; i < needle.size(); ++i)
            if (count[static_cast<unsigned char>(needle[i])] <
                count[static_cast<unsigned char>(needle[anchor_])])
                anchor_ = i;
        use_memmem_ = count[static_cast<unsigned char>(needle[anchor_])] * kRareEnough > n;
    }
    // The first occurrence in [h, h + n), or nullptr.
    const char* find(const char* h, size_t n) const {
        if (use_memmem_)
            return static_cast<const char*>(memmem(h, n, needle_.data(), needle_.size()));
        const char* end = h + n;
        const char* p = h + anchor_;
        const char ab = needle_[anchor_];
        while (p < end) {
            const char* q =
                static_cast<const char*>(std::memchr(p, ab, static_cast<size_t>(end - p)));
            if (q == nullptr) return nullptr;
            const char* start = q - anchor_;
            if (start + needle_.size() <= end &&
                std::memcmp(start, needle_.data(), needle_.size()) == 0)
                return start;
            p = q + 1;
        }
        return nullptr;
    }

  private:
    std::string_view needle_;
    size_t anchor_ = 0;
    bool use_memmem_ = false;
};

int32_t clamp_pos(int32_t n, int32_t pos) {
    int32_t len = line_len(n);
    if (pos < 0) return 0;
    return pos > len ? len : pos;
}

// Inserts a line before line n (n == lines: at the end).
bool insert_raw(int32_t n, std::string_view text) {
    if (text.size() > static_cast<size_t>(kLineBytesMax)) return false;
    close_gap();
    if (st.blocks.empty()) st.blocks.emplace_back();
    size_t bi;
    int32_t i;
    if (n == st.lines) {
        bi = st.blocks.size() - 1;
        i = st.blocks[bi].nlines;
    } else {
        int32_t first;
        locate(n, &bi, &first);
        i = n - first;
    }
    Block& b = st.blocks[bi];
    uint32_t need = static_cast<uint32_t>(text.size()) + 1;
    if (!reserve_ends(b, b.nlines + 1) || !reserve_bytes(b, uint64_t{b.used} + need)) return false;
    uint32_t at = b.start(i);
    std::memmove(b.bytes + at + need, b.bytes + at, b.used - at);
    if (!text.empty()) std::memcpy(b.bytes + at, text.data(), text.size());
    b.bytes[at + text.size()] = '\0';
    b.used += need;
    std::memmove(b.ends + i + 1, b.ends + i, sizeof(uint32_t) * (b.nlines - i));
    b.ends[i] = at;  // adjusted with the others below
    ++b.nlines;
    for (int32_t k = i; k < b.nlines; ++k) b.ends[k] += need;
    ++st.lines;
    maybe_split(bi);
    return true;
}

void delete_raw(int32_t n) {
    close_gap();
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    Block& b = st.blocks[bi];
    int32_t i = n - first;
    uint32_t s = b.start(i);
    uint32_t e = b.end(i);
    uint32_t gone = e - s;
    std::memmove(b.bytes + s, b.bytes + e, b.used - e);
    b.used -= gone;
    std::memmove(b.ends + i, b.ends + i + 1, sizeof(uint32_t) * (b.nlines - i - 1));
    --b.nlines;
    for (int32_t k = i; k < b.nlines; ++k) b.ends[k] -= gone;
    --st.lines;
    if (b.nlines == 0) {
        free_block(b);
        st.blocks.erase(st.blocks.begin() + static_cast<long>(bi));
        forget_cache();
    }
}

}  // namespace

void set_change_observer(ChangeObserver observer) { st.observer = observer; }

void store_reset() {
    st.gap = Gap{};
    for (Block& b : st.blocks) free_block(b);
    st.blocks.clear();
    st.lines = 0;
    st.cache_block = 0;
    st.cache_first = 0;
    st.alloc_budget = -1;
}

int32_t store_lines() { return st.lines; }
void store_fail_after(long n) { st.alloc_budget = n; }

const char* line_text(int32_t n) {
    if (!valid_line(n)) return "";
    if (n == st.gap.line) close_gap();
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    return st.blocks[bi].bytes + st.blocks[bi].start(n - first);
}

int32_t line_len(int32_t n) {
    if (!valid_line(n)) return 0;
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    const Block& b = st.blocks[bi];
    const uint32_t room = n == st.gap.line ? st.gap.size : 0;
    return static_cast<int32_t>(b.end(n - first) - b.start(n - first) - 1 - room);
}

std::string_view line_view(int32_t n) {
    if (!valid_line(n)) return {};
    if (n == st.gap.line) close_gap();
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    const Block& b = st.blocks[bi];
    uint32_t s = b.start(n - first);
    return {b.bytes + s, static_cast<size_t>(b.end(n - first) - s - 1)};
}

std::string_view line_part(int32_t n, int32_t from, int32_t to) {
    if (!valid_line(n)) return {};
    const int32_t len = line_len(n);
    if (to > len) to = len;
    if (from < 0) from = 0;
    if (from >= to) return {};
    size_t bi;
    int32_t first;
    locate(n, &bi, &first);
    Block* b = &st.blocks[bi];
    uint32_t s = b->start(n - first);
    if (n == st.gap.line) {
        const int32_t g = static_cast<int32_t>(st.gap.at - s);  // the room's offset in the line
        if (g > from && g < to) {
            // Move the room out of the part, to its nearer end.
            gap_at(n, to - g <= g - from ? to : from, 0, &b);
            s = b->start(n - first);
        }
        if (from >= static_cast<int32_t>(st.gap.at - s)) s += st.gap.size;
    }
    return {b->bytes + s + from, static_cast<size_t>(to - from)};
}

void each_line(const std::function<bool(std::string_view)>& fn) {
    close_gap();
    for (const Block& b : st.blocks)
        for (int32_t i = 0; i < b.nlines; ++i) {
            uint32_t s = b.start(i);
            if (!fn(std::string_view(b.bytes + s, b.end(i) - s - 1))) return;
        }
}

EditStatus insert_bytes(int32_t line, int32_t pos, std::string_view bytes) {
    if (!valid_line(line)) return EditStatus::BadPosition;
    pos = clamp_pos(line, pos);
    const int32_t len = line_len(line);
    if (len + static_cast<int64_t>(bytes.size()) > kLineBytesMax) return EditStatus::NoMemory;
    if (len >= kGapLine) {
        Block* b = nullptr;
        if (!gap_at(line, pos, static_cast<uint32_t>(bytes.size()), &b))
            return EditStatus::NoMemory;
        std::memcpy(b->bytes + st.gap.at, bytes.data(), bytes.size());
        st.gap.at += static_cast<uint32_t>(bytes.size());
        st.gap.size -= static_cast<uint32_t>(bytes.size());
    } else if (!change_bytes(line, pos, 0, bytes)) {
        return EditStatus::NoMemory;
    }
    notify(ChangeKind::InsertBytes, line, pos, 0, {}, bytes);
    return EditStatus::Done;
}

EditStatus delete_range(int32_t line, int32_t pos, int32_t count) {
    if (!valid_line(line)) return EditStatus::BadPosition;
    pos = clamp_pos(line, pos);
    int32_t len = line_len(line);
    if (count > len - pos) count = len - pos;
    if (count <= 0) return EditStatus::Done;
    std::string removed;
    if (len >= kGapLine) {
        Block* b = nullptr;
        if (!gap_at(line, pos, 0, &b)) return EditStatus::NoMemory;
        // The removed bytes follow the room, which takes them in.
        if (!copy_of(std::string_view(b->bytes + st.gap.at + st.gap.size,
                                      static_cast<size_t>(count)),
                     &removed))
            return EditStatus::NoMemory;
        st.gap.size += static_cast<uint32_t>(count);
    } else {
        if (!copy_of(std::string_view(line_text(line) + pos, static_cast<size_t>(count)),
                     &removed))
            return EditStatus::NoMemory;
        change_bytes(line, pos, count, {});  // shrinking needs no memory
    }
    notify(ChangeKind::DeleteBytes, line, pos, 0, removed, {});
    return EditStatus::Done;
}

EditStatus replace_line(int32_t line, std::string_view text) {
    if (!valid_line(line)) return EditStatus::BadPosition;
    if (text.size() > static_cast<size_t>(kLineBytesMax)) return EditStatus::NoMemory;
    std::string removed;
    if (!copy_of(line_view(line), &removed)) return EditStatus::NoMemory;
    if (!change_bytes(line, 0, line_len(line), text)) return EditStatus::NoMemory;
    notify(ChangeKind::ReplaceLine, line, 0, 0, removed, text);
    return EditStatus::Done;
}

EditStatus split_line(int32_t line, int32_t pos) {
    if (!valid_line(line)) return EditStatus::BadPosition;
    pos = clamp_pos(line, pos);
    std::string tail;
    if (!copy_of(std::string_view(line_text(line) + pos, static_cast<size_t>(line_len(line) - pos)),
                 &tail))
        return EditStatus::NoMemory;
    if (!insert_raw(line + 1, tail)) return EditStatus::NoMemory;
    change_bytes(line, pos, static_cast<int32_t>(tail.size()), {});
    notify(ChangeKind::SplitLine, line, pos, 1, {}, tail);
    return EditStatus::Done;
}

EditStatus join_line(int32_t line) {
    if (!valid_line(line) || !valid_line(line + 1)) return EditStatus::BadPosition;
    int32_t len = line_len(line);
    if (len + static_cast<int64_t>(line_len(line + 1)) > kLineBytesMax) return EditStatus::NoMemory;
    std::string next;
    if (!copy_of(line_view(line + 1), &next)) return EditStatus::NoMemory;
    if (!change_bytes(line, len, 0, next)) return EditStatus::NoMemory;
    delete_raw(line + 1);
    notify(ChangeKind::JoinLines, line, len, 1, next, {});
    return EditStatus::Done;
}

EditStatus insert_line(int32_t line, std::string_view text) {
    if (line < 0 || line > st.lines) return EditStatus::BadPosition;
    if (!insert_raw(line, text)) return EditStatus::NoMemory;
    notify(ChangeKind::InsertLines, line, 0, 1, {}, text);
    return EditStatus::Done;
}

EditStatus remove_line(int32_t line) {
    if (!valid_line(line)) return EditStatus::BadPosition;
    std::string removed;
    if (!copy_of(line_view(line), &removed)) return EditStatus::NoMemory;
    delete_raw(line);
    notify(ChangeKind::DeleteLines, line, 0, 1, removed, {});
    return EditStatus::Done;
}

namespace {

// Huge pages for the blocks of a load, as long as the system gives them at
// once.  Where free huge pages are short, the kernel compacts memory while
// the page is faulted in (with the "madvise" defrag setting), which made a
// load of 800 MB take three times as long as one on small pages.  So each
// block's pages are faulted in at once (one call instead of a fault per
// 4 KB page) and timed: a block that took longer than small pages would
// have turns huge pages off for the next kHugeRest blocks.
constexpr long kHugeStallNs = 1000000;  // small pages fill a block in about 1.5 ms
constexpr int kHugeRest = 64;           // blocks (128 MB) on small pages after a stall

// Read and set by the thread that faults blocks in ahead of a load too.
struct HugePages {
    std::atomic<int> rest{0};  // blocks still to be mapped on small pages
};
HugePages huge;

long elapsed_ns(const timespec& t0) {
    timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (t1.tv_sec - t0.tv_sec) * 1000000000L + (t1.tv_nsec - t0.tv_nsec);
}

// A fresh mapping of kBlockFill bytes, on huge pages where the system has
// them to spare; with populate, its pages are faulted in before it is
// returned.  nullptr when memory ran out.
void* map_fill_block(bool populate) {
    // Two huge pages of address space, of which an aligned one is kept.
    const size_t span = 2 * static_cast<size_t>(kBlockFill);
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (a + kBlockFill - 1) & ~static_cast<uintptr_t>(kBlockFill - 1);
    if (aligned > a) munmap(raw, aligned - a);
    size_t tail = a + span - (aligned + kBlockFill);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + kBlockFill), tail);
    void* p = reinterpret_cast<void*>(aligned);
    const bool use_huge = huge.rest == 0;
    if (use_huge)
        madvise(p, kBlockFill, MADV_HUGEPAGE);
    else
        --huge.rest;
#ifdef MADV_POPULATE_WRITE
    if (populate) {
        timespec t0;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        // A kernel without it faults the pages in as they are written.
        if (madvise(p, kBlockFill, MADV_POPULATE_WRITE) != 0 && errno == ENOMEM) {
            munmap(p, kBlockFill);
            return nullptr;
        }
        if (use_huge && elapsed_ns(t0) > kHugeStallNs) huge.rest = kHugeRest;
    }
#else
    (void)populate;
#endif
    return p;
}

// Blocks of a load mapped and faulted in on threads of their own, a few
// ahead of the lines that fill them, so the system's handing out of pages
// (on small pages most of a large load's time) goes on while the file is
// read and cut into lines.  They run ahead by as many blocks as were
// taken, up to kFillAhead, and make no more than the blocks the bytes
// still to come fill, where those are known: the blocks made for nothing
// would count in the load's memory.
constexpr size_t kFillAhead = 8;  // 16 MB: a few blocks' faulting time ahead of the reader
constexpr int kFillThreads =
    2;  // one thread on small pages fills blocks slower than lines fill them

class FillAhead {
  public:
    // limit: the most blocks to make.
    explicit FillAhead(size_t limit) : limit_(limit) {}
    FillAhead(const FillAhead&) = delete;
    FillAhead& operator=(const FillAhead&) = delete;
    ~FillAhead() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wanted_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        for (void* p : ready_) munmap(p, kBlockFill);
    }

    // A block mapped with its pages in; nullptr when memory ran out.
    void* take() {
        if (!started_) start();
        if (!threads_[0].joinable()) return map_fill_block(true);
        void* p;
        {
            std::unique_lock<std::mutex> lock(m_);
            ++taken_;
            if (ready_.empty() && making_ == 0 && produced_ >= limit_) {
                // More blocks than were foreseen (the file grew): made here.
                lock.unlock();
                return map_fill_block(true);
            }
            wanted_.notify_one();
            made_.wait(lock, [this] { return !ready_.empty() || failed_; });
            if (ready_.empty()) return nullptr;
            p = ready_.front();
            ready_.pop_front();
        }
        wanted_.notify_one();
        return p;
    }

  private:
    void start() {
        started_ = true;
        try {
            for (std::thread& t : threads_) t = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread: each block is faulted in when it is taken (or by
            // the threads there are).
        }
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wanted_.wait(lock, [this] {
                return stop_ || failed_ ||
                       (ready_.size() + making_ < std::min(kFillAhead, taken_) &&
                        produced_ < limit_);
            });
            if (stop_ || failed_) return;
            ++making_;
            ++produced_;
            lock.unlock();
            void* p = map_fill_block(true);
            lock.lock();
            --making_;
            if (p == nullptr) {
                failed_ = true;
                made_.notify_one();
                return;
            }
            ready_.push_back(p);
            made_.notify_one();
        }
    }

    std::thread threads_[kFillThreads];
    bool started_ = false;
    std::mutex m_;
    std::condition_variable wanted_, made_;
    std::deque<void*> ready_;  // blocks faulted in, not yet taken
    size_t taken_ = 0;         // blocks asked for so far
    size_t produced_ = 0;      // blocks made or being made so far
    const size_t limit_;
    size_t making_ = 0;    // blocks being faulted in
    bool failed_ = false;  // a mapping failed: no more blocks
    bool stop_ = false;
};

}  // namespace

// The batch is a list of filled blocks; insert_batch splices them in.  The
// bytes of a line being added in parts (open) stand at the end of the last
// block, not yet ended by a NUL.
struct LineBatch::Impl {
    std::vector<Block> blocks;
    int32_t lines = 0;
    uint32_t open = 0;                 // bytes of the open line so far
    std::unique_ptr<FillAhead> ahead;  // from the batch's second block on
    uint64_t expected = UINT64_MAX;    // bytes still to come when the batch began
};

LineBatch::LineBatch() : impl_(new Impl) {}
LineBatch::~LineBatch() {
    clear();
    delete impl_;
}
int32_t LineBatch::lines() const { return impl_->lines; }
void LineBatch::expect(uint64_t bytes) { impl_->expected = bytes; }
void LineBatch::clear() {
    impl_->ahead.reset();
    for (Block& b : impl_->blocks) free_block(b);
    impl_->blocks.clear();
    impl_->lines = 0;
    impl_->open = 0;
}

namespace {

// The last block of a batch is done with: its tables get their exact size.
void close_block(Block& b) {
    if (b.ends_cap > b.nlines && b.nlines > 0) {
        void* p = std::realloc(b.ends, sizeof(uint32_t) * b.nlines);
        if (p != nullptr) {
            b.ends = static_cast<uint32_t*>(p);
            b.ends_cap = b.nlines;
        }
    }
    if (!b.mapped && b.cap > b.used && b.used > 0) {
        void* p = std::realloc(b.bytes, b.used);
        if (p != nullptr) {
            b.bytes = static_cast<char*>(p);
            b.cap = b.used;
        }
    }
}

// Room for need more bytes at the end of the batch's last block, with the
// open line's bytes (the last open of them) kept at the end.  A block full
// of other lines is closed and the open line moves to a new block; a line
// larger than a fill block grows on the heap, doubling.
bool batch_room(std::vector<Block>& bl, std::unique_ptr<FillAhead>& ahead, uint64_t expected,
                uint32_t open, uint64_t need) {
    if (!bl.empty() && bl.back().used + need <= bl.back().cap) return true;
    const uint64_t line = open + need;
    if (line > static_cast<uint64_t>(kLineBytesMax) + 1) return false;
    if (!may_alloc()) return false;
    if (!bl.empty() && bl.back().nlines == 0 && !bl.back().mapped) {
        // A block of the open line alone: it grows in place (a large block
        // is moved by the system's page tables, not copied).
        Block& b = bl.back();
        uint64_t cap = std::max<uint64_t>(2 * static_cast<uint64_t>(b.cap), b.used + need);
        cap = std::min<uint64_t>(cap, UINT32_MAX);
        char* p = static_cast<char*>(std::realloc(b.bytes, cap));
        if (p == nullptr) return false;
        b.bytes = p;
        b.cap = static_cast<uint32_t>(cap);
        return true;
    }
    Block nb;
    if (line > kBlockFill) {
        uint64_t cap = std::min<uint64_t>(2 * line, UINT32_MAX);
        nb.bytes = static_cast<char*>(std::malloc(cap));
        if (nb.bytes == nullptr) return false;
        nb.cap = static_cast<uint32_t>(cap);
    } else {
        // A batch's first block fills as it is written: a small file
        // costs only the pages it needs.
        if (bl.empty()) {
            nb.bytes = static_cast<char*>(map_fill_block(false));
        } else {
            if (!ahead) {
                try {
                    // The first block was made here: with the blocks the
                    // rest of the bytes fill, the room a line cut at a
                    // block's end leaves is made up for (or the last block
                    // is made when it is needed).
                    const size_t limit = expected == UINT64_MAX
                                             ? SIZE_MAX
                                             : static_cast<size_t>(expected / kBlockFill);
                    ahead = std::make_unique<FillAhead>(limit);
                } catch (const std::bad_alloc&) {
                    return false;
                }
            }
            nb.bytes = static_cast<char*>(ahead->take());
        }
        if (nb.bytes == nullptr) return false;
        nb.cap = kBlockFill;
        nb.mapped = true;
    }
    if (!bl.empty()) {
        Block& last = bl.back();
        std::memcpy(nb.bytes, last.bytes + last.used - open, open);
        nb.used = open;
        last.used -= open;
        if (last.nlines == 0) {
            free_block(last);
            bl.pop_back();
        } else {
            close_block(last);
        }
    }
    bl.push_back(nb);
    return true;
}

}  // namespace

bool LineBatch::append(const char* bytes, size_t len) {
    std::vector<Block>& bl = impl_->blocks;
    if (len == 0) return true;
    if (!batch_room(bl, impl_->ahead, impl_->expected, impl_->open, len)) return false;
    Block& b = bl.back();
    std::memcpy(b.bytes + b.used, bytes, len);
    b.used += static_cast<uint32_t>(len);
    impl_->open += static_cast<uint32_t>(len);
    return true;
}

bool LineBatch::end_line() {
    std::vector<Block>& bl = impl_->blocks;
    if (!batch_room(bl, impl_->ahead, impl_->expected, impl_->open, 1)) return false;
    Block& b = bl.back();
    if (b.nlines == b.ends_cap) {
        int32_t cap = b.ends_cap == 0 ? (b.mapped ? kFillEnds : 16) : b.ends_cap * 2;
        if (!may_alloc()) return false;
        void* p = std::realloc(b.ends, sizeof(uint32_t) * cap);
        if (p == nullptr) return false;
        b.ends = static_cast<uint32_t*>(p);
        b.ends_cap = cap;
    }
    b.bytes[b.used++] = '\0';
    b.ends[b.nlines++] = b.used;
    impl_->open = 0;
    ++impl_->lines;
    return true;
}

bool LineBatch::add(const char* bytes, size_t len) {
    // The bytes and the NUL must fit together, so the line is not moved
    // between blocks after its bytes were copied.
    if (len + 1 > static_cast<size_t>(kLineBytesMax) + 1) return false;
    if (impl_->open == 0 && !batch_room(impl_->blocks, impl_->ahead, impl_->expected, 0, len + 1))
        return false;
    return append(bytes, len) && end_line();
}

bool LineBatch::add_run(const char* bytes, const uint32_t* ends, int32_t count) {
    assert(impl_->open == 0);
    std::vector<Block>& bl = impl_->blocks;
    uint32_t base = 0;  // offset of the first line not yet added
    int32_t i = 0;
    while (i < count) {
        uint32_t room = bl.empty() ? 0 : bl.back().cap - bl.back().used;
        // The lines that fit: mostly all of them, else found by halving.
        int32_t j = count;
        if (ends[count - 1] - base > room)
            j = static_cast<int32_t>(std::upper_bound(ends + i, ends + count, base + room) - ends);
        if (j == i) {
            // The next line opens a new block.
            if (!add(bytes + base, ends[i] - base - 1)) return false;
            base = ends[i++];
            continue;
        }
        Block& b = bl.back();
        if (b.nlines + (j - i) > b.ends_cap) {
            int32_t cap = b.ends_cap == 0 ? kFillEnds : b.ends_cap * 2;
            if (cap < b.nlines + (j - i)) cap = b.nlines + (j - i);
            if (!may_alloc()) return false;
            void* p = std::realloc(b.ends, sizeof(uint32_t) * cap);
            if (p == nullptr) return false;
            b.ends = static_cast<uint32_t*>(p);
            b.ends_cap = cap;
        }
        const uint32_t size = ends[j - 1] - base;
        std::memcpy(b.bytes + b.used, bytes + base, size);
        const uint32_t shift = b.used - base;
        for (int32_t k = i; k < j; ++k) {
            uint32_t e = ends[k] + shift;
            b.bytes[e - 1] = '\0';
            b.ends[b.nlines++] = e;
        }
        b.used += size;
        impl_->lines += j - i;
        base = ends[j - 1];
        i = j;
    }
    return true;
}

EditStatus insert_batch(int32_t line, LineBatch& batch) {
    if (line < 0 || line > st.lines) return EditStatus::BadPosition;
    close_gap();
    LineBatch::Impl& in = *batch.impl_;
    assert(in.open == 0);
    if (in.lines == 0) return EditStatus::Done;
    size_t at = st.blocks.size();
    if (line < st.lines) {
        size_t bi;
        int32_t first;
        locate(line, &bi, &first);
        at = bi;
        if (line > first) {
            if (!split_block(bi, line - first)) return EditStatus::NoMemory;
            at = bi + 1;
        }
    }
    int32_t count = in.lines;
    st.blocks.insert(st.blocks.begin() + static_cast<long>(at), in.blocks.begin(), in.blocks.end());
    in.blocks.clear();
    in.ahead.reset();
    in.lines = 0;
    st.lines += count;
    forget_cache();
    // The lines are in the text while the observer runs; a copy of a whole
    // file would double the memory of a load.
    notify(ChangeKind::InsertLines, line, 0, count, {}, {});
    return EditStatus::Done;
}

bool find_text(std::string_view needle, int32_t line, int32_t pos, bool backward,
               int32_t* found_line, int32_t* found_pos) {
    if (!valid_line(line)) return false;
    if (needle.empty()) {
        int32_t n = line;
        if (pos > line_len(n)) {
            n = backward ? n - 1 : n + 1;
            pos = 0;
        }
        if (!valid_line(n)) return false;
        *found_line = n;
        *found_pos = pos < 0 ? 0 : pos;
        return true;
    }
    close_gap();
    size_t bi;
    int32_t first;
    locate(line, &bi, &first);
    int32_t i = line - first;
    if (backward) {
        for (int32_t n = line; n >= 0; --n) {
            std::string_view t = line_view(n);
            int32_t from = n == line ? pos : 0;
            if (from < 0) from = 0;
            if (static_cast<size_t>(from) > t.size()) continue;
            size_t k = t.find(needle, static_cast<size_t>(from));
            if (k != std::string_view::npos) {
                *found_line = n;
                *found_pos = static_cast<int32_t>(k);
                return true;
            }
        }
        return false;
    }
    // Forward: one scan over the rest of each block; the NULs between the
    // lines keep a match inside one line.
    const Finder finder(needle, st.blocks[bi].bytes, st.blocks[bi].used);
    uint32_t from = st.blocks[bi].start(i);
    if (pos > 0) {
        if (pos > line_len(line)) {
            from = st.blocks[bi].end(i);
            ++i;
        } else {
            from += static_cast<uint32_t>(pos);
        }
    }
    for (; bi < st.blocks.size(); ++bi) {
        const Block& b = st.blocks[bi];
        if (from < b.used) {
            const char* hit = finder.find(b.bytes + from, b.used - from);
            if (hit != nullptr) {
                uint32_t off = static_cast<uint32_t>(hit - b.bytes);
                // The line holding off: the first whose end passes it.
                int32_t lo = i, hi = b.nlines - 1;
                while (lo < hi) {
                    int32_t mid = (lo + hi) / 2;
                    if (b.end(mid) <= off)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                *found_line = first + lo;
                *found_pos = static_cast<int32_t>(off - b.start(lo));
                return true;
            }
        }
        first += b.nlines;
        i = 0;
        from = 0;
    }
    return false;
}

namespace {

// The start of the run of bytes with bit 7 set that ends at i - 1 (i when
// text[i - 1] has it clear, 0 when the run reaches the start): after a byte
// with bit 7 clear a character always begins, since such a byte ends the
// character it belongs to.  Eight bytes at a time.
int32_t high_run_start(const char* text, int32_t i) {
    int32_t k = i - 1;  // text[k..i-2] is the run found so far
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    while (k >= 8) {
        uint64_t w;
        std::memcpy(&w, text + k - 8, 8);
        if ((w & kHigh) != kHigh) break;
        k -= 8;
    }
    while (k > 0 && (static_cast<unsigned char>(text[k - 1]) & 0x80) != 0) --k;
    return k;
}

}  // namespace

// From the start of the run before i, characters are pairs: an even
// distance lands i after a pair, an odd one after a single byte (a lone
// high byte at the end of a line, or i inside a pair).  This is the step
// that walking forward from the start of the line gives.
int backward_width(const char* text, int32_t i) {
    if (i <= 0) return 1;
    return (i - high_run_start(text, i)) % 2 == 0 ? 2 : 1;
}

int32_t char_start_from(const char* text, int32_t at) {
    if (at <= 0) return 0;
    if ((at - high_run_start(text, at)) % 2 == 0) return at;
    // at is inside the character that starts at at - 1.
    return at - 1 + forward_width(text, at - 1);
}

int32_t last_char_index(std::string_view text) {
    const int32_t len = static_cast<int32_t>(text.size());
    if (len == 0) return -1;
    return len - backward_width(text.data(), len);
}

int32_t last_char_index(const char* text) { return last_char_index(std::string_view(text)); }
