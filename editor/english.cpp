// English search, entry skeletons, marked-word look-up and additions to the
// glosa file.
#include "english.h"
#include "bounded.h"
#include "files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "dictfile.h"
#include "display.h"
#include "hostpath.h"
#include "linestore.h"
#include "modes.h"
#include "notice.h"
#include "prompt.h"
#include "revtab.h"
#include "romaji.h"
#include "state.h"

namespace {

constexpr int kReadingGap = 2;  // columns after each reading shown side by side

// Changes ASCII letters in place; the bytes of two-byte EUC characters have the high bit set, so
// they fall outside A to Z and stay intact.
void fold_lower(char* s) {
    for (; *s != '\0'; ++s)
        if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
}

// The meanings of a glosa entry in the meaning row of the prompt line.
void draw_meaning_row(const GlosaRecord& g) {
    if (g.count <= 0) return;
    screen().prompt_text(kMeaningRowCol, g.meaning[0]);
    int c = static_cast<int>(std::strlen(g.meaning[0])) + 1;
    if (c >= kMeaningRowStop) return;
    for (int j = 1; j < g.count; ++j) {
        c += static_cast<int>(std::strlen(g.meaning[j - 1])) + 4;
        screen().prompt_text(kMeaningRowCol + c, g.meaning[j]);
        if (c >= kMeaningRowStop) return;
    }
}

int is_yes(int k) { return k == 'y' || k == 'Y'; }

FILE* open_glosa_for_reading() { return open_start_file(glosa_path, nullptr); }

// The English words of a new entry as "/word/word/", asked one by one; 0
// when no word was given.
int ask_english_list(char* list, int listsize) {
    int len = 0;
    list[0] = '\0';
    for (int n = 1;; ++n) {
        char label[32];
        std::snprintf(label, sizeof label, "English (%d): ", n);
        char ans[kEnglishAnswerMax + 1];
        short_answer(label, kEnglishAnswerMax, ans);
        if (ans[0] == kEsc) break;
        int alen = static_cast<int>(std::strlen(ans));
        // The list keeps room for its closing "/"; a word that does not fit
        // ends the list.
        if (len + 1 + alen + 1 > listsize - 1) break;
        len += static_cast<int>(
            bounded_copy(std::span<char>(list + len, static_cast<size_t>(listsize - len)), "/"));
        len += static_cast<int>(
            bounded_copy(std::span<char>(list + len, static_cast<size_t>(listsize - len)), ans));
    }
    if (len == 0) return 0;
    bounded_copy(std::span<char>(list + len, static_cast<size_t>(listsize - len)), "/");
    return 1;
}

}  // namespace

void english_reset() {}

namespace {

// One match of the learner's English look-up: the offset of its line, the
// meaning that holds the word, and its place in the order (below).
struct EnglishMatch {
    long offset;
    int meaning;
    int group;
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when w stands in the meaning as a word of its own somewhere.
bool has_whole_word(const char* meaning, const char* w) {
    const size_t len = std::strlen(w);
    for (const char* at = std::strstr(meaning, w); at != nullptr; at = std::strstr(at + 1, w))
        if ((at == meaning || !is_letter(at[-1])) && !is_letter(at[len])) return true;
    return false;
}

// edict marks a common word with a meaning "(P)" (folded here).
bool is_common(const GlosaRecord& g) {
    for (int i = 0; i < g.count; ++i)
        if (std::strcmp(g.meaning[i], "(p)") == 0) return true;
    return false;
}

// The matches of the folded word w in the glosa: whole words before words
// inside a longer word, each with the common entries first, then in file
// order.
std::vector<EnglishMatch> ordered_matches(FILE* fp, const char* w) {
    std::vector<EnglishMatch> matches;
    GlosaRecord entry = {};
    for (long offset = std::ftell(fp); read_glosa_line(fp, &entry); offset = std::ftell(fp)) {
        for (int i = 0; i < entry.count; ++i) fold_lower(entry.meaning[i]);
        const int common = is_common(entry) ? 0 : 1;
        for (int i = 0; i < entry.count; ++i) {
            if (std::strstr(entry.meaning[i], w) == nullptr) continue;
            const int inside = has_whole_word(entry.meaning[i], w) ? 0 : 2;
            matches.push_back({offset, i, inside + common});
        }
    }
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const EnglishMatch& a, const EnglishMatch& b) { return a.group < b.group; });
    return matches;
}

// The learner's English look-up: the matches in their order, each shown
// as the file-order look-up shows it.
int english_search_ordered(FILE* fp, const char* w) {
    GlosaRecord entry = {};
    for (const EnglishMatch& m : ordered_matches(fp, w)) {
        if (std::fseek(fp, m.offset, SEEK_SET) != 0 || !read_glosa_line(fp, &entry)) break;
        screen().prompt_text(0, entry.head);
        draw_meaning_row(entry);
        int last = getkey_full();
        if (last == kEnter) {
            set_only_candidate(entry.head);
            std::fclose(fp);
            return 1;
        }
        screen().message("");
        if (last == kEsc) break;
    }
    std::fclose(fp);
    return 0;
}

}  // namespace

