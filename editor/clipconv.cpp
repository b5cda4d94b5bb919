// Clipboard text between UTF-8 and EUC-JP.
#include "clipconv.h"

#include "clipboard.h"
#include "filecode.h"

bool clip_read_euc(std::string* euc, std::string* message) {
    std::string reason;
    std::string utf8 = clipboard_get_utf8(&reason);
    if (!reason.empty()) {
        *message = "Can't read the clipboard: " + reason;
        return false;
    }
    std::string bad;
    if (!utf8_to_euc(utf8, euc, &bad)) {
        *message = "Not pasted: " + bad + " has no JIS X 0208 form";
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
