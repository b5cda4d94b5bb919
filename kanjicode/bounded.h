// The one bounded copy of the suite: the destination's size comes from its
// type (an array or a span), so no caller passes a size by hand.
#pragma once
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

// Copies src into dst up to its first NUL or until dst is full less the
// terminating NUL, always terminates dst (when it has room for anything) and
// returns the bytes copied.
inline size_t bounded_copy(std::span<char> dst, std::string_view src) {
    if (dst.empty()) return 0;
    size_t n = src.size();
    if (const void* nul = std::memchr(src.data(), '\0', n)) {
        n = static_cast<size_t>(static_cast<const char*>(nul) - src.data());
    }
    if (n > dst.size() - 1) n = dst.size() - 1;
    std::memcpy(dst.data(), src.data(), n);
    dst[n] = '\0';
    return n;
}
