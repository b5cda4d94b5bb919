// Copy and paste through the desktop clipboard, and characters typed by
// their code points.  The clipboard speaks UTF-8, the text EUC-JP; a paste
// is one undo step because it is one command.
#include "clipcmd.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard.h"
#include "display.h"
#include "filecode.h"
#include "files.h"
#include "linestore.h"
#include "mainloop.h"
#include "notice.h"
#include "prompt.h"

namespace {

// The clipboard's text as EUC-JP; false with a message when it cannot be
// read or holds a character with no JIS X 0208 form (named in the message).
bool clip_read_euc(std::string* euc, std::string* message) {
    std::string reason;
    std::string utf8 = clipboard_get_utf8(&reason);
    if (!reason.empty()) {
        *message = "Can't read the clipboard: " + reason;
        return false;
    }
    std::string bad;
    if (!utf8_to_euc(utf8, euc, &bad, text_extras())) {
        // The screen draws EUC-JP only: the character is named by its code point.
        *message = "Not pasted: " + code_point_name(bad) + " has no JIS X 0208 form";
        return false;
    }
    return true;
}

// Puts EUC-JP text on the clipboard as UTF-8; false with a message when it
// cannot.  *substituted tells that a broken byte pair went out as the
// substitute character.
bool clip_write_euc(std::string_view euc, bool* substituted, std::string* message) {
    std::string utf8, bad, reason;
    *substituted = !euc_to_utf8(euc, &utf8, &bad, text_extras());
    if (!clipboard_set_utf8(utf8, &reason)) {
        *message = "Can't copy to the clipboard: " + reason;
        return false;
    }
    return true;
}

// The marked word: from the mark to the character under the cursor, both
// bytes of a two-byte character included.
std::string marked_word(const char* text, int len) {
    int from = modes.mark_col - 1;
    int to = pos.cursor_col;
    if (to < len) to += forward_width(text, to) - 1;
    if (to >= len) to = len - 1;
    if (from < 0 || from > to) return {};
    return std::string(text + from, static_cast<size_t>(to - from + 1));
}

// Splits text at its line ends (LF or CR LF) into lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> v(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n')
            v.emplace_back();
        else
            v.back().push_back(c);
    }
    return v;
}

}  // namespace

void copy_command() {
    if (!is_text_line(pos.cur_line)) {
        notice_show("Nothing to copy: the text is empty");
        return;
    }
    const char* text = line_text(pos.cur_line);
    int len = line_len(pos.cur_line);
    std::string euc = modes.mark_col != 0 ? marked_word(text, len) : std::string(text, len);
    bool substituted = false;
    std::string message;
    if (!clip_write_euc(euc, &substituted, &message)) {
        notice_show(message.c_str());
        return;
    }
    set_mark_col(0);
    char msg[128];
    // A broken byte pair of a line read from a file went out as the substitute.
    std::snprintf(msg, sizeof msg, "Copied to the clipboard%s",
                  substituted ? " (a broken character became \xA2\xAE)" : "");
    notice_show(msg);
}

namespace {

// Puts EUC-JP text after the character under the cursor, its line ends new
// lines; refused with a message when a line would pass kLineMax.
void insert_after_cursor(const std::string& euc) {
    std::vector<std::string> parts = split_lines(euc);

    // Where the text goes: after the character under the cursor.
    bool empty_text = !is_text_line(pos.cur_line);
    int32_t len = empty_text ? 0 : line_len(pos.cur_line);
    int32_t at = 0;
    if (len > 0) {
        at = pos.cursor_col < len ? pos.cursor_col : len;
        at += forward_width(line_text(pos.cur_line), at);
        if (at > len) at = len;
    }
    // The lengths the lines would get, checked before anything changes.
    size_t first = static_cast<size_t>(at) + parts.front().size();
    size_t last = parts.back().size() + static_cast<size_t>(len - at);
    if (parts.size() == 1) first += static_cast<size_t>(len - at);
    bool too_long = first > static_cast<size_t>(kLineMax) ||
                    (parts.size() > 1 && last > static_cast<size_t>(kLineMax));
    for (size_t i = 1; i + 1 < parts.size(); ++i)
        too_long = too_long || parts[i].size() > static_cast<size_t>(kLineMax);
    if (too_long) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Not pasted: a line would pass %d bytes", kLineMax);
        notice_show(msg);
        return;
    }

