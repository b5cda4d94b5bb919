/*
 * Gives the fuzz targets their file, splitting, silencing and exit-trapping helpers. The scratch
 * directory is made on the first request and its path kept, so later calls return the same one;
 * its removal is registered at that moment. Silencing swaps the stderr pointer and remembers the
 * real one, which a failed check puts back before it reports. The exit wrapper and the code that
 * arms it communicate through the two trap globals.
 */
#include "fuzz_common.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstring>

namespace fuzz {

std::jmp_buf* exit_trap = nullptr;
int trapped_status = 0;

namespace {

std::string scratch;
FILE* null_stderr = nullptr;   // /dev/null, opened on the first silence_stderr
FILE* saved_stderr = nullptr;  // the real stderr while it is silenced

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void remove_scratch() {
    // FTW_DEPTH visits a directory's contents before the directory itself, since remove() fails on
    // one that isn't empty; FTW_PHYS keeps the walk from following symbolic links.
    if (!scratch.empty()) nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& scratch_dir() {
    if (scratch.empty()) {
        const char* bases[] = {"/dev/shm", "/tmp"};
        for (const char* base : bases) {
            std::string tmpl = std::string(base) + "/kanji-fuzz-XXXXXX";
            // mkdtemp overwrites the X's in place, so tmpl holds the real name afterwards.
            if (mkdtemp(tmpl.data()) != nullptr) {
                scratch = tmpl;
                break;
            }
        }
        if (scratch.empty()) {
            std::fputs("fuzz: cannot make a scratch directory\n", stderr);
            std::abort();
        }
        std::atexit(remove_scratch);
    }
    return scratch;
}

void put_file(const std::string& path, const std::string& bytes) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    // fclose is checked too, because buffered bytes may fail to reach the file only then.
    if (fp == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size() ||
        std::fclose(fp) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string get_file(const std::string& path, bool* ok) {
    std::string s;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (ok != nullptr) *ok = fp != nullptr;
    if (fp == nullptr) return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
    std::fclose(fp);
    return s;
}

Parts split_parts(const uint8_t* data, size_t size, size_t n) {
    Parts p;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    const size_t seplen = std::strlen(kPartSep);
    // Leaves room for the final part: with n = 3, four pieces a, b, c, d give "a", "b" and "c",
    // separator, "d". With only "a", present becomes true, false, false.
    while (p.part.size() + 1 < n) {
        size_t at = all.find(kPartSep, from);
        if (at == std::string::npos) break;
        p.part.push_back(all.substr(from, at - from));
        p.present.push_back(true);
        from = at + seplen;
    }
    p.part.push_back(all.substr(from));
    p.present.push_back(true);
    while (p.part.size() < n) {
        p.part.emplace_back();
        p.present.push_back(false);
    }
    return p;
}

void quiet_stdout() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

void silence_stderr() {
    if (saved_stderr != nullptr) return;
    if (null_stderr == nullptr) null_stderr = std::fopen("/dev/null", "w");
    if (null_stderr == nullptr) std::abort();
    saved_stderr = stderr;
    stderr = null_stderr;
}

void restore_stderr() {
    if (saved_stderr == nullptr) return;
    std::fflush(null_stderr);
    stderr = saved_stderr;
    saved_stderr = nullptr;
}

void check_failed(const char* what, const char* file, int line) {
    // A failed check is reported even while stderr is silenced.
    restore_stderr();
    std::fprintf(stderr, "fuzz check failed: %s at %s:%d\n", what, file, line);
    std::abort();
}

}  // namespace fuzz

// exit() of the code under test comes here (the targets that need it link
// with -Wl,--wrap=exit).
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (fuzz::exit_trap != nullptr) {
        std::jmp_buf* t = fuzz::exit_trap;
        // Disarmed before the jump, so a later exit() ends the process unless a new trap is set.
        // The frame that called setjmp must still be running.
        fuzz::exit_trap = nullptr;
        fuzz::trapped_status = status;
        std::longjmp(*t, 1);
    }
    __real_exit(status);
}
