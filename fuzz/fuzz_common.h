// Shared pieces of the fuzz targets: a private scratch directory, splitting
// one input into several files, a check that aborts with a message, and a
// trap that turns exit() of a program's own code into a return.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Parts of one input are separated by this line, so that seeds stay readable.
constexpr const char* kPartSep = "\n--8<--\n";

// A fresh directory under /dev/shm (or /tmp), removed when the process ends.
const std::string& scratch_dir();
// Writes bytes to path, replacing it; aborts when that fails.
void put_file(const std::string& path, const std::string& bytes);
std::string get_file(const std::string& path, bool* ok = nullptr);
// Splits the input at kPartSep into at most n parts (the last part keeps
// any further separators); missing parts are empty and not present.
struct Parts {
    std::vector<std::string> part;
    std::vector<bool> present;
};
Parts split_parts(const uint8_t* data, size_t size, size_t n);
// Sends the programs' standard output to /dev/null.
void quiet_stdout();
// Points stderr at /dev/null (opened once) until restore_stderr, so that the
// messages of the code under test do not flood the log; file descriptor 2
// stays as it is, so sanitizer reports still show.
void silence_stderr();
void restore_stderr();

// Aborts with the message when the condition fails.
[[noreturn]] void check_failed(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond)                                              \
    do {                                                              \
        if (!(cond)) ::fuzz::check_failed(#cond, __FILE__, __LINE__); \
    } while (0)

// While a trap is armed, exit() (linked with -Wl,--wrap=exit) jumps back to
// it with the status; otherwise exit() ends the process as usual.
extern std::jmp_buf* exit_trap;
extern int trapped_status;

}  // namespace fuzz

// Runs the statement; evaluates to -1 when it returned, or to the status it
// passed to exit().
#define FUZZ_TRAP_EXIT(stmt)               \
    ([&]() -> int {                        \
        std::jmp_buf here;                 \
        ::fuzz::exit_trap = &here;         \
        if (setjmp(here) != 0) {           \
            ::fuzz::exit_trap = nullptr;   \
            return ::fuzz::trapped_status; \
        }                                  \
        stmt;                              \
        ::fuzz::exit_trap = nullptr;       \
        return -1;                         \
    }())
