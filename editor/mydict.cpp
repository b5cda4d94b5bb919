// Personal dictionary look-up and compound guess.
#include "mydict.h"
#include "files.h"

#include <cstdlib>
#include <cstring>

#include "dictfile.h"
#include "display.h"
#include "hostpath.h"
#include "prompt.h"
#include "state.h"

void mydict_reset() {}

// A dictionary that cannot be opened gives 0, so the caller sees it as a reading that was not
// found.
int mydict_lookup(const char* reading) {
    FILE* fp = open_start_file(mydict_path, nullptr);
    if (fp == nullptr) return 0;
    int found = personal_lookup(fp, reading);
    std::fclose(fp);
    return found;
}

int compound_guess(const char* k) {
    char ans[kPositionAnswerMax + 1];
    short_answer("Which kanji in the word (1)st, 2)nd, ...):", kPositionAnswerMax, ans);
    // Esc counts as 0, and strtol gives 0 for an empty or non-numeric answer, so the range test
    // below turns all of them away.
    int n = ans[0] == kEsc ? 0 : static_cast<int>(std::strtol(ans, nullptr, 10));
    screen().message("");
    if (n < 1 || n > kPositionMax || k[0] == '\0' || k[1] == '\0') return 0;

    FILE* fp = open_start_file(token_dict_path(), nullptr);
    if (fp == nullptr) return 0;
    // Only position 1 can use the section of k; for a later position the file is read from its
    // start to its end.
    if (n == 1 && !find_section(fp, dict.token_slots, k, TOKEN_RULE)) {
        std::fclose(fp);
        return 0;
    }
    // A kanji takes two bytes: position 3 gives at = 4, so a head needs at least 6 bytes to be
    // compared.
    size_t at = static_cast<size_t>(2 * (n - 1));
    DictLine line;
    GlosaRecord word = {};
    while (read_dict_line(fp, &line)) {
        if (n == 1 && !in_section(line.text, k, TOKEN_RULE)) break;
        parse_glosa_line(line.text, line.len, &word);
        if (std::strlen(word.head) < at + 2) continue;
        if (word.head[at] != k[0] || word.head[at + 1] != k[1]) continue;
        screen().prompt_text(0, word.head);
        screen().prompt_text(kReadingCol, word.reading);
        int key = getkey_full();
        if (key == kEnter) {
            set_glosa_entry(word);
            std::fclose(fp);
            return 1;
        }
        screen().message("");
        // Keys other than Enter and Esc go on to the next match.
        if (key == kEsc) break;
    }
    std::fclose(fp);
    return 0;
}
