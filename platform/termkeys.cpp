// The terminal key table and its decoder.
#include "termkeys.h"

#include <algorithm>
#include <cctype>

#include "filecode.h"
#include "scancodes.h"

// Last: the terminfo header defines macros with the names of its capabilities.
#include <curses.h>
#include <term.h>

namespace termkeys {
namespace {

constexpr int kEsc = 27;
constexpr int kBackspace = 8;
constexpr int kDel = 0x7F;
constexpr int kMetaBit = 0x80;
constexpr size_t kMaxControlSequence = 16;  // bytes of an unknown CSI sequence dropped whole

constexpr int ext(int scan) { return kExtended + scan; }

// What the usual terminals send; where two of them differ both are here.
constexpr KeySequence kFallback[] = {
    // Cursor keys, normal and application mode (xterm, rxvt, VT220, Linux, tmux, screen).
    {"\x1b[A", ext(kScanUp)},
    {"\x1b[B", ext(kScanDown)},
    {"\x1b[C", ext(kScanRight)},
    {"\x1b[D", ext(kScanLeft)},
    {"\x1bOA", ext(kScanUp)},
    {"\x1bOB", ext(kScanDown)},
    {"\x1bOC", ext(kScanRight)},
    {"\x1bOD", ext(kScanLeft)},
    // Home and End: xterm, then VT220 / Linux / tmux / screen, then rxvt.
    {"\x1b[H", ext(kScanHome)},
    {"\x1b[F", ext(kScanEnd)},
    {"\x1bOH", ext(kScanHome)},
    {"\x1bOF", ext(kScanEnd)},
    {"\x1b[1~", ext(kScanHome)},
    {"\x1b[4~", ext(kScanEnd)},
    {"\x1b[7~", ext(kScanHome)},
    {"\x1b[8~", ext(kScanEnd)},
    // The editing keypad, the same everywhere.
    {"\x1b[2~", ext(kScanIns)},
    {"\x1b[3~", ext(kScanDel)},
    {"\x1b[5~", ext(kScanPgUp)},
    {"\x1b[6~", ext(kScanPgDn)},
    // F1-F4: xterm and VT220 (SS3), rxvt (CSI n ~), the Linux console (CSI [ letter).
    {"\x1bOP", ext(kScanF1)},
    {"\x1bOQ", ext(kScanF2)},
    {"\x1bOR", ext(kScanF3)},
    {"\x1bOS", ext(kScanF4)},
    {"\x1b[11~", ext(kScanF1)},
    {"\x1b[12~", ext(kScanF2)},
    {"\x1b[13~", ext(kScanF3)},
    {"\x1b[14~", ext(kScanF4)},
    {"\x1b[[A", ext(kScanF1)},
    {"\x1b[[B", ext(kScanF2)},
    {"\x1b[[C", ext(kScanF3)},
    {"\x1b[[D", ext(kScanF4)},
    {"\x1b[[E", ext(kScanF5)},
    // F5-F12, the same on all of them.
    {"\x1b[15~", ext(kScanF5)},
    {"\x1b[17~", ext(kScanF6)},
    {"\x1b[18~", ext(kScanF7)},
    {"\x1b[19~", ext(kScanF8)},
    {"\x1b[20~", ext(kScanF9)},
    {"\x1b[21~", ext(kScanF10)},
    {"\x1b[23~", ext(kScanF11)},
    {"\x1b[24~", ext(kScanF12)},
    // Shift with the arrows, which inline input resizes with: xterm's
    // modifier 2 (other terminals' come from terminfo's kLFT and kRIT).
    {"\x1b[1;2D", ext(kScanShiftLeft)},
    {"\x1b[1;2C", ext(kScanShiftRight)},
};

// terminfo capabilities of the extended keys.
struct Capability {
    const char* name;
    int code;
};
constexpr Capability kCapabilities[] = {
    {"kcuu1", ext(kScanUp)},   {"kcud1", ext(kScanDown)},     {"kcuf1", ext(kScanRight)},
    {"kcub1", ext(kScanLeft)}, {"khome", ext(kScanHome)},     {"kend", ext(kScanEnd)},
    {"kpp", ext(kScanPgUp)},   {"knp", ext(kScanPgDn)},       {"kich1", ext(kScanIns)},
    {"kdch1", ext(kScanDel)},  {"kf1", ext(kScanF1)},         {"kf2", ext(kScanF2)},
    {"kf3", ext(kScanF3)},     {"kf4", ext(kScanF4)},         {"kf5", ext(kScanF5)},
    {"kf6", ext(kScanF6)},     {"kf7", ext(kScanF7)},         {"kf8", ext(kScanF8)},
    {"kf9", ext(kScanF9)},     {"kf10", ext(kScanF10)},       {"kf11", ext(kScanF11)},
    {"kf12", ext(kScanF12)},   {"kLFT", ext(kScanShiftLeft)}, {"kRIT", ext(kScanShiftRight)},
};

// ESC + one of these stands for a function key a terminal may keep for itself.
constexpr std::string_view kFunctionDigits = "1234567890-=";
constexpr int kFunctionScans[] = {kScanF1, kScanF2, kScanF3, kScanF4,  kScanF5,  kScanF6,
                                  kScanF7, kScanF8, kScanF9, kScanF10, kScanF11, kScanF12};
static_assert(std::size(kFunctionScans) == kFunctionDigits.size());

int alt_letter(int c) { return ext(kLetterScan[std::tolower(c) - 'a']); }

// The continuation bytes a UTF-8 lead byte asks for; 0 for no lead byte.
int utf8_continuations(int lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

bool continuation(int b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

std::vector<KeySequence> fallback_sequences() {
    return std::vector<KeySequence>(std::begin(kFallback), std::end(kFallback));
}

Decoder::Decoder(ByteReader read, void* context) : read_(read), context_(context) {
    for (const KeySequence& k : kFallback) rows_.push_back({std::string(k.bytes), k.code});
}

void Decoder::add_sequence(std::string bytes, int code) {
    if (bytes.empty() || bytes.size() > kMaxSequence) return;
    rows_.insert(rows_.begin() + std::ptrdiff_t(own_rows_), Row{std::move(bytes), code});
    ++own_rows_;
}

void Decoder::add_terminfo() {
    for (const Capability& c : kCapabilities) {
        char* s = tigetstr(const_cast<char*>(c.name));
        // Only escape sequences: a terminal whose entry gives a plain byte
        // (kbs, or a key sent as a control character) keeps that byte's meaning.
        if (s == nullptr || s == reinterpret_cast<char*>(-1) || s[0] != kEsc || s[1] == '\0')
            continue;
        add_sequence(s, c.code);
    }
}

void Decoder::reset() {
    pending_.clear();
    unread_.clear();
}

int Decoder::byte(int timeout_ms) {
    if (unread_.empty()) return read_(context_, timeout_ms);
    int b = (unsigned char)unread_.front();
    unread_.erase(unread_.begin());
    return b;
}

int Decoder::take_pending() {
    int c = pending_.front();
    pending_.erase(pending_.begin());
    return c;
}

int Decoder::next() {
    for (;;) {
        if (!pending_.empty()) return take_pending();
        int c = byte(-1);
        if (c < 0) return -1;
        if (c == kEsc) {
            int k = decode_escape();
            if (k >= 0) return k;
            continue;  // a sequence of no key, dropped
        }
        if (c == kDel) return kBackspace;
        if (c < kMetaBit || !terminal_text_) return c;
        int k = decode_high(c);
        if (k >= 0) return k;
    }
}

// After an ESC: a key of the table, Alt + letter, a function-key digit, an
// unknown control sequence (dropped: -1), or Esc alone.
int Decoder::decode_escape() {
    std::string seq(1, char(kEsc));
    for (;;) {
        int d = byte(kEscapeWaitMs);
        if (d < 0) {
            // ESC O alone, the wait over: Alt + o, not the start of a key.
            if (seq.size() == 2 && std::isalpha((unsigned char)seq[1]))
                return alt_letter((unsigned char)seq[1]);
            break;
        }
        seq.push_back(char(d));
        bool longer = false;
        for (const Row& r : rows_) {
            if (r.bytes == seq) return r.code;
            if (r.bytes.size() > seq.size() && r.bytes.compare(0, seq.size(), seq) == 0)
                longer = true;
        }
        if (longer) continue;
        if (seq.size() == 2) {
            if (std::isalpha(d) && d < kMetaBit) return alt_letter(d);
            size_t f = kFunctionDigits.find(char(d));
            if (f != std::string_view::npos) return ext(kFunctionScans[f]);
            break;
        }
        if (seq[1] == '[' || seq[1] == 'O') {
            // A control sequence of no key of the table: read it to its
            // final byte, then take it for the key without its modifiers
            // (Ctrl-Up is Up) or, when that is no key either, drop it.
            while ((d < 0x40 || d > 0x7E) && seq.size() < kMaxControlSequence) {
                d = byte(kEscapeWaitMs);
                if (d < 0) return -1;
                seq.push_back(char(d));
            }
            std::string params = seq.substr(2, seq.size() - 3);
            std::string first = params.substr(0, params.find(';'));
            std::string plain[] = {std::string("\x1b[") + char(d), std::string("\x1bO") + char(d),
                                   "\x1b[" + first + char(d)};
            for (const std::string& p : plain)
                for (const Row& r : rows_)
                    if (r.bytes == p) return r.code;
            return -1;
        }
        break;
    }
    // Esc alone; the bytes after it are read again as keys of their own.
    unread_.insert(unread_.begin(), seq.begin() + 1, seq.end());
    return kEsc;
}

// A byte with the eighth bit set: a UTF-8 character (as its EUC-JP bytes),
// or the 8-bit meta form of Alt + letter; -1 for a byte of neither.
int Decoder::decode_high(int lead) {
    int need = utf8_continuations(lead);
    std::string utf8(1, char(lead));
    int d = -1;
    bool lead_byte = need > 0;
    while (need > 0) {
        d = byte(kEscapeWaitMs);
        if (d < 0 || !continuation(d)) break;
        utf8.push_back(char(d));
        --need;
    }
    if (lead_byte && need == 0) {
        std::string euc;
        if (!utf8_to_euc(utf8, &euc) || euc.empty()) return -1;
        for (size_t i = 1; i < euc.size(); ++i) pending_.push_back((unsigned char)euc[i]);
        return (unsigned char)euc[0];
    }
    // Not UTF-8: a meta letter when it was one byte alone.
    int plain = lead & ~kMetaBit;
    if (d >= 0) unread_.insert(unread_.begin(), char(d));
    if (utf8.size() == 1 && std::isalpha(plain)) return alt_letter(plain);
    return -1;
}

}  // namespace termkeys
