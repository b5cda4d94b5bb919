// Prompt-line messages.
#include "notice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "romaji.h"
#include "screen.h"
#include "state.h"

namespace {

// A message moves from pending to shown when drawn, from shown to stale when a key is read, and is
// blanked at the next draw after that.
struct Notice {
    std::string pending;  // posted, not drawn yet
    bool shown = false;   // on the screen, not dismissed by a key
    bool stale = false;   // on the screen, dismissed: cleared at the next draw
};
Notice notice;

}  // namespace

void notice_show(const char* text) {
    // Two blanks part messages posted before the same draw.
    if (!notice.pending.empty()) notice.pending += "  ";
    notice.pending += text;
}

void show_message(const char* text) { notice_show(text); }

void notice_after_key() {
    // A new message overwrites the old one, so a stale one needs no blanking first.
    if (!notice.pending.empty()) {
        screen().message(notice.pending);
        notice.pending.clear();
        notice.shown = true;
        notice.stale = false;
        return;
    }
    if (notice.stale) {
        screen().message("");
        notice.stale = false;
    }
}

void notice_key_read() {
    if (notice.shown) {
        notice.shown = false;
        // The text stays on the screen until notice_after_key runs, when a newer message may
        // replace it.
        notice.stale = true;
    }
}

bool notice_hold() {
    if (!notice.pending.empty()) notice_after_key();
    return notice.shown;
}

void notice_taken() {
    // With both flags down, a later notice_after_key does not blank the prompt line that the input
    // now uses.
    notice.shown = false;
    notice.stale = false;
}

void notice_reset() { notice = Notice{}; }

void notice_unconverted(const char* line) {
    int at = romaji_failed_at();
    char msg[kPromptMax + 64];
    // This test comes first because the branches below read line[at]; at counts from 0, the
    // messages from 1.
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
}
