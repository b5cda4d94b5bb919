// The chooser with candidates too long for one line of sixteen: pages hold
// what fits, and every candidate Right reaches is the one drawn, whole, over
// the caret.
#include <set>

#include "editor_fixture.h"
#include "fixtures/dict_session.h"

namespace {

class Chooser : public DictSession {};

TEST_F(Chooser, EveryCandidateReachedIsTheOneDrawnUnderTheCaret) {
    // Lengths that fill the line unevenly; the longest alone nearly fills it.
    const int lengths[] = {5, 12, 30, 3, 18, 9, 25, 4, 14, 52, 7, 11, 2, 20, 6, 16, 8, 10, 3, 13};
    std::vector<std::string> cands;
    std::string entry = "かんじ /";
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string c = "c" + std::to_string(i) + "-";
        while (c.size() < static_cast<size_t>(lengths[i])) c += static_cast<char>('a' + i);
        cands.push_back(c);
        entry += c + "/";
    }
    DictFiles f;
    f.main = "!! /x/\n" + entry + "\n";
    open(f);
    const std::string shot = root + "/chooser.png";
    std::set<std::string> reached;
    bool more_pages = true;
    for (int page = 0; more_pages; ++page) {
        std::string down;
        for (int p = 0; p < page; ++p) down += "<Down>";
        std::string last;
        for (int rights = 1; rights <= 16; ++rights) {
            std::string script = down;
            for (int r = 0; r < rights; ++r) script += "<Right>";
            one_line();
            ASSERT_EQ(lookup("kanji", kScanF2, script + "<Shot:" + shot + "><Enter>!"), 1);
            const std::string chosen = line0();
            Shot s;
            ASSERT_TRUE(s.load(shot));
            int caret = -1;
            for (int x = 0; x + 8 <= s.width && caret < 0; ++x)
                if (s.char_at(x, layout.prompt_y + glyph_size, '^')) caret = x;
            ASSERT_GE(caret, 0) << script;
            EXPECT_LE(caret + 8 * static_cast<int>(chosen.size()), s.width) << chosen;
            EXPECT_TRUE(s.text_at(caret, layout.prompt_y, chosen)) << script << " chose " << chosen;
            // Down on the last page stays there.
            if (rights == 1 && reached.count(chosen) != 0) more_pages = false;
            if (!more_pages) break;
            reached.insert(chosen);
            if (chosen == last) break;  // Right stopped on the page's last candidate
            last = chosen;
        }
    }
    EXPECT_EQ(reached.size(), cands.size());
}

}  // namespace
