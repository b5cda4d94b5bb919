/*
 * Shows the kanjidic entry for the two bytes at the cursor as a notice. The dictionary is read
 * from disk again on each call, then searched for the kanji's line, which is parsed and
 * summarised. A failed look-up ends in a notice of its own, while a disabled setting or a missing
 * text line returns silently.
 */
#include "kanjicard.h"

#include <string>

#include "atomicfile.h"
#include "hostpath.h"
#include "kanjidic.h"
#include "linestore.h"
#include "notice.h"
#include "state.h"

namespace {

constexpr const char* kKanjidicPath = "\\kanji\\kanjidic";

// The file's bytes; empty when it cannot be read.
std::string read_kanjidic() {
    std::string text;
    if (!read_regular(host_path(kKanjidicPath), &text, nullptr)) text.clear();
    return text;
}

}  // namespace

void kanji_card_command() {
    if (!settings.learner || !is_text_line(pos.cur_line)) return;
    const std::string text = line_text(pos.cur_line);
    const size_t at = size_t(pos.cursor_col);
    // A kanji is a two-byte character of JIS row 16 and after.
    if (at + 1 >= text.size() || (unsigned char)text[at] < 0xB0) {
        notice_show("No kanji under the cursor");
        return;
    }
    const std::string kanji = text.substr(at, 2);
    const std::string dic = read_kanjidic();
    if (dic.empty()) {
        const std::string msg = host_path(kKanjidicPath) + ": no kanji cards; run kanji-setup";
        notice_show(msg.c_str());
        return;
    }
    KanjidicEntry e;
    std::string_view line = find_kanjidic_line(dic, kanji);
    if (line.empty() || !parse_kanjidic_line(line, &e)) {
        notice_show((kanji + "  not in kanjidic").c_str());
        return;
    }
    notice_show(kanjidic_summary(e).c_str());
}
