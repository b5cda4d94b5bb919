/*
 * Estimates how many bytes of memory the program can still take: the smaller of what the kernel
 * calls available and the room left under the address space limit, cut to 32 bits. Both figures
 * come from /proc text files through one helper that looks up a line by its key. A figure that
 * cannot be read does not fail the call but stops restricting the result.
 */
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "graphics.h"

namespace {

constexpr unsigned long long kCoreleftCap = 4294967295ull;  // the count is 32 bits wide

// Value in kB of a "Key:   N kB" line of a /proc file, or -1.
long long proc_kb(const char* file, const char* key) {
    FILE* f = std::fopen(file, "r");
    if (f == nullptr) return -1;
    char line[256];
    long long value = -1;
    size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, n) == 0) {
            // sscanf skips the blanks after the key, so "VmSize:   2048 kB" gives 2048.
            if (std::sscanf(line + n, "%lld", &value) != 1) value = -1;
            break;
        }
    }
    std::fclose(f);
    return value;
}

}  // namespace

unsigned long coreleft() {
    long long avail_kb = proc_kb("/proc/meminfo", "MemAvailable:");
    unsigned long long avail = avail_kb < 0 ? kCoreleftCap : (unsigned long long)avail_kb * 1024ull;
    struct rlimit lim;
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        long long used_kb = proc_kb("/proc/self/status", "VmSize:");
        unsigned long long used = used_kb < 0 ? 0 : (unsigned long long)used_kb * 1024ull;
        // The comparison keeps the unsigned subtraction from wrapping when use already exceeds the
        // limit. With a limit of 1073741824 and 262144 kB in use, room is 805306368.
        unsigned long long room = lim.rlim_cur > used ? lim.rlim_cur - used : 0;
        if (room < avail) avail = room;
    }
    if (avail > kCoreleftCap) avail = kCoreleftCap;
    return (unsigned long)avail;
}
