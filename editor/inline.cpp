// Inline input: the pending reading, the phrase conversion over it, the key
// table of the mode and its one handler, and the line drawn with them.
#include "inline.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "atomicfile.h"
#include "bounded.h"
#include "dictfile.h"
#include "display.h"
#include "files.h"
#include "fonts.h"
#include "help.h"
#include "history.h"
#include "hostpath.h"
#include "inlinekana.h"
#include "linestore.h"
#include "lookup.h"
#include "mydict.h"
#include "notice.h"
#include "prompt.h"
#include "romaji.h"
#include "settings.h"
#include "state.h"

namespace {

constexpr const char* kPhrasesPath = "\\kanji\\phrases";  // beside "\kanji\learned"
// The third Space on a segment (the first converts, the next two step its
// candidates) lists them in the chooser.
constexpr int kSpacesToChooser = 3;

InlineState st;
InlineRomaji romaji;
PhraseConverter converter;

// ---- the pending text -----------------------------------------------------

bool pending() { return st.stage != InlineStage::Empty; }

void clear_pending() {
    st.stage = InlineStage::Empty;
    st.reading.clear();
    st.letters.clear();
    st.segs.clear();
    st.current = 0;
    st.spaces = 0;
    romaji.clear();
}

// Kana as the input mode shows them: katakana when its kana column is.
std::string shown_kana(const std::string& hira) {
    return input.kana_column ? hira : phrase_katakana(hira);
}

// The whole reading with the letters still pending taken as they end.
std::string whole_reading() {
    std::string r = st.reading + shown_kana(romaji.flush());
    st.reading = r;
    st.letters.clear();
    return r;
}

std::string conversion_text() {
    std::string t;
    for (const PhraseSegment& s : st.segs) t += s.text();
    return t;
}

bool last_is_two_byte(const std::string& s) {
    return s.size() >= 2 && (static_cast<unsigned char>(s[s.size() - 2]) & 0x80) != 0;
}

// Puts text into the line at the cursor as one undo step.
void put_in_text(const std::string& text) {
    if (text.empty()) return;
    history_step();
    insert_euc(text.c_str());
    history_step();
}

// Enter on a conversion or a reading: its text goes into the line; the
// segments' choices are learned (with "learn on").
void accept() {
    std::string text;
    if (st.stage == InlineStage::Converting) {
        text = conversion_text();
        std::string message;
        if (settings.learn && !converter.accept(st.segs, &message)) show_message(message.c_str());
    } else {
        text = whole_reading();
    }
    clear_pending();
    put_in_text(text);
}

// ---- what the keys do -------------------------------------------------------

enum class Outcome {
    Stay,     // the key is handled; read the next one
    Done,     // the text changed; back to the main loop, which draws it
    NewLine,  // the main loop opens a new line (F5)
    Leave,    // Esc with nothing pending: insert mode ends
    EndKey,   // another extended key with nothing pending ends the input
};

void type_char(int c) {
    if (input.english_flag) {
        // ASCII and full-width letters go in as typed; jascii gives a letter
        // or digit as its full-width form (row 3 of JIS X 0208).
        std::string s(1, static_cast<char>(c));
        if (input.jascii_flag && std::isalnum(c))
            s = {static_cast<char>(0xA3), static_cast<char>(c | 0x80)};
        put_in_text(s);
        return;
    }
    // The reading converts as one: past what the converter takes at once a
    // key adds nothing (a line itself has no length limit).
    const size_t room = kPhraseReadingMax;
    if (st.reading.size() + romaji.pending().size() + kInlineKeyMax > room) return;
    st.reading += shown_kana(romaji.feed(static_cast<char>(c)));
    st.letters = romaji.pending();
    st.stage = InlineStage::Reading;
}

Outcome key_char(int c) {
    if (st.stage == InlineStage::Converting) accept();
    bool was_pending = pending();
    type_char(c);
    return pending() || was_pending ? Outcome::Stay : Outcome::Done;
}

void convert_reading() {
    std::string r = whole_reading();
    if (!converter.available()) {
        notice_show(st.engine_message.c_str());
        return;
    }
    std::vector<PhraseSegment> segs = converter.convert(phrase_hiragana(r));
    if (segs.empty()) return;
    st.segs = std::move(segs);
    st.current = 0;
    st.spaces = 1;
    st.stage = InlineStage::Converting;
}

void step_candidate(int by) {
    PhraseSegment& s = st.segs[st.current];
    size_t n = s.candidates.size();
    s.chosen = (s.chosen + n + static_cast<size_t>(by + static_cast<int>(n))) % n;
}

// The segment's candidates in the chooser; the one taken is shown.
void choose_for_segment() {
    PhraseSegment& s = st.segs[st.current];
    set_candidates(s.reading.c_str(), s.candidates);
    int r = choose_candidate();
    if (r > 0) s.chosen = static_cast<size_t>(r - 1);
    screen().message("");
    st.spaces = 0;
}

Outcome key_space() {
    switch (st.stage) {
        case InlineStage::Empty:
            put_in_text(" ");
            return Outcome::Done;
        case InlineStage::Reading:
            convert_reading();
            return Outcome::Stay;
        case InlineStage::Converting:
            if (++st.spaces >= kSpacesToChooser)
                choose_for_segment();
            else
                step_candidate(1);
            return Outcome::Stay;
    }
    return Outcome::Stay;
}

Outcome key_down() {
    if (st.stage == InlineStage::Converting) {
        ++st.spaces;
        step_candidate(1);
    }
    return st.stage == InlineStage::Empty ? Outcome::EndKey : Outcome::Stay;
}

Outcome key_up() {
    if (st.stage == InlineStage::Converting) step_candidate(-1);
    return st.stage == InlineStage::Empty ? Outcome::EndKey : Outcome::Stay;
}

Outcome move_segment(int by) {
    if (st.stage != InlineStage::Converting) return pending() ? Outcome::Stay : Outcome::EndKey;
    long next = static_cast<long>(st.current) + by;
    if (next >= 0 && next < static_cast<long>(st.segs.size())) {
        st.current = static_cast<size_t>(next);
        st.spaces = 0;
    }
    return Outcome::Stay;
}
Outcome key_left() { return move_segment(-1); }
Outcome key_right() { return move_segment(1); }

Outcome resize_segment(int by) {
    if (st.stage == InlineStage::Converting && converter.resize(st.segs, st.current, by))
        st.spaces = 0;
    return Outcome::Stay;
}
Outcome key_shift_left() { return resize_segment(-1); }
Outcome key_shift_right() { return resize_segment(1); }

Outcome key_enter() {
    if (!pending()) return Outcome::NewLine;
    accept();
    return Outcome::Done;
}

Outcome key_f5() {
    if (pending()) accept();
    return Outcome::NewLine;
}

Outcome key_esc() {
    switch (st.stage) {
        case InlineStage::Empty:
            return Outcome::Leave;
        case InlineStage::Reading:
            clear_pending();
            return Outcome::Stay;
        case InlineStage::Converting:
            st.segs.clear();
            st.stage = InlineStage::Reading;
            return Outcome::Stay;
    }
    return Outcome::Stay;
}

Outcome key_backspace() {
    if (st.stage == InlineStage::Converting) {
        st.segs.clear();
        st.stage = InlineStage::Reading;
    } else if (st.stage == InlineStage::Reading) {
        if (!romaji.back() && !st.reading.empty())
            st.reading.resize(st.reading.size() - (last_is_two_byte(st.reading) ? 2 : 1));
        st.letters = romaji.pending();
        if (st.reading.empty() && st.letters.empty()) clear_pending();
    }
    return Outcome::Stay;
}

// F7 and F8: the reading as katakana or hiragana, one segment to accept.
Outcome as_kana(bool katakana) {
    if (!pending()) return Outcome::EndKey;
    std::string r = whole_reading();
    std::string k = katakana ? phrase_katakana(r) : phrase_hiragana(r);
    st.segs = {PhraseSegment{phrase_hiragana(r), {k}, 0}};
    st.current = 0;
    st.spaces = 0;
    st.stage = InlineStage::Converting;
    return Outcome::Stay;
}
Outcome key_f7() { return as_kana(true); }
Outcome key_f8() { return as_kana(false); }

// F2, ALT-o, ALT-g and ALT-d on a pending reading: the word look-up of the
// prompt line on its kana, a final capital letter as the okurigana letter.
Outcome word_lookup(int scan) {
    if (!pending()) return Outcome::EndKey;
    std::string r = phrase_hiragana(whole_reading());
    int okuri = 0;
    if (!r.empty() && r.back() >= 'A' && r.back() <= 'Z') {
        okuri = r.back() - 'A' + 'a';
        r.back() = static_cast<char>(okuri);
    }
    clear_pending();
    view_draw();
    history_step();
    lookup_and_insert(scan, r.c_str(), okuri);
    history_step();
    return Outcome::Done;
}
Outcome key_f2() { return word_lookup(kScanF2); }
Outcome key_alt_o() { return word_lookup(kScanAltO); }
Outcome key_alt_g() { return word_lookup(kScanAltG); }
Outcome key_alt_d() { return word_lookup(kScanAltD); }

Outcome input_mode(int m) {
    set_input_mode(m);
    statusline();
    return Outcome::Stay;
}
Outcome key_f3() { return input_mode(4); }
Outcome key_f11() { return input_mode(0); }
Outcome key_f12() { return input_mode(1); }

Outcome key_f1() {
    helpscreen();
    redrawscreen();
    return Outcome::Stay;
}

// The keys of inline input, one row each; a key not here types itself when
// it is printable, and otherwise ends the input when nothing is pending.
struct InlineKey {
    int key;
    Outcome (*run)();
};
constexpr InlineKey kInlineKeys[] = {
    {' ', key_space},
    {kEnter, key_enter},
    {kEsc, key_esc},
    {kBackspace, key_backspace},
    {kExt + kScanDown, key_down},
    {kExt + kScanUp, key_up},
    {kExt + kScanLeft, key_left},
    {kExt + kScanRight, key_right},
    {kExt + kScanShiftLeft, key_shift_left},
    {kExt + kScanShiftRight, key_shift_right},
    {kExt + kScanF1, key_f1},
    {kExt + kScanF2, key_f2},
    {kExt + kScanF3, key_f3},
    {kExt + kScanF5, key_f5},
    {kExt + kScanF7, key_f7},
    {kExt + kScanF8, key_f8},
    {kExt + kScanF11, key_f11},
    {kExt + kScanF12, key_f12},
    {kExt + kScanAltO, key_alt_o},
    {kExt + kScanAltG, key_alt_g},
    {kExt + kScanAltD, key_alt_d},
};

Outcome inline_key(int key) {
    for (const InlineKey& k : kInlineKeys)
        if (k.key == key) return k.run();
    if (key > ' ' && key < 0x7F) return key_char(key);
    return pending() || key < kExt ? Outcome::Stay : Outcome::EndKey;
}

std::vector<std::string> dictionary_words(std::string_view reading) {
    std::vector<std::string> words;
    std::string r(reading);
    auto take = [&] {
        for (int i = 0; i < scratch.cand_rec.count; ++i)
            words.emplace_back(scratch.cand_rec.cand[i]);
    };
    if (main_dict_lookup(r.c_str())) take();
    if (mydict_lookup(r.c_str())) take();
    return words;
}

}  // namespace

