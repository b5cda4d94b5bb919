// Clipboard text between UTF-8 and EUC-JP.
#include "clipconv.h"

#include "clipboard.h"
#include "filecode.h"

#include <cstdio>

namespace {

// "U+XXXX" of the first UTF-8 character of s; s itself when it is none
// ("byte 0xNN").
std::string code_point(const std::string& s) {
    unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || s.size() < static_cast<size_t>(extra) + 1) return s;
    unsigned cp = c & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

}  // namespace

bool clip_read_euc(std::string* euc, std::string* message) {
    std::string reason;
    std::string utf8 = clipboard_get_utf8(&reason);
    if (!reason.empty()) {
        *message = "Can't read the clipboard: " + reason;
        return false;
    }
    std::string bad;
    if (!utf8_to_euc(utf8, euc, &bad)) {
        // The screen draws EUC-JP only: the character is named by its code point.
        *message = "Not pasted: " + code_point(bad) + " has no JIS X 0208 form";
        return false;
    }
    return true;
}

bool clip_write_euc(std::string_view euc, bool* substituted, std::string* message) {
    std::string utf8, bad, reason;
    *substituted = !euc_to_utf8(euc, &utf8, &bad);
    if (!clipboard_set_utf8(utf8, &reason)) {
        *message = "Can't copy to the clipboard: " + reason;
        return false;
    }
    return true;
}
