// The viewer's dictionary text, its stop words, the key order and the word
// index with its file "glosa.lex".
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "atomicfile.h"
#include "peldo11.h"
#include "peldo11_parts.h"

namespace peldo {

TextBlock db;
uint32_t diclen = 0;
std::vector<uint32_t> jindex;
int32_t indptr = 0;

namespace {

// Stop words: pointers into kStopWordText with their lengths.
const char* exlist[kMaxStopWords];
int16_t exlens[kMaxStopWords];
int16_t excount = -1;
int16_t exlongest = 0;  // the length of the longest stop word

constexpr unsigned char fold(unsigned char c) {
    if (c == 0xA5) return 0xA4;
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    return c;
}

constexpr unsigned char lower_ascii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

void say(FILE* stream, const char* text) {
    std::fputs(text, stream);
    std::fflush(stream);
}

}  // namespace

void reset_index_state() {
    db.clear();
    diclen = 0;
    jindex.clear();
    jindex.shrink_to_fit();
    indptr = 0;
    excount = -1;
    exlongest = 0;
}

void peldo_reset() {
    reset_index_state();
    reset_search_state();
    reset_font_state();
    reset_screen_state();
}

// ---- Data files ----------------------------------------------------------

FILE* open_data_file(const char* name, std::string* reason) {
    return open_regular(name, "rb", reason);
}

std::string host_path(const char* name) {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return name;
    std::string dir = buf;
    if (dir != "/") dir += '/';
    return dir + name;
}

void explain_missing(FILE* stream, const char* name, const std::string& reason) {
    std::fprintf(stream, "peldo: %s: %s\n", host_path(name).c_str(), reason.c_str());
    // kanji-setup puts the viewer's data into DRIVE/kanji/viewer, the drive
    // root being $DOSROOT or the home directory.
    const char* root = std::getenv(kDriveRootEnv);
    if (root == nullptr || *root == 0) root = std::getenv("HOME");
    std::string dir = root != nullptr && *root != 0 ? std::string(root) + "/kanji/viewer"
                                                    : std::string("~/kanji/viewer");
    std::fprintf(stream,
                 "peldo reads its files from the current directory: run kanji-setup, then start "
                 "peldo in %s (in a build tree: make drive, then start it in build/viewer).\n",
                 dir.c_str());
    std::fflush(stream);
}

// ---- Stop words and key order --------------------------------------------

void ExSet() {
    excount = -1;
    exlongest = 0;
    const char* p = kStopWordText;
    while (*p != 0) {
        while (*p == ' ') ++p;
        if (*p == 0) break;
        const char* w = p;
        while (*p != 0 && *p != ' ') ++p;
        assert(excount + 1 < kMaxStopWords);
        ++excount;
        exlist[excount] = w;
        exlens[excount] = int16_t(p - w);
        if (exlens[excount] > exlongest) exlongest = exlens[excount];
    }
}

int16_t alphaoreuc(unsigned char c) {
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) ? 1 : 0;
}

uint32_t word_length(uint32_t p) {
    uint32_t n = 0;
    while (p + n < db.size() && alphaoreuc(db[p + n])) ++n;
    return n;
}

bool is_stop_word(const unsigned char* w, int len) {
    for (int k = 0; k <= excount; ++k) {
        if (exlens[k] != len) continue;
        int b = 0;
        while (b < len && lower_ascii(w[b]) == (unsigned char)exlist[k][b]) ++b;
        if (b == len) return true;
    }
    return false;
}

namespace {

// Each byte's weight in the key order: its folded value read as signed.
constexpr std::array<int8_t, 256> make_weights() {
    std::array<int8_t, 256> w{};
    for (int c = 0; c < 256; ++c) w[size_t(c)] = int8_t(fold((unsigned char)c));
    return w;
}
constexpr std::array<int8_t, 256> kWeight = make_weights();

// Equal bytes are equal after folding too, so only differing bytes are
// weighed.
inline int16_t compare_keys(const unsigned char* a, const unsigned char* b) {
    for (int i = 0; i < kKeyBytes; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x == 0 || y == 0) return 0;
        if (x != y) {
            int d = int(kWeight[x]) - int(kWeight[y]);
            if (d != 0) return int16_t(d);
        }
    }
    return 0;
}

}  // namespace

int16_t key_compare(const unsigned char* a, const unsigned char* b) { return compare_keys(a, b); }

int16_t Kstrcmp(uint32_t p1, uint32_t p2) {
    assert(p1 + kKeyBytes <= db.size() && p2 + kKeyBytes <= db.size());
    return key_compare(&db[p1], &db[p2]);
}

void Swap(int32_t i, int32_t j) {
    uint32_t t = jindex[i];
    jindex[i] = jindex[j];
    jindex[j] = t;
}