const InlineState& inline_state = st;

void inline_reset() {
    clear_pending();
    st.engine_message.clear();
    converter.stop_learning();
}

std::string inline_start() {
    if (!settings.input_inline) return {};
    std::string message;
    if (!converter.open(&message)) {
        st.engine_message = message;
        return message;
    }
    converter.set_word_source(dictionary_words);
    if (!settings.learn) return {};
    std::string path = host_path(kPhrasesPath), reason, bytes;
    errno = 0;
    if (!read_regular(path, &bytes, &reason) && errno != ENOENT)
        return "Can't read " + path + ": " + reason + "; phrases are not learned this time";
    converter.start_learning(path, bytes, learn_files(), &message);
    return message;
}

void draw_inline_line(Screen& screen) {
    // The text as it is, then the pending text over the caret's row from the
    // caret on, and the rest of the line after it.
    view_draw();
    if (st.stage == InlineStage::Empty) return;
    const int row = pos.cursor_row, at_col = view_caret_col();
    const int32_t len = line_len(pos.cur_line), at = std::min(pos.cursor_col, len);
    screen.put_text(row, at_col, std::string(static_cast<size_t>(screen.size().cols), ' '));
    int col = at_col, caret = col;
    if (st.stage == InlineStage::Converting) {
        for (size_t i = 0; i < st.segs.size(); ++i) {
            if (i == st.current) caret = col;
            const std::string& s = st.segs[i].text();
            screen.put_text(row, col, s, i == st.current ? Face::Current : Face::Segment);
            col += static_cast<int>(s.size());
        }
    } else {
        std::string p = st.reading + st.letters;
        screen.put_text(row, col, p, Face::Pending);
        col += static_cast<int>(p.size());
        caret = col;
    }
    // Of the rest of the line, the whole characters that fit the row.
    const int room = std::max(screen.size().cols - col, 0);
    const std::string_view rest = line_part(pos.cur_line, at, at + room + 2);
    size_t take = 0;
    for (int used = 0; take < rest.size();) {
        const int w = part_width(rest, at, at + static_cast<int32_t>(take), len);
        if (used + w > room) break;
        used += w;
        take += static_cast<size_t>(w);
    }
    screen.put_text(row, col, rest.substr(0, take), Face::Text);
    screen.set_caret(row, std::min(caret, screen.size().cols - 1));
    view_row_drawn_over(row);
}

void inline_line(char* out) {
    out[0] = '\0';
    draw_inline_line(screen());
    notice_after_key();  // a message an accepted conversion left
    for (;;) {
        int key = getkey_full();
        notice_key_read();  // the key dismisses a message shown
        Outcome o = inline_key(key);
        switch (o) {
            case Outcome::Stay:
                draw_inline_line(screen());
                notice_after_key();
                continue;
            case Outcome::Done:
                return;
            case Outcome::NewLine:
                set_end_key(kScanF5);
                return;
            case Outcome::Leave:
                out[0] = kEsc;
                out[1] = '\0';
                return;
            case Outcome::EndKey:
                set_end_key(key - kExt);
                return;
        }
    }
}
