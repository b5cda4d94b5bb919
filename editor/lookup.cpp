// Kana-to-kanji look-up and the candidate chooser.
#include "lookup.h"
#include "bounded.h"

#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "english.h"
#include "kanjicode.h"
#include "learn.h"
#include "linestore.h"
#include "mydict.h"
#include "notice.h"
#include "prompt.h"
#include "romaji.h"
#include "state.h"

namespace {

constexpr int kLineFeed = 10;

// With learning on, the candidate chosen last for reading comes first, the
// others keeping the dictionary's order.
void put_learned_first(const char* reading) {
    if (!settings.learn) return;
    std::string_view want = learn_lookup(reading);
    if (want.empty()) return;
    for (int j = 1; j < scratch.cand_rec.count; ++j) {
        if (want != scratch.cand_rec.cand[j]) continue;
        move_candidate_first(j);
        return;
    }
}

// Learns the candidate chosen with F2 for reading; a file that cannot be
// written is said, the choice stays learned for this session.
void learn_choice(const char* reading, const char* candidate) {
    if (!settings.learn) return;
    std::string message;
    if (!learn_choose(reading, candidate, &message) || !message.empty())
        show_message(message.c_str());
}

}  // namespace

int lookup_by_key(int key, const char* reading) {
    if (key == kScanAltO) return mydict_lookup(reading);
    if (key == kScanAltE) return english_search(reading);
    if (main_dict_lookup(reading)) return 1;
    return settings.use_mydict ? mydict_lookup(reading) : 0;
}

namespace {

// The candidate chooser's page and selection.
struct Chooser {
    int page_start = 0;  // index of the first candidate of the shown page
    int page_count = 0;  // candidates on the shown page
    int page_x[kChooserPage] = {};
    // The first candidates of the pages before the shown one, for Up: pages
    // hold as many candidates as fit, so their starts are not multiples.
    std::vector<int> earlier_pages;
    int chooser_sel = -1;  // selected candidate of the page, -1 for the "?"
};
Chooser chooser;

// Columns s takes on the prompt line.
int drawn_cols(const char* s) {
    int w = 0;
    for (int i = 0; s[i] != '\0'; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0x80) != 0 && s[i + 1] != '\0') {
            w += 2;
            ++i;
        } else {
            w += 1;
        }
    }
    return w;
}

// Shows the candidate i of the page (-1: the "?"), as the current one or not.
void chooser_mark(int i, bool current) {
    Face f = current ? Face::Current : Face::Prompt;
    if (i < 0)
        screen().prompt_text(kChooserQuestionCol, "?", f);
    else
        screen().prompt_text(chooser.page_x[i], scratch.cand_rec.cand[chooser.page_start + i], f);
}

void chooser_caret(int sel) {
    for (int i = -1; i < chooser.page_count; ++i)
        if (i != sel) chooser_mark(i, false);
    chooser_mark(sel, true);
}

void chooser_page() {
    screen().message(scratch.cand_rec.key);
    int most = scratch.cand_rec.count - chooser.page_start;
    if (most > kChooserPage) most = kChooserPage;
    // As many candidates as fit on the line, and at least one.
    const int right = text_cols();
    int c = kChooserFirstColumn;
    chooser.page_count = 0;
    for (int i = 0; i < most; ++i) {
        int n = chooser.page_start + i;
        int x = kChooserBaseCol + 3 * c / 2;
        if (i > 0 && x + drawn_cols(scratch.cand_rec.cand[n]) > right) break;
        chooser.page_x[i] = x;
        ++chooser.page_count;
        c += scratch.cand_rec.len[n] > 2 ? scratch.cand_rec.len[n] : 2;
    }
    chooser_caret(-1);
}

}  // namespace

namespace {

enum ChooserAction { CH_RIGHT, CH_LEFT, CH_NEXT_PAGE, CH_PREV_PAGE, CH_TAKE, CH_NONE };

// Keys of the chooser: key codes as getkey_full returns them (kExt + scan code
// for an extended key).  Every other key is ignored.
struct ChooserKey {
    int key;
    ChooserAction action;
};
constexpr ChooserKey kChooserKeys[] = {
    {kExt + kScanRight, CH_RIGHT},
    {kExt + kScanLeft, CH_LEFT},
    {kExt + kScanDown, CH_NEXT_PAGE},
    {kExt + kScanUp, CH_PREV_PAGE},
    {kEnter, CH_TAKE},
    {kLineFeed, CH_TAKE},
    {' ', CH_TAKE},
    {'q', CH_NONE},
};

}  // namespace

