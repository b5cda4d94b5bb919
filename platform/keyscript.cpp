// Key scripts: every byte stands for itself except line ends (ignored) and
// tokens in angle brackets.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "bgi_internal.h"

// PC scan codes of the letter keys a..z, used for Alt+letter.
const int kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
};

namespace {

// Extended keys arrive as 0 and then the PC scan code.
struct NamedKey {
    const char* name;
    int first;   // byte, or 0 for an extended key
    int second;  // scan code of an extended key, -1 for a plain byte
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13, -1},
    {"Esc", 27, -1},
    {"BS", 8, -1},
    {"Tab", 9, -1},
    {"LF", 10, -1},
    {"lt", '<', -1},
    {"F1", 0, kScanF1},
    {"F2", 0, kScanF2},
    {"F3", 0, kScanF3},
    {"F4", 0, kScanF4},
    {"F5", 0, kScanF5},
    {"F6", 0, kScanF6},
    {"F7", 0, kScanF7},
    {"F8", 0, kScanF8},
    {"F9", 0, kScanF9},
    {"F10", 0, kScanF10},
    {"F11", 0, kScanF11},
    {"F12", 0, kScanF12},
    {"Home", 0, kScanHome},
    {"Up", 0, kScanUp},
    {"PgUp", 0, kScanPgUp},
    {"Left", 0, kScanLeft},
    {"Right", 0, kScanRight},
    {"End", 0, kScanEnd},
    {"Down", 0, kScanDown},
    {"PgDn", 0, kScanPgDn},
    {"Ins", 0, kScanIns},
    {"Del", 0, kScanDel},
    {"S-Left", 0, kScanShiftLeft},
    {"S-Right", 0, kScanShiftRight},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower((unsigned char)c));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void add_key(std::vector<ScriptItem>* items, int key) {
    items->push_back(ScriptItem{key, std::string()});
}

// Adds the keys of one token (the text between the brackets); false if the
// token is unknown.
bool add_token(const std::string& tok, std::vector<ScriptItem>* items) {
    for (const NamedKey& k : kNamedKeys) {
        if (tok == k.name) {
            add_key(items, k.first);
            if (k.second >= 0) add_key(items, k.second);
            return true;
        }
    }
    if (tok.size() == 5 && tok.compare(0, 4, "Alt-") == 0 && std::isalpha((unsigned char)tok[4])) {
        add_key(items, 0);
        add_key(items, kLetterScan[std::tolower((unsigned char)tok[4]) - 'a']);
        return true;
    }
    if (tok.size() == 6 && tok.compare(0, 5, "Ctrl-") == 0 && std::isalpha((unsigned char)tok[5])) {
        add_key(items, std::tolower((unsigned char)tok[5]) - 'a' + 1);
        return true;
    }
    if (tok.size() == 7 && tok.compare(0, 5, "Byte:") == 0) {
        int hi = hex_digit(tok[5]), lo = hex_digit(tok[6]);
        if (hi < 0 || lo < 0) return false;
        add_key(items, hi * 16 + lo);
        return true;
    }
    if (tok.size() > 5 && tok.compare(0, 5, "Shot:") == 0) {
        items->push_back(ScriptItem{-1, tok.substr(5)});
        return true;
    }
    return false;
}

}  // namespace

bool parse_key_script(const std::string& text, std::vector<ScriptItem>* items, std::string* error) {
    items->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') continue;
        if (c != '<') {
            add_key(items, (unsigned char)c);
            continue;
        }
        // The token ends at the first '>'; a line end or the end of the
        // script before it leaves it unterminated.  The search stops there,
        // so the whole script is read once.
        size_t end = text.find_first_of(">\r\n", i + 1);
        if (end == std::string::npos || text[end] != '>') {
            *error = "key script: unterminated token \"" +
                     text.substr(i, std::min<size_t>(
                                        20, (end == std::string::npos ? text.size() : end) - i)) +
                     "\" (write <lt> for a \"<\")";
            return false;
        }
        std::string tok = text.substr(i + 1, end - i - 1);
        if (!add_token(tok, items)) {
            *error = "key script: unknown token <" + tok + ">";
            return false;
        }
        i = end;
    }
    return true;
}
