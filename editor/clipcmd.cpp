// Copy and paste through the desktop clipboard.  The clipboard speaks UTF-8,
// the text EUC-JP; a paste is one undo step because it is one command.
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
#include "modes.h"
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
    if (!utf8_to_euc(utf8, euc, &bad, text_extras_to_add())) {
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
    // The cursor on the last character pasted.
    set_cur_line(line);
    int32_t c = col > 0 ? col - backward_width(line_text(line), col) : 0;
    set_cursor_col(c);
    fix_column(last_char_index(line_text(line)));
    set_mark_col(0);
    request_redraw(kRedrawScreen);
    if (!ok) notice_show("The paste stopped: no memory left");
}

void code_command() {
    constexpr int kCodeDigits = 6;  // U+10FFFF, the last code point
    char answer[kCodeDigits + 1];
    promptline("Character code: U+", kCodeDigits, answer);
    if (is_cancel(answer)) return;
    char* end = nullptr;
    const unsigned long cp = std::strtoul(answer, &end, 16);
    if (answer[0] == '\0' || *end != '\0' || cp < 0x20 || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x7F) {
        notice_show((std::string("Not a character code: U+") + answer).c_str());
        return;
    }
    std::string utf8;
    if (cp < 0x80) {
        utf8 = {char(cp)};
    } else if (cp < 0x800) {
        utf8 = {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
        utf8 = {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    } else {
        utf8 = {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)),
                char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    std::string euc, bad;
    if (!utf8_to_euc(utf8, &euc, &bad, text_extras_to_add())) {
        notice_show(("Not typed: " + code_point_name(bad) + " has no JIS X 0208 form").c_str());
        return;
    }
    // At the cursor, the cursor staying on the new character.
    if (!is_text_line(pos.cur_line)) {
        if (insert_line(0, "") != EditStatus::Done) {
            notice_show("Not typed: no memory left");
            return;
        }
        set_cur_line(0);
        set_top_line(0);
        set_cursor_col(0);
    }
    const int32_t len = line_len(pos.cur_line);
    const int32_t at = pos.cursor_col < len ? pos.cursor_col : len;
    if (insert_bytes(pos.cur_line, at, euc) != EditStatus::Done) {
        notice_show("Not typed: the line would be too long");
        return;
    }
    set_cursor_col(at);
    set_mark_col(0);
    request_redraw(kRedrawScreen);
}
