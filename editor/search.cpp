// Goto and the text searches.
#include "search.h"

#include <cstdlib>
#include <cstring>

#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "kanjicode.h"
#include "linestore.h"
#include "lookup.h"
#include "prompt.h"
#include "romaji.h"

char search_text[kSearchMax + 1];
Line* match_line = nullptr;
int16_t match_end = 0;

namespace {

constexpr int kAnswerX = 94;       // where the answers of "Goto Line: " and "Fsearch: " start
constexpr int kSearchTextX = 200;  // where the search text built so far is shown
constexpr int kPieceBuf = kPromptMax + 1;  // a converted answer, NUL included

// The answer of "Goto Line: " as a signed decimal number: leading blanks and a
// sign, digits up to the first other character; no digits give 0.
long goto_number(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    int sign = 1;
    if (*s == '+' || *s == '-') {
        if (*s == '-') sign = -1;
        ++s;
    }
    long n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) n = n * 10 + (*s - '0');
    return sign * n;
}

// First occurrence of needle in hay at or after offset from; -1 when none.
int find_in(const char* hay, int from, const char* needle) {
    int len = static_cast<int>(std::strlen(hay));
    if (from > len) return -1;
    const char* p = std::strstr(hay + from, needle);
    return p == nullptr ? -1 : static_cast<int>(p - hay);
}

}  // namespace

void search_reset() {
    search_text[0] = '\0';
    match_line = nullptr;
    match_end = 0;
}

void search_forget_line(const Line* rec) {
    if (match_line == rec) {
        match_line = nullptr;
        match_end = 0;
    }
}

void gotoline() {
    outtextxy(0, prompt_y, "Goto Line: ");
    moveto(kAnswerX, prompt_y);
    char answer[kGotoAnswerMax + 1];
    promptline(kGotoAnswerMax, answer);
    long n = goto_number(answer);
    clearband(prompt_y);
    if (text_empty()) return;
    Line* l = first_line();
    if (n >= line_count) {
        l = last_line();
    } else {
        for (long i = 0; i < n && l->next != list_tail; ++i) l = l->next;
    }
    cur_line = l;
    top_line = l;
}

int append_search_piece(const char* piece) {
    size_t have = std::strlen(search_text);
    size_t add = std::strlen(piece);
    if (have + add > static_cast<size_t>(kSearchMax)) return 0;
    std::memcpy(search_text + have, piece, add + 1);
    return 1;
}

int searchinput(int direction) {
    search_text[0] = '\0';
    for (;;) {
        outtextxy(0, prompt_y, direction == kSearchBackward ? "Rsearch: " : "Fsearch: ");
        if (search_text[0] != '\0') drawstring(kSearchTextX, prompt_y, search_text);
        moveto(kAnswerX, prompt_y);
        char answer[kSearchAnswerMax + 1];
        promptline(kSearchAnswerMax, answer);
        clearband(prompt_y);
        if (is_cancel(answer)) return findnext(direction);

        char piece[kPieceBuf];
        piece[0] = '\0';
        int japanese = 0;
        if (lookup_pending) {
            lookup_pending = 0;
            if (std::strlen(answer) > static_cast<size_t>(kLookupInputMax)) continue;
            // The word chosen from the dictionary, or the reading converted so
            // far; either is EUC-JP already (an okurigana letter stays ASCII).
            lookup_for_search(answer, piece, sizeof piece);
        } else if (!convert_romaji(answer, piece, sizeof piece, &japanese)) {
            continue;
        }
        if (japanese) jis_to_euc(piece);
        if (!append_search_piece(piece)) show_message("Search string too long");
    }
}

int findnext(int direction) {
    if (text_empty() || !is_text_line(cur_line)) return 0;
    int from = match_line == cur_line ? match_end : 0;
    for (Line* l = cur_line; is_text_line(l);
         l = direction == kSearchBackward ? l->prev : l->next) {
        int k = find_in(l->text, from, search_text);
        if (k >= 0) {
            cursor_col = static_cast<int16_t>(k);
            match_end = static_cast<int16_t>(k + std::strlen(search_text));
            match_line = l;
            cur_line = l;
            top_line = l;
            return 1;
        }
        from = 0;
    }
    return 0;
}