int choose_candidate() {
    if (scratch.cand_rec.count <= 0) return 0;
    chooser.page_start = 0;
    chooser.earlier_pages.clear();
    chooser.chooser_sel = -1;
    chooser_page();
    int result = -1;
    while (result < 0) {
        int k = getkey_full();
        for (const ChooserKey& row : kChooserKeys) {
            if (row.key != k) continue;
            switch (row.action) {
                case CH_RIGHT:
                    if (chooser.chooser_sel < chooser.page_count - 1)
                        chooser_caret(++chooser.chooser_sel);
                    break;
                case CH_LEFT:
                    if (chooser.chooser_sel >= 0) chooser_caret(--chooser.chooser_sel);
                    break;
                case CH_NEXT_PAGE:
                    if (chooser.page_start + chooser.page_count < scratch.cand_rec.count) {
                        chooser.earlier_pages.push_back(chooser.page_start);
                        chooser.page_start += chooser.page_count;
                        chooser.chooser_sel = -1;
                        chooser_page();
                    }
                    break;
                case CH_PREV_PAGE:
                    if (!chooser.earlier_pages.empty()) {
                        chooser.page_start = chooser.earlier_pages.back();
                        chooser.earlier_pages.pop_back();
                        chooser.chooser_sel = -1;
                        chooser_page();
                    }
                    break;
                case CH_TAKE:
                    result =
                        chooser.chooser_sel < 0 ? 0 : chooser.page_start + chooser.chooser_sel + 1;
                    break;
                case CH_NONE:
                    result = 0;
                    break;
            }
            break;
        }
    }
    // The page stays; only the caret under the chosen candidate goes.
    for (int i = -1; i < chooser.page_count; ++i) chooser_mark(i, false);
    return result;
}

void lookup_reset() { chooser = Chooser{}; }

int prepare_reading(const char* input, char* out, int outsize, int* is_jis, int* okuri) {
    char text[kPromptMax + 1];
    bounded_copy(text, input);
    *okuri = 0;
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] >= 'A' && text[n - 1] <= 'Z') {
        *okuri = text[n - 1] - 'A' + 'a';
        text[n - 1] = '\0';
    }
    int ok = convert_romaji(text, out, outsize, is_jis);
    if (*is_jis || !ok) jis_to_euc(out);
    if (!ok) return 0;
    n = std::strlen(out);
    if (*okuri != 0 && n + 1 < static_cast<size_t>(outsize)) {
        out[n] = static_cast<char>(*okuri);
        out[n + 1] = '\0';
    }
    return 1;
}

int dictionary_lookup(const char* input, int* is_jis) {
    char reading[kReadingBuf];
    int okuri = 0;
    if (!prepare_reading(input, reading, sizeof reading, is_jis, &okuri)) {
        notice_unconverted(input);
        return 0;
    }
    statusline();
    return lookup_and_insert(prompt_in.lookup_key, reading, okuri);
}

int lookup_and_insert(int key, const char* reading, int okuri) {
    if (!lookup_by_key(key, reading)) {
        // The message waits for a key and stays until the next input; q
        // there leaves without saving.
        screen().message("Word not found ");
        if (getkey_full() == 'q') leaveeditor();
        return 0;
    }
    // The reading without its okurigana letter, for the entry skeleton.
    char bare[kReadingBuf];
    bounded_copy(bare, reading);
    if (okuri != 0) bare[std::strlen(bare) - 1] = '\0';

    int inserted = 0;
    if (scratch.cand_rec.count >= 2) {
        if (key == kScanF2) put_learned_first(reading);
        int r = choose_candidate();
        if (r > 0) {
            char pick[kCandMax + 1];
            bounded_copy(pick, scratch.cand_rec.cand[r - 1]);
            if (key == kScanF2) learn_choice(reading, pick);
            if (key == kScanAltD) {
                inserted = insert_skeleton(pick, bare);
            } else if (key == kScanAltG) {
                if (compound_guess(pick)) inserted = insert_euc(scratch.glosa_rec.head);
            } else {
                inserted = insert_euc(pick);
            }
        }
    } else if (scratch.cand_rec.count == 1) {
        char pick[kCandMax + 1];
        bounded_copy(pick, scratch.cand_rec.cand[0]);
        inserted = key == kScanAltD ? insert_skeleton(pick, bare) : insert_euc(pick);
    }
    return inserted;
}

int lookup_for_search(const char* input, char* out, int outsize) {
    int is_jis = 0;
    int okuri = 0;
    if (outsize <= 0) return 0;
    if (!prepare_reading(input, out, outsize, &is_jis, &okuri)) {
        notice_unconverted(input);
        return 0;
    }
    statusline();
    int key = prompt_in.lookup_key == kScanAltO || prompt_in.lookup_key == kScanAltE
                  ? prompt_in.lookup_key
                  : kScanF2;
    char reading[kReadingBuf];
    bounded_copy(reading, out);
    if (!lookup_by_key(key, reading)) return 0;
    if (key == kScanF2 && scratch.cand_rec.count >= 2) put_learned_first(reading);
    int r = scratch.cand_rec.count == 1 ? 1 : choose_candidate();
    if (r <= 0) return 0;
    if (key == kScanF2 && scratch.cand_rec.count >= 2)
        learn_choice(reading, scratch.cand_rec.cand[r - 1]);
    bounded_copy(std::span<char>(out, static_cast<size_t>(outsize)), scratch.cand_rec.cand[r - 1]);
    return 1;
}
