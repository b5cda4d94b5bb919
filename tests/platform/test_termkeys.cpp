// The terminal key table against the terminals' own terminfo entries, and
// the decoding of Alt, meta, Esc alone, typed UTF-8 and modified keys.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <vector>

#include "scancodes.h"
#include "termkeys.h"

namespace {

constexpr int kPause = -2;  // the terminal sends nothing for a while here

// Bytes as a terminal sends them, with pauses between bursts.
struct Input {
    std::vector<int> bytes;
    size_t at = 0;
};

int read_input(void* context, int timeout_ms) {
    Input& in = *static_cast<Input*>(context);
    while (in.at < in.bytes.size()) {
        int b = in.bytes[in.at++];
        if (b != kPause) return b;
        if (timeout_ms >= 0) return -1;  // the wait ran out in the pause
    }
    return -1;
}

Input input_of(const std::string& s) {
    Input in;
    for (unsigned char c : s) in.bytes.push_back(c == '|' ? kPause : c);
    return in;
}

std::vector<int> decode(Input in) {
    termkeys::Decoder d(read_input, &in);
    std::vector<int> keys;
    for (int k; (k = d.next()) >= 0;) keys.push_back(k);
    return keys;
}

constexpr int ext(int scan) { return termkeys::kExtended + scan; }
int alt(char letter) { return ext(kLetterScan[letter - 'a']); }

// Every key capability the real terminfo entries of these terminals give
// decodes, with the built-in table alone, to its key.
TEST(TermKeys, TerminfoSequencesOfTheUsualTerminalsDecode) {
    struct Cap {
        const char* name;
        int code;
    };
    const Cap caps[] = {
        {"kcuu1", ext(kScanUp)},   {"kcud1", ext(kScanDown)}, {"kcuf1", ext(kScanRight)},
        {"kcub1", ext(kScanLeft)}, {"khome", ext(kScanHome)}, {"kend", ext(kScanEnd)},
        {"kpp", ext(kScanPgUp)},   {"knp", ext(kScanPgDn)},   {"kich1", ext(kScanIns)},
        {"kdch1", ext(kScanDel)},  {"kf1", ext(kScanF1)},     {"kf2", ext(kScanF2)},
        {"kf3", ext(kScanF3)},     {"kf4", ext(kScanF4)},     {"kf5", ext(kScanF5)},
        {"kf6", ext(kScanF6)},     {"kf7", ext(kScanF7)},     {"kf8", ext(kScanF8)},
        {"kf9", ext(kScanF9)},     {"kf10", ext(kScanF10)},   {"kf11", ext(kScanF11)},
        {"kf12", ext(kScanF12)},
    };
    const char* terms[] = {"xterm", "xterm-256color", "rxvt", "rxvt-unicode", "linux",
                           "vt220", "screen",         "tmux", "tmux-256color"};
    for (const char* term : terms) {
        int err = 0;
        ASSERT_EQ(setupterm(term, -1, &err), OK) << term << ": no terminfo entry";
        int checked = 0;
        for (const Cap& c : caps) {
            char* s = tigetstr(const_cast<char*>(c.name));
            if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
            SCOPED_TRACE(std::string(term) + " " + c.name);
            EXPECT_EQ(decode(input_of(s)), std::vector<int>{c.code});
            ++checked;
        }
        EXPECT_GE(checked, 10) << term;
        del_curterm(cur_term);
    }
}

TEST(TermKeys, AltMetaEscapeTextAndModifiers) {
    struct Case {
        const char* what;
        std::string bytes;  // '|': a pause longer than the wait for a sequence
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"ESC + letter is Alt", "\x1by\x1bP", {alt('y'), alt('p')}},
        {"8-bit meta is Alt", "\xf9|\xf0", {alt('y'), alt('p')}},
        {"Esc alone after the wait", "\x1b|i", {27, 'i'}},
        {"Esc at the end of input", "a\x1b", {'a', 27}},
        {"Esc Esc", "\x1b\x1b|", {27, 27}},
        {"Esc then a sequence", "\x1b|\x1b[A", {27, ext(kScanUp)}},
        {"SS3 prefix alone is Alt-o", "\x1bO|", {alt('o')}},
        {"digits stand for F1..F12",
         "\x1b"
         "1\x1b"
         "0\x1b-\x1b=",
         {ext(kScanF1), ext(kScanF10), ext(kScanF11), ext(kScanF12)}},
        {"Ctrl-Up is Up", "\x1b[1;5A", {ext(kScanUp)}},
        {"Shift-F5 is F5", "\x1b[15;2~", {ext(kScanF5)}},
        {"Shift-F1 (xterm) is F1", "\x1b[1;2P", {ext(kScanF1)}},
        {"Shift-Left and Shift-Right keep their Shift",
         "\x1b[1;2D\x1b[1;2C",
         {ext(kScanShiftLeft), ext(kScanShiftRight)}},
        {"an unknown sequence is dropped whole", "\x1b[200~x\x1b[?1;2c", {'x'}},
        {"DEL is Backspace", "\x7f", {8}},
        {"control keys stay", "\x12\x0d\x09", {18, 13, 9}},
        {"kana and kanji as EUC-JP", "\xe3\x81\x82\xe6\xbc\xa2", {0xA4, 0xA2, 0xB4, 0xC1}},
        {"a broken UTF-8 character is dropped", "\xe3\x81z", {'z'}},
        {"no EUC-JP for it: dropped", "\xf0\x9f\x98\x80q", {'q'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(input_of(c.bytes)), c.keys);
    }
}

// A sequence the terminal's own entry gives comes before the table.
TEST(TermKeys, OwnSequencesComeFirst) {
    Input in = input_of("\x1b[A\x1bOz");
    termkeys::Decoder d(read_input, &in);
    d.add_sequence("\x1b[A", ext(kScanPgUp));
    d.add_sequence("\x1bOz", ext(kScanF11));
    EXPECT_EQ(d.next(), ext(kScanPgUp));
    EXPECT_EQ(d.next(), ext(kScanF11));
    EXPECT_EQ(d.next(), -1);
}

}  // namespace
