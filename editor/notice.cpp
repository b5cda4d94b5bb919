// Prompt-line notices.
#include "notice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "display.h"
#include "fonts.h"
#include "prompt.h"
#include "romaji.h"

namespace {

std::string pending;  // the notice of the present key

}  // namespace

void notice_show(const char* text) {
    pending = text;
    clearband(layout.prompt_y);
    drawstring(0, layout.prompt_y, text);
}

void notice_after_key() {
    if (pending.empty()) return;
    clearband(layout.prompt_y);
    drawstring(0, layout.prompt_y, pending.c_str());
    pending.clear();
}

void notice_reset() { pending.clear(); }

void notice_unconverted(const char* line) {
    int at = romaji_failed_at();
    char msg[kPromptMax + 64];
    if (at < 0 || static_cast<size_t>(at) >= std::strlen(line))
        std::snprintf(msg, sizeof msg, "The converted line is too long: F4 brings it back");
    else if (line[at] == ' ')
        std::snprintf(msg, sizeof msg, "A blank at %d has no kana: F4 brings the line back",
                      at + 1);
    else if (line[at] > ' ' && line[at] < 0x7F)
        std::snprintf(msg, sizeof msg, "No conversion for \"%c\" at %d: F4 brings the line back",
                      line[at], at + 1);
    else
        std::snprintf(msg, sizeof msg,
                      "No conversion for byte 0x%02X at %d: F4 brings the line back",
                      static_cast<unsigned char>(line[at]), at + 1);
    notice_show(msg);
    int key = getkey_full();
    clearband(layout.prompt_y);
    unget_key(key);
}