// The ranges are disjoint, so keeping them on a stack instead of recursing
// gives the same order; a stack bounds the depth for long runs of equal keys.
void jqsort(int32_t lhs, int32_t rhs) {
    std::vector<std::pair<int32_t, int32_t>> todo;
    todo.emplace_back(lhs, rhs);
    uint32_t* slot = jindex.data();
    const unsigned char* text = db.data();
    while (!todo.empty()) {
        auto [l, r] = todo.back();
        todo.pop_back();
        if (l >= r) continue;
        Swap(l, l + (r - l) / 2);
        const unsigned char* pivot = text + slot[l];
        int32_t last = l;
        for (int32_t i = l + 1; i <= r; ++i) {
            if (compare_keys(text + slot[i], pivot) < 0) {
                ++last;
                std::swap(slot[last], slot[i]);
            }
        }
        Swap(l, last);
        // Popped last first: l..last-1 is sorted before last+1..r.
        todo.emplace_back(last + 1, r);
        todo.emplace_back(l, last - 1);
    }
}

// ---- Text ----------------------------------------------------------------

// The block is one anonymous mapping that starts a page before the text's
// position 1, so that the file's pages can be mapped over it from there:
// position 0 is the last byte of the first page, and whatever lies past the
// file's last page stays anonymous zeros.
bool TextBlock::allocate(size_t size) {
    clear();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t want = page + (size + page - 1) / page * page;
    void* m = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    region_ = static_cast<unsigned char*>(m);
    region_size_ = want;
    text_ = region_ + page - 1;
    size_ = size;
    return true;
}