int english_search(const char* word) {
    char w[kReadingBuf];
    bounded_copy(w, word);
    fold_lower(w);
    screen().message("");
    FILE* fp = open_glosa_for_reading();
    if (fp == nullptr) return 0;
    if (settings.learner) return english_search_ordered(fp, w);
    int last = 0;
    GlosaRecord entry = {};
    while (last != kEsc && read_glosa_line(fp, &entry)) {
        for (int i = 0; i < entry.count; ++i) {
            fold_lower(entry.meaning[i]);
            if (std::strstr(entry.meaning[i], w) == nullptr) continue;
            screen().prompt_text(0, entry.head);
            draw_meaning_row(entry);
            last = getkey_full();
            if (last == kEnter) {
                set_only_candidate(entry.head);
                std::fclose(fp);
                return 1;
            }
            screen().message("");
        }
    }
    std::fclose(fp);
    return 0;
}

int headword_search(FILE* fp, const char* word) {
    int result = 0;
    GlosaRecord entry = {};
    while (read_glosa_line(fp, &entry)) {
        if (std::strcmp(entry.head, word) != 0) continue;
        screen().prompt_text(0, entry.reading);
        draw_meaning_row(entry);
        int k = getkey_full();
        result = (k == kEsc || k == kEnter) ? 1 : 0;
        screen().message("");
        if (k == 'q' || k == kEsc) break;
    }
    std::fclose(fp);
    return result;
}

int insert_skeleton(const char* k, const char* r) {
    if (settings.use_glosa) {
        FILE* fp = open_glosa_for_reading();
        if (fp != nullptr) {
            screen().message("");
            if (headword_search(fp, k)) {
                getkey_full();
                screen().message("");
                return 0;
            }
        }
    }
    insert_euc(k);
    insert_euc(" [");
    insert_euc(r);
    insert_euc("] /");
    set_input_mode(1);
    statusline();
    return 1;
}

void kanji_lookup_command(int key) {
    if (is_text_line(pos.cur_line)) {
        const char* text = line_text(pos.cur_line);
        int len = static_cast<int>(std::strlen(text));
        if (modes.mark_col != 0) {
            if (!settings.have_token_index) return;  // the mark stays
            int from = modes.mark_col - 1;
            // The word ends with the character under the cursor: both bytes
            // of a two-byte character, one byte of an ASCII one.
            int to = pos.cursor_col;
            if (to < len && (static_cast<unsigned char>(text[to]) & 0x80) && to + 1 < len) ++to;
            if (to >= len) to = len - 1;
            if (from >= 0 && from <= to) {
                char w[kMarkedWordMax + 1];
                bounded_copy(
                    std::span<char>(w, kMarkedWordMax + 1),
                    char_prefix(std::string_view(text + from, static_cast<size_t>(to - from + 1)),
                                kMarkedWordMax));
                if (w[0] != '\0' && w[0] != ' ') marked_word_lookup(w, key);
            }
        } else if (pos.cursor_col < len && text[pos.cursor_col] != ' ') {
            show_kanji_readings(pos.cursor_col);
        }
    }
    request_redraw(kRedrawPrompt);
    set_mark_col(0);
}

void marked_word_lookup(const char* w, int key) {
    int found = 0;
    int two = std::strlen(w) == 2;
    if (settings.use_glosa) {
        FILE* fp = open_glosa_for_reading();
        if (fp != nullptr) {
            found = headword_search(fp, w);
            if (two && !found && key == kKeyF8) {
                screen().message("");
                int k = prompt_notice("Word not in Glosa add English (y/n)? ");
                if (!is_yes(k)) return;
                found = add_english_kanji(w);
            }
        }
    }
    if (!found) {
        FILE* fp = open_start_file(token_dict_path(), nullptr);
        if (fp != nullptr) {
            found = token_lookup(fp, w);
            if (key == kKeyF8) {
                screen().prompt_text(kAddEnglishCol, "Add English? ");
                int k = getkey_full();
                // The new entry does not make the word found: a word absent
                // from the token dictionary still goes on to the readings or
                // "Word not found" below.
                if (is_yes(k)) add_english(found, w);
            } else {
                getkey_full();
                screen().message("");
                return;
            }
        }
    }
    if (found) return;
    if (two && w[0] != ' ') found = show_kanji_readings(pos.cursor_col);
    if (!found)
        prompt_notice("Word not found");
    else
        screen().message("");
}

