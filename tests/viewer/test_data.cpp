// The default viewer data made by make drive, when it is there: the whole
// dictionary with the index the viewer built for it.
#include <unistd.h>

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

namespace {

class LearnerOrder : public ViewerData {};

TEST_F(LearnerOrder, BeginnersWordsComeFirst) {
    // Words of a beginner's list, each with the line it must list first:
    // the common word ("(P)" in edict) before rarer and older ones.
    struct Row {
        int mode;
        const char* typed;
        const char* first;  // the start of the first line listed (UTF-8)
    } rows[] = {
        {0, "cat", "猫 [ねこ]"},
        {0, "dog", "犬 [いぬ]"},
        {1, "taberu", "食べる [たべる]"},
        {1, "neko", "猫 [ねこ]"},
        {1, "tsukue", "机 [つくえ]"},
        {1, "hon", "本 [ほん]"},
        {1, "miru", "見る [みる]"},
        {1, "kuruma", "車 [くるま]"},
        {1, "mizu", "水 [みず]"},
        {1, "inu", "犬 [いぬ]"},
        {1, "gakkou", "学校 [がっこう]"},
        {1, "sensei", "先生 [せんせい]"},
        {1, "nomu", "飲む [のむ]"},
        {1, "hito", "人 [ひと]"},
        {1, "denwa", "電話 [でんわ]"},
        {1, "densha", "電車 [でんしゃ]"},
        {1, "tomodachi", "友"},
        {1, "kawa", "河 [かわ]"},
        {0, "water", "水 [みず]"},
        {2, "terebi", "テレビ"},
        {1, "ookii", "大きい [おおきい]"},
    };
    set_learner(true);
    for (const Row& r : rows) {
        std::vector<std::string> lines = search(r.mode, r.typed);
        ASSERT_FALSE(lines.empty()) << r.typed;
        EXPECT_EQ(lines[0].substr(0, euc(r.first).size()), euc(r.first))
            << r.typed << ": " << lines[0];
    }
}

}  // namespace

namespace {

class KanjiCards : public ViewerData {
  protected:
    void SetUp() override {
        ViewerData::SetUp();
        if (IsSkipped()) return;
        if (!vt::file_exists(data + "/kanjidic")) GTEST_SKIP() << "no kanjidic in " << data;
        // The card reads "kanjidic" in the data directory, as peldo does.
        ASSERT_EQ(chdir(data.c_str()), 0);
    }
};

TEST_F(KanjiCards, CardsAgreeWithKanjidic) {
    // The figures as KANJIDIC's own lines give them (package kanjidic):
    // katakana readings are on, hiragana kun, the readings after T1 are of
    // names and not shown, the first S is the stroke count.
    struct Row {
        const char* kanji;
        std::vector<const char*> on, kun, meanings;
        int strokes, grade, frequency, jlpt;
    } rows[] = {
        {"猫", {"ビョウ"}, {"ねこ"}, {"cat"}, 11, 8, 1702, 2},
        {"食",
         {"ショク", "ジキ"},
         {"く.う", "く.らう", "た.べる", "は.む"},
         {"eat", "food"},
         9,
         2,
         328,
         4},
        {"日",
         {"ニチ", "ジツ"},
         {"ひ", "-び", "-か"},
         {"day", "sun", "Japan", "counter for days"},
         4,
         1,
         1,
         4},
    };
    const std::string installed = vt::read_file("/usr/share/edict/kanjidic");
    for (const Row& r : rows) {
        KanjiCard card;
        ASSERT_TRUE(find_card(euc(r.kanji), &card)) << r.kanji;
        auto all = [](const std::vector<const char*>& v) {
            std::vector<std::string> e;
            for (const char* s : v) e.push_back(euc(s));
            return e;
        };
        EXPECT_EQ(card.on, all(r.on)) << r.kanji;
        EXPECT_EQ(card.kun, all(r.kun)) << r.kanji;
        EXPECT_EQ(card.meanings, std::vector<std::string>(r.meanings.begin(), r.meanings.end()));
        EXPECT_EQ(card.strokes, r.strokes) << r.kanji;
        EXPECT_EQ(card.grade, r.grade) << r.kanji;
        EXPECT_EQ(card.frequency, r.frequency) << r.kanji;
        EXPECT_EQ(card.jlpt, r.jlpt) << r.kanji;
        // The prepared file holds the installed line unchanged.
        size_t at = installed.find("\n" + euc(r.kanji) + " ");
        ASSERT_NE(at, std::string::npos);
        std::string line = installed.substr(at + 1, installed.find('\n', at + 1) - at - 1);
        EXPECT_NE(vt::read_file("kanjidic").find(line + "\n"), std::string::npos) << r.kanji;
        // Its words hold the kanji in their headwords, the common ones first.
        ASSERT_FALSE(card.words.empty()) << r.kanji;
        bool common = true;
        for (uint32_t s : card.words) {
            std::string l = text.substr(s - 1, text.find('\n', s - 1) - (s - 1));
            EXPECT_NE(l.substr(0, l.find(' ')).find(euc(r.kanji)), std::string::npos) << l;
            bool c = l.find("/(P)/") != std::string::npos;
            EXPECT_FALSE(c && !common) << "a common word after another: " << l;
            common = common && c;
        }
    }
    // 猫's own entry is among its words.
    KanjiCard neko;
    ASSERT_TRUE(find_card(euc("猫"), &neko));
    bool listed = false;
    const std::string head = euc("猫 [ねこ]");
    for (uint32_t s : neko.words) listed = listed || text.compare(s - 1, head.size(), head) == 0;
    EXPECT_TRUE(listed);
}

}  // namespace