bool TextBlock::load_file(int fd, size_t len, size_t size, std::string* reason) {
    if (!allocate(size)) {
        *reason = std::strerror(ENOMEM);
        return false;
    }
    if (len == 0) return true;
    void* at = text_ + 1;
    void* m = mmap(at, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
    if (m == at) return true;
    // Not mappable (a file system without mmap): read it in.
    for (size_t done = 0; done < len;) {
        ssize_t r = read(fd, text_ + 1 + done, len - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            *reason = r < 0 ? std::strerror(errno) : "shorter than its size";
            clear();
            return false;
        }
        done += size_t(r);
    }
    return true;
}

void TextBlock::clear() {
    if (region_ != nullptr) munmap(region_, region_size_);
    region_ = text_ = nullptr;
    region_size_ = size_ = 0;
}

namespace {

// Sets the line feeds before and after a text of size bytes and diclen.
void frame_text(uint64_t size) {
    db[0] = '\n';
    db[size_t(size) + 1] = '\n';
    diclen = uint32_t(size + 1);
}

}  // namespace

bool load_text(const std::string& bytes) {
    if (bytes.size() > kMaxText || !db.allocate(bytes.size() + kTextPad)) return false;
    std::memcpy(db.data() + 1, bytes.data(), bytes.size());
    frame_text(bytes.size());
    return true;
}

// ---- Index ---------------------------------------------------------------

namespace {

// Calls take(start) for every word of the text that gets an index entry, in
// text order.
template <typename F>
void for_each_index_word(F take) {
    const uint32_t L = diclen - 1;
    const unsigned char* text = db.data();
    uint32_t p = 0;
    while (p <= L) {
        if (!alphaoreuc(text[p])) {
            ++p;
            continue;
        }
        uint32_t start = p;
        while (p <= L && alphaoreuc(text[p])) ++p;
        // Only a byte of the walk ends a word, so a word at the very end of
        // a file without a final line feed gets no entry.
        if (p > L) break;
        uint32_t len = p - start;
        if (len <= uint32_t(kShortWord)) continue;
        if (len <= uint32_t(exlongest) && is_stop_word(&text[start], int(len))) continue;
        take(start);
    }
}

// The index file holds little-endian numbers; on a little-endian host the
// table is its own file image.
constexpr bool kLittleHost = std::endian::native == std::endian::little;

}  // namespace

IndexState read_index(const char* path) {
    jindex.clear();
    indptr = 0;
    std::string reason;
    FILE* f = open_data_file(path, &reason);
    if (f == nullptr) return IndexState::missing;
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && st.st_size >= 4;
    size_t count = ok ? size_t(st.st_size / 4) : 0;
    if (ok) {
        jindex.resize(count);
        ok = std::fread(jindex.data(), 4, count, f) == count;
    }
    std::fclose(f);
    if (!ok) {
        jindex.clear();
        return IndexState::stale;
    }
    if (!kLittleHost)
        for (uint32_t& v : jindex) v = le32_get(reinterpret_cast<const unsigned char*>(&v));
    // A position outside the file's bytes 1..L would send the listing out of
    // the text: such a file cannot belong to this dictionary.
    uint32_t last = diclen - 1;
    bool fits = jindex[0] == diclen;
    for (size_t k = 1; fits && k < count; ++k) fits = jindex[k] >= 1 && jindex[k] <= last;
    if (!fits) {
        jindex.clear();
        return IndexState::stale;
    }
    indptr = int32_t(count - 1);
    return IndexState::valid;
}

int build_index() {
    say(stdout, " Parsing.... ");
    // Counting first lets the table be had in one piece of the exact size.
    uint64_t n = 0;
    for_each_index_word([&](uint32_t) { ++n; });
    if (n > uint64_t(kMaxEntries)) {
        say(stdout, "Index table overflow. Dictionary too large?\n");
        return 1;
    }
    try {
        jindex.assign(size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        say(stdout, "Index table overflow. Dictionary too large?\n");
        return 1;
    }
    size_t k = 0;
    for_each_index_word([&](uint32_t start) { jindex[++k] = start; });
    indptr = int32_t(n);
    std::printf("Index entries: %d  \nSorting ......", int(indptr));
    std::fflush(stdout);
    jqsort(1, indptr);
    say(stdout, "Sorted\n");
    jindex[0] = diclen;
    if (!write_index(kIndexName)) return 1;
    return kGoOn;
}

bool write_index(const char* path) {
    size_t bytes = 4 * (size_t(indptr) + 1);
    std::vector<unsigned char> swapped;
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(jindex.data());
    if (!kLittleHost) {
        swapped.resize(bytes);
        for (size_t k = 0; k <= size_t(indptr); ++k) le32_put(&swapped[4 * k], jindex[k]);
        raw = swapped.data();
    }
    AtomicFile f;
    std::string reason;
    if (!atomic_open(f, path, &reason)) {
        std::fputs("\nCannot open GLOSA.lex output file\n", stdout);
        std::printf("peldo: %s: %s\n", host_path(path).c_str(), reason.c_str());
        std::fflush(stdout);
        return false;
    }
    if (std::fwrite(raw, 1, bytes, f.fp) != bytes && f.err == 0) f.err = errno;
    if (!atomic_commit(f, &reason)) {
        std::fputs("\nCannot write GLOSA.lex output file\n", stdout);
        std::printf("peldo: %s: %s\n", host_path(path).c_str(), reason.c_str());
        std::fflush(stdout);
        return false;
    }
    return true;
}

int DicLoad() {
    indptr = 1;
    say(stdout, "\n Loading Dictionary and Kanji/Kana font files.  Please wait.....\n\n");
    std::string reason;
    FILE* f = open_data_file(kGlosaName, &reason);
    if (f == nullptr) {
        std::fputs("\nCannot open GLOSA file\n", stdout);
        explain_missing(stdout, kGlosaName, reason);
        return 1;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || uint64_t(st.st_size) > kMaxText) {
        std::fclose(f);
        say(stderr, "farcalloc() for dictionary failed.\n");
        return 1;
    }
    size_t len = size_t(st.st_size);
    bool read_ok = db.load_file(fileno(f), len, len + kTextPad, &reason);
    std::fclose(f);
    if (!read_ok) {
        // No half-read text is left behind.
        diclen = 0;
        if (reason == std::strerror(ENOMEM)) {
            say(stderr, "farcalloc() for dictionary failed.\n");
            return 1;
        }
        std::fputs("\nCannot read GLOSA file\n", stdout);
        std::printf("peldo: %s: %s\n", host_path(kGlosaName).c_str(), reason.c_str());
        std::fflush(stdout);
        return 1;
    }
    frame_text(len);
    std::printf(" Dictionary size: %ld bytes.\n ", long(diclen));
    std::fflush(stdout);
    // A FIFO or a device under the index's name is neither read nor
    // replaced: the user put it there.
    FILE* probe = open_data_file(kIndexName, &reason);
    if (probe != nullptr) {
        std::fclose(probe);
    } else if (reason != std::strerror(ENOENT)) {
        std::printf("\npeldo: %s: %s; move it away and start again\n",
                    host_path(kIndexName).c_str(), reason.c_str());
        std::fflush(stdout);
        return 1;
    }
    IndexState state;
    try {
        state = read_index(kIndexName);
    } catch (const std::bad_alloc&) {
        say(stderr, "malloc() for index table failed.\n");
        return 1;
    }
    if (state == IndexState::valid) return kGoOn;
    const char* question = state == IndexState::missing
                               ? " There is no glosa.lex file. Create one? (y/n) \n"
                               : " The glosa.lex file no longer matches glosa. Recreate? (y/n) \n";
    say(stdout, question);
    int key = ask_index_question(question);
    if (key != 'y' && key != 'Y') return 0;
    return build_index();
}

}  // namespace peldo