int token_lookup(FILE* fp, const char* w) {
    int found = 0;
    if (find_section(fp, dict.token_slots, w, TOKEN_RULE)) {
        DictLine line;
        GlosaRecord entry = {};
        while (read_dict_line(fp, &line)) {
            if (!in_section(line.text, w, TOKEN_RULE)) break;
            parse_glosa_line(line.text, line.len, &entry);
            if (std::strcmp(entry.head, w) == 0) {
                set_glosa_entry(entry);
                screen().prompt_text(0, entry.reading);
                found = 1;
                break;
            }
        }
    }
    std::fclose(fp);
    return found;
}

int show_kanji_readings(int p) {
    if (!is_text_line(pos.cur_line)) return 0;
    const char* text = line_text(pos.cur_line);
    if (p < 0 || p >= static_cast<int>(std::strlen(text))) return 0;
    unsigned char b0 = static_cast<unsigned char>(text[p]);
    unsigned char b1 = static_cast<unsigned char>(text[p + 1]);
    if (!(b0 & 0x80) || b1 == 0) return 0;
    if (!getrecord(revtab_record_of(b0, b1))) return 0;
    if (revtab.rev_record[0] == 0) return 0;
    screen().message("");
    int s = 0;
    for (int k = 0; k < kRevSlots && revtab.rev_record[k] != 0; ++k) {
        read_main_line_at(revtab.rev_record[k]);
        screen().prompt_text(s, scratch.cand_rec.key);
        s += static_cast<int>(std::strlen(scratch.cand_rec.key)) + kReadingGap;
    }
    getkey_full();
    screen().message("");
    return 1;
}

int reading_choice(const char* w) {
    unsigned char b0 = static_cast<unsigned char>(w[0]);
    if (!(b0 & 0x80) || w[1] == '\0') return 0;
    if (!getrecord(revtab_record_of(b0, static_cast<unsigned char>(w[1])))) return 0;
    for (int k = 0; k < kRevSlots && revtab.rev_record[k] != 0; ++k) {
        read_main_line_at(revtab.rev_record[k]);
        screen().prompt_text(0, w);
        screen().prompt_text(kReadingCol, scratch.cand_rec.key);
        int key = getkey_full();
        screen().message("");
        if (key == kEnter) return 1;
        if (key == kEsc) return 0;
    }
    prompt_notice("Word not found");
    return 0;
}

int build_glosa_line(const char* head, const char* reading, const char* list, char* out,
                     int outsize) {
    // snprintf returns the length the whole line needs, so a value of outsize or more reveals a
    // cut line. A headword of 2 bytes, a reading of 4 and the list "/dog/" give 16 bytes with the
    // newline.
    int n = std::snprintf(out, static_cast<size_t>(outsize), "%s [%s] %s\n", head, reading, list);
    return n > 0 && n < outsize && n <= kDictLineMax;
}

int append_glosa_line(const char* line) {
    // The file is read again, the line added and the whole file written
    // through the atomic writer as one step among the programs that change
    // it: an addition another editor made meanwhile stays, and a failure
    // leaves the file as it was.
    const std::string host = host_path(glosa_path);
    std::string reason;
    auto add = [line](std::string& bytes) {
        // A last line without its line end is ended first, so the new entry
        // does not join it.
        if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
        bytes += line;
        return true;
    };
    // A glosa linked to the shared, read-only data becomes the user's own
    // copy at the first addition.
    if (!atomic_update_own(host, add, &reason)) {
        char msg[kMessageBuf];
        std::snprintf(msg, sizeof msg, "Could not write GLOSA file: %s", reason.c_str());
        show_message(msg);
        return 0;
    }
    return 1;
}

// Asks for the English meanings of a word and appends its glosa line; 1 when
// the line was written.
static int ask_and_append(const char* head, const char* reading) {
    char list[kEnglishListMax + 1];
    if (!ask_english_list(list, sizeof list)) return 0;
    char line[kDictLineBuf];
    if (!build_glosa_line(head, reading, list, line, sizeof line)) return 0;
    if (!append_glosa_line(line)) return 0;
    screen().message("");
    return 1;
}

int add_english(int found, const char* w) {
    char head[kHeadMax + 1], reading[kReadingMax + 1];
    if (found) {
        bounded_copy(head, char_prefix(scratch.glosa_rec.head, sizeof head - 1));
        bounded_copy(reading, char_prefix(scratch.glosa_rec.reading, sizeof reading - 1));
    } else {
        bounded_copy(head, char_prefix(w, sizeof head - 1));
        bounded_copy(reading, char_prefix(w, sizeof reading - 1));
    }
    return ask_and_append(head, reading);
}

int add_english_kanji(const char* w) {
    if (!reading_choice(w)) return 0;
    char head[kHeadMax + 1], reading[kReadingMax + 1];
    bounded_copy(head, char_prefix(w, sizeof head - 1));
    bounded_copy(reading, char_prefix(scratch.cand_rec.key, sizeof reading - 1));
    return ask_and_append(head, reading);
}
