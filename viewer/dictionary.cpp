// The viewer's dictionary text: finding and reading "glosa", and the start-up
// load that goes on to its index.
#include "dictionary.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "atomicfile.h"
#include "glyphs.h"
#include "kanjicard.h"
#include "page.h"
#include "search.h"
#include "settings.h"
#include "window.h"
#include "wordindex.h"

namespace peldo {

namespace {

Dictionary the_dict;

void say(FILE* stream, const char* text) {
    std::fputs(text, stream);
    std::fflush(stream);
}

}  // namespace

const Dictionary& dict = the_dict;

void reset_dictionary() {
    the_dict.text.clear();
    the_dict.stamp = 0;
}

void peldo_reset() {
    reset_dictionary();
    reset_word_index();
    reset_search();
    reset_fonts();
    reset_page();
    reset_window();
    reset_settings();
    reset_kanjidic();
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

// Sets the line feeds before and after a text of size bytes, and the stamp.
void frame_text(uint64_t size) {
    the_dict.text[0] = '\n';
    the_dict.text[size_t(size) + 1] = '\n';
    the_dict.stamp = uint32_t(size + 1);
}

}  // namespace

bool load_text(const std::string& bytes) {
    if (bytes.size() > kMaxText || !the_dict.text.allocate(bytes.size() + kTextPad)) return false;
    std::memcpy(the_dict.text.data() + 1, bytes.data(), bytes.size());
    frame_text(bytes.size());
    return true;
}

int load_dictionary(int (*ask)(const char*)) {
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
    bool read_ok = the_dict.text.load_file(fileno(f), len, len + kTextPad, &reason);
    std::fclose(f);
    if (!read_ok) {
        // No half-read text is left behind.
        the_dict.stamp = 0;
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
    std::printf(" Dictionary size: %ld bytes.\n ", long(dict.stamp));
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
    int key = ask(question);
    if (key != 'y' && key != 'Y') return 0;
    return build_index();
}

}  // namespace peldo