    int32_t line = pos.cur_line;
    if (empty_text) {
        line = 0;
        if (insert_line(0, "") != EditStatus::Done) {
            notice_show("Not pasted: no memory left");
            return;
        }
        set_top_line(0);
    }
    int32_t col = at;
    bool ok = insert_bytes(line, col, parts.front()) == EditStatus::Done;
    col += static_cast<int32_t>(parts.front().size());
    for (size_t i = 1; ok && i < parts.size(); ++i) {
        ok = split_line(line, col) == EditStatus::Done &&
             insert_bytes(line + 1, 0, parts[i]) == EditStatus::Done;
        ++line;
        col = static_cast<int32_t>(parts[i].size());
    }
    set_modified(1);
    // The cursor on the last character pasted.
    set_cur_line(line);
    int32_t c = col > 0 ? col - backward_width(line_text(line), col) : 0;
    set_cursor_col(c);
    fix_column(last_char_index(line_text(line)));
    set_mark_col(0);
    request_screen();
    if (!ok) notice_show("The paste stopped: no memory left");
}

// Longest answer of the code prompt: a few code points of a sequence.
constexpr int kCodeAnswerMax = 48;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// The UTF-8 of an answer of hex code points apart by blanks or commas
// (an optional U+ before each); false for anything else.
bool code_points_utf8(const char* answer, std::string* utf8) {
    utf8->clear();
    const char* p = answer;
    for (;;) {
        while (*p == ' ' || *p == ',') ++p;
        if (*p == '\0') break;
        if ((p[0] == 'U' || p[0] == 'u') && p[1] == '+') p += 2;
        char* end = nullptr;
        unsigned long cp = std::strtoul(p, &end, 16);
        if (end == p || end - p > 6 || (*end != '\0' && *end != ' ' && *end != ',')) return false;
        if (cp == 0 || cp > kLastCodePoint || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p = end;
        if (cp < 0x80) {
            *utf8 += char(cp);
        } else if (cp < 0x800) {
            *utf8 += char(0xC0 | (cp >> 6));
            *utf8 += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *utf8 += char(0xE0 | (cp >> 12));
            *utf8 += char(0x80 | ((cp >> 6) & 0x3F));
            *utf8 += char(0x80 | (cp & 0x3F));
        } else {
            *utf8 += char(0xF0 | (cp >> 18));
            *utf8 += char(0x80 | ((cp >> 12) & 0x3F));
            *utf8 += char(0x80 | ((cp >> 6) & 0x3F));
            *utf8 += char(0x80 | (cp & 0x3F));
        }
    }
    return !utf8->empty();
}

}  // namespace

void paste_command() {
    std::string euc, message;
    if (!clip_read_euc(&euc, &message)) {
        notice_show(message.c_str());
        return;
    }
    if (euc.empty()) {
        notice_show("The clipboard is empty");
        return;
    }
    if (euc.find('\0') != std::string::npos) {
        notice_show("Not pasted: the clipboard holds a NUL byte");
        return;
    }
    insert_after_cursor(euc);
}

void code_input_command() {
    char answer[kCodeAnswerMax + 1] = {};
    promptline("U+", kCodeAnswerMax, answer, true);
    if (is_cancel(answer) || answer[0] == '\0') {
        request_screen();
        return;
    }
    std::string utf8, euc, bad;
    if (!code_points_utf8(answer, &utf8)) {
        notice_show("Not inserted: give code points in hex, like 2460 or 1F363 (up to 10FFFF)");
        return;
    }
    if (!utf8_to_euc(utf8, &euc, &bad, text_extras())) {
        std::string why = text_extras() == nullptr
                              ? " has no JIS X 0208 form (\"extrachars on\" in kobri.rc holds it)"
                              : " does not fit: the text holds " +
                                    std::to_string(ExtraChars::kSlots) +
                                    " extra characters already";
        notice_show(("Not inserted: " + code_point_name(bad) + why).c_str());
        return;
    }
    insert_after_cursor(euc);
}
