// The default viewer data made by make drive, when it is there: the whole
// dictionary with the index the viewer built for it.
#include <cstring>
#include <string>

#include "viewer.h"
#include "viewer_fixture.h"

using namespace peldo;
using vt::euc;

namespace {

class ViewerData : public vt::ViewerTest {
  protected:
    void SetUp() override {
        vt::ViewerTest::SetUp();
        text = vt::read_file(data + "/glosa");
        if (text.empty()) GTEST_SKIP() << "no viewer data in " << data << " (make drive)";
        load_stop_words();
        ASSERT_TRUE(load_text(text));
        ASSERT_EQ(read_index((data + "/glosa.lex").c_str()), IndexState::valid);
    }
    // The lines a search for key (typed in mode) lists, as text.
    std::vector<std::string> search(int mode, const char* key) {
        set_mode(int16_t(mode));
        set_key(key);
        if (mode != 0) convert_key(int(std::strlen(key)));
        std::vector<std::string> lines;
        for (uint32_t s : listing_lines()) {
            size_t end = text.find('\n', s - 1);
            lines.push_back(text.substr(s - 1, end - (s - 1)));
        }
        return lines;
    }
    static bool has_line(const std::vector<std::string>& lines, const std::string& start) {
        for (const std::string& l : lines)
            if (l.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    const std::string data = VIEWER_DATA_DIR;
    std::string text;
};

TEST_F(ViewerData, TheWholeDictionaryWithItsIndex) {
    // The same text as the drive's glosa, which is made from edict.
    EXPECT_EQ(text, vt::read_file(data + "/../drive/kanji/glosa"));
    // Far more entries than the 15999 of a fixed table.
    EXPECT_GT(words.count, 1000000);
}

TEST_F(ViewerData, CommonWordsAreFoundAsTyped) {
    std::vector<std::string> cat = search(0, "cat");
    ASSERT_FALSE(cat.empty());
    EXPECT_NE(cat[0].find(euc("猫")), std::string::npos) << cat[0];
    struct Row {
        int mode;
        const char* typed;
        const char* line;  // the start of a line the search lists (UTF-8)
    } rows[] = {
        {1, "neko", "猫 [ねこ]"},       {1, "kitte", "切手 [きって]"},
        {1, "zasshi", "雑誌 [ざっし]"}, {1, "matcha", "抹茶 [まっちゃ]"},
        {2, "kyatto", "キャット"},      {0, "water", "水 [みず]"},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(has_line(search(r.mode, r.typed), euc(r.line))) << r.typed;
    // The word itself comes first: ねこ before the words that begin with it.
    std::vector<std::string> neko = search(1, "neko");
    ASSERT_GE(neko.size(), 2u);
    EXPECT_TRUE(has_line({neko[0], neko[1]}, euc("猫 [ねこ]")));
}

}  // namespace
