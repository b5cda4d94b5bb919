// Prompt-line input: reads every typed line of the editor, echoes it, and
// recognises the insert-mode function keys and the one-letter leave answers.
#include "prompt.h"
#include "bounded.h"

#include <cstring>

#include <string>

#include "display.h"
#include "linestore.h"
#include "notice.h"
#include "romaji.h"

namespace {
PromptInput input_rec;
PromptHooks hooks;
}  // namespace
const PromptInput& prompt_in = input_rec;

namespace {

constexpr int kSpace = 32;
constexpr int kHiraganaMode = 0;
constexpr int kCycleMode = 4;  // set_input_mode: the next mode
constexpr int kAsciiMode = 1;

// How an input line ended.
enum class End { Typed, Lookup, Extended, Cancel };

// What an extended key does on the prompt line.
enum class Act { Help, CycleMode, Hiragana, Ascii, Recall, Lookup, LookupAltD };
struct ExtKey {
    int scan;
    Act act;
};
constexpr ExtKey kExtKeys[] = {
    {kScanF1, Act::Help},         {kScanF3, Act::CycleMode}, {kScanF11, Act::Hiragana},
    {kScanF12, Act::Ascii},       {kScanF4, Act::Recall},    {kScanF2, Act::Lookup},
    {kScanAltE, Act::Lookup},     {kScanAltO, Act::Lookup},  {kScanAltG, Act::Lookup},
    {kScanAltD, Act::LookupAltD},
};

const ExtKey* find_ext(int scan) {
    for (const ExtKey& k : kExtKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// Leaves the editor after writing the text ("q"); when no file could be
// opened or the write failed, leaves only when the user says so.
void save_and_leave() {
    bool saved = hooks.save != nullptr && hooks.save();
    if (saved || confirm_leave()) leaveeditor();
}

}  // namespace

void set_prompt_hooks(const PromptHooks& h) { hooks = h; }

void prompt_reset() { input_rec = PromptInput{}; }

void clear_end_key() { input_rec.end_key = 0; }

bool take_lookup() {
    bool was = input_rec.lookup_pending != 0;
    input_rec.lookup_pending = 0;
    return was;
}

void set_lookup_key(int scan) { input_rec.lookup_key = scan; }
void set_end_key(int scan) { input_rec.end_key = scan; }

int getkey() {
    if (input_rec.pushed_count > 0) {
        int k = input_rec.pushed[0];
        input_rec.pushed[0] = input_rec.pushed[1];
        --input_rec.pushed_count;
        return k;
    }
    int k = screen().read_key();
    if (k >= kExt) {
        input_rec.pushed[0] = k - kExt;
        input_rec.pushed_count = 1;
        return 0;
    }
    return k;
}

void unget_key(int key) {
    if (key >= kExt) {
        input_rec.pushed[0] = 0;
        input_rec.pushed[1] = key - kExt;
        input_rec.pushed_count = 2;
    } else {
        input_rec.pushed[0] = key;
        input_rec.pushed_count = 1;
    }
}

int getkey_full() {
    int k = getkey();
    if (k == 0) return kExt + getkey();
    return k;
}

bool is_cancel(const char* answer) { return answer[0] == kEsc && answer[1] == '\0'; }

int prompt_notice(const char* text) {
    screen().message(text);
    int k = getkey_full();
    screen().message("");
    return k;
}

bool confirm_leave() {
    if (!text_modified()) return true;
    int k = prompt_notice("File Modified. Leave anyways? ");
    return k == 'y' || k == 'Y';
}

namespace {

// promptline with the field holding initial at the start.
void read_line(const char* label, int maxlen, char* out, bool refuse_when_full,
               const char* initial) {
    if (maxlen > kPromptMax) maxlen = kPromptMax;
    if (maxlen < 0) maxlen = 0;
    // A look-up key that ended an earlier line whose reader does no look-up
    // (goto, a file name) must not turn this line into one.
    input_rec.lookup_pending = 0;
    char buf[kPromptMax + 1];
    int n = static_cast<int>(
        bounded_copy(std::span<char>(buf, static_cast<size_t>(maxlen) + 1), initial));
    auto show = [&] {
        screen().prompt_line(label, std::string_view(buf, static_cast<size_t>(n)), n);
    };
    // A message on the screen stays until the first key, which then acts.
    bool held = notice_hold();
    if (!held) show();
    End how = End::Typed;
    for (;;) {
        int key = getkey();
        if (held) {
            held = false;
            notice_taken();
            show();
        }
        if (key == 0) {
            // An extended key: its scan code follows and is never taken as a
            // typed character, not even as Enter or a blank.
            int scan = getkey();
            if (n >= maxlen && !refuse_when_full) break;  // a full field: the whole key is lost
            const ExtKey* ext = find_ext(scan);
            if (ext == nullptr) {
                input_rec.end_key = scan;
                how = End::Extended;
                break;
            }
            if (ext->act == Act::Lookup || ext->act == Act::LookupAltD) {
                input_rec.lookup_pending = 1;
                input_rec.lookup_key = scan;
                input_rec.end_key = scan;
                how = End::Lookup;
                break;
            }
            switch (ext->act) {
                case Act::Help:
                    if (hooks.help != nullptr) hooks.help();
                    redrawscreen();
                    n = 0;
                    show();
                    break;
                case Act::CycleMode:
                    set_input_mode(kCycleMode);
                    statusline();
                    break;
                case Act::Hiragana:
                    set_input_mode(kHiraganaMode);
                    statusline();
                    break;
                case Act::Ascii:
                    set_input_mode(kAsciiMode);
                    statusline();
                    break;
                case Act::Recall:
                    if (input_rec.recall_text[0] != '\0') {
                        n = static_cast<int>(
                            bounded_copy(std::span<char>(buf, static_cast<size_t>(maxlen) + 1),
                                         input_rec.recall_text));
                        show();
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        if (key == kEnter || (n >= maxlen && !refuse_when_full)) break;
        const bool refused = refuse_when_full && n >= maxlen;
        if (key == kSpace && input.input_mode == kHiraganaMode && !refused) break;
        if (key == kEsc) {
            how = End::Cancel;
            break;
        }
        if (key == kBackspace) {
            if (n > 0) {
                --n;
                show();
            }
            continue;
        }
        if (n >= maxlen) continue;  // a full field refuses the key
        buf[n++] = static_cast<char>(key);
        show();
    }
    buf[n] = '\0';
    if (how == End::Cancel) {
        input_rec.recall_text[0] = '\0';
        bounded_copy(std::span<char>(out, static_cast<size_t>(maxlen) + 1), "\x1b");
        return;
    }
    if (how == End::Typed) {
        // "z" leaves at once, unless the text is modified and the user,
        // asked, says no: the input goes on with "z" in it.
        if (std::strcmp(buf, "z") == 0) {
            if (confirm_leave()) leaveeditor();
            read_line(label, maxlen, out, refuse_when_full, "z");
            return;
        }
        if (std::strcmp(buf, "q") == 0) {
            save_and_leave();
            // The save failed and said why: the answer stands for nothing.
            buf[0] = '\0';
        }
    }
    bounded_copy(input_rec.recall_text, buf);
    bounded_copy(std::span<char>(out, static_cast<size_t>(maxlen) + 1), buf);
}

}  // namespace

void promptline(const char* label, int maxlen, char* out, bool refuse_when_full) {
    read_line(label, maxlen, out, refuse_when_full, "");
}

void short_answer(const char* label, int maxlen, char* out) {
    if (maxlen > kShortAnswerMax) maxlen = kShortAnswerMax;
    int n = 0;
    auto show = [&] {
        screen().prompt_line(label, std::string_view(out, static_cast<size_t>(n)), n);
    };
    show();
    for (;;) {
        int k = getkey();
        if (n >= maxlen) break;
        if (k == kEnter) break;
        if (k == kEsc) {
            out[0] = static_cast<char>(kEsc);
            out[1] = '\0';
            return;
        }
        if (k == kBackspace) {
            if (n > 0) {
                --n;
                show();
            }
            continue;
        }
        if (k == 0) continue;  // the scan code that follows is taken as it is
        out[n++] = static_cast<char>(k);
        show();
    }
    out[n] = '\0';
}
