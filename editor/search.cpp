// Goto and the text searches.
#include "search.h"

#include <cstdlib>
#include <cstring>

#include <string>

#include "display.h"
#include "kanjicode.h"
#include "linestore.h"
#include "lookup.h"
#include "notice.h"
#include "prompt.h"
#include "romaji.h"

namespace {
// Moves the current line by number or by text match, and remembers the last match so that a
// repeated search can go on from it. searchinput collects converted pieces through
// append_search_piece until the input is cancelled, then hands over to findnext. search_rec holds
// the text and the match between calls, and search_note_change keeps the match line right while
// lines come and go.
SearchState search_rec;
}  // namespace
const SearchState& search = search_rec;

namespace {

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
    // gotoline passes at most kGotoAnswerMax characters, so n stays within 999,999,999 and cannot
    // overflow a long.
    for (; *s >= '0' && *s <= '9'; ++s) n = n * 10 + (*s - '0');
    return sign * n;
}

}  // namespace

void search_reset() {
    search_rec = SearchState{};
    add_line_follower(search_note_change);
}

void search_note_change(const Change&, int32_t at, int32_t count) {
    if (search_rec.match_line < 0 || count == 0) return;
    if (count > 0) {
        if (search_rec.match_line >= at) search_rec.match_line += count;
    } else if (search_rec.match_line >= at && search_rec.match_line < at - count) {
        search_rec.match_line = -1;
        search_rec.match_end = 0;
    } else if (search_rec.match_line >= at - count) {
        search_rec.match_line += count;
    }
}

void gotoline() {
    char answer[kGotoAnswerMax + 1];
    promptline("Goto Line: ", kGotoAnswerMax, answer, true);
    long n = goto_number(answer);
    request_redraw(kRedrawPrompt);
    if (text_empty()) return;
    int32_t l = first_line();
    // Numbers past the end go to the last line; zero, negative numbers and answers without digits
    // keep the first line.
    if (n >= store_lines()) {
        l = last_line();
    } else if (n > 0) {
        l = static_cast<int32_t>(n);
    }
    set_cur_line(l);
    set_top_line(l);
}

int append_search_piece(const char* piece) {
    size_t have = std::strlen(search_rec.search_text);
    size_t add = std::strlen(piece);
    // The buffer has one more byte for the NUL, which add + 1 copies: 70 bytes take a piece of 9
    // but refuse one of 10.
    if (have + add > static_cast<size_t>(kSearchMax)) return 0;
    std::memcpy(search_rec.search_text + have, piece, add + 1);
    return 1;
}

int searchinput(int direction) {
    search_rec.search_text[0] = '\0';
    for (;;) {
        // The label shows the search text built so far.
        std::string label = direction == kSearchBackward ? "Rsearch: " : "Fsearch: ";
        if (search_rec.search_text[0] != '\0') label += std::string(search_rec.search_text) + " ";
        char answer[kSearchAnswerMax + 1];
        promptline(label.c_str(), kSearchAnswerMax, answer);
        screen().message("");
        // Esc is the way out of the loop: it ends the building of the text and starts the search.
        if (is_cancel(answer)) return findnext(direction);

        char piece[kPieceBuf];
        piece[0] = '\0';
        // Stays 0 on the look-up path, so jis_to_euc does not touch a piece that is EUC-JP
        // already.
        int japanese = 0;
        if (take_lookup()) {
            if (std::strlen(answer) > static_cast<size_t>(kLookupInputMax)) continue;
            // The word chosen from the dictionary, or the reading converted so
            // far; either is EUC-JP already (an okurigana letter stays ASCII).
            lookup_for_search(answer, piece, sizeof piece);
        } else if (!convert_romaji(answer, piece, sizeof piece, &japanese)) {
            notice_unconverted(answer);
            continue;
        }
        if (japanese) jis_to_euc(piece);
        // A piece that does not fit is dropped whole; the earlier pieces stay and the prompt
        // returns.
        if (!append_search_piece(piece)) show_message("Search string too long");
    }
}

int findnext(int direction) {
    if (text_empty() || !is_text_line(pos.cur_line)) return 0;
    // A match still on the current line passes on its end: 4 bytes found at column 10 give 14. On
    // another line the offset is 0.
    int32_t from = search_rec.match_line == pos.cur_line ? search_rec.match_end : 0;
    int32_t line = 0, col = 0;
    if (!find_text(search_rec.search_text, pos.cur_line, from, direction == kSearchBackward, &line,
                   &col))
        return 0;
    // Reached only on a match, so a failed search leaves the cursor and the remembered match as
    // they were.
    set_cursor_col(col);
    search_rec.match_end = col + static_cast<int32_t>(std::strlen(search_rec.search_text));
    search_rec.match_line = line;
    set_cur_line(line);
    set_top_line(line);
    return 1;
}
