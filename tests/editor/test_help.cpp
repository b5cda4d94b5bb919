// Help screens: the key summary of each mode and layout, the topic menu from
// help.hlp, paging of topic files, missing files and unsafe topic names.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "fixtures/edit_session.h"
#include "hostpath.h"

namespace {

// A session with its own drive root holding a kanji directory.
class Help : public EditSession {
  protected:
    void SetUp() override {
        EditSession::SetUp();
        root_ = tmp_.path;
        ASSERT_EQ(mkdir((root_ + "/kanji").c_str(), 0755), 0);
        setenv("DOSROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DOSROOT");
        EditSession::TearDown();
    }
    void put(const std::string& rel, const std::string& content) {
        std::ofstream(root_ + "/" + rel, std::ios::binary) << content;
    }
    // Lit pixels of the 8-pixel text line at y.
    int text_line_lit(int y, int x0 = 0, int x1 = 640) { return lit(x0, y, x1, y + 8); }
    TempDir tmp_{"kobri-help"};
    std::string root_;
};

std::string numbered_lines(int n, bool last_newline = true) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "line " + std::to_string(i) + (i + 1 < n || last_newline ? "\n" : "");
    return s;
}

TEST_F(Help, SummaryOfEachModeAndLayout) {
    struct Case {
        int insert;
        char layout;
        bool has_y210;  // only the cursor-mode summary has a line at y 210
        bool cut;       // the CGA layout draws nothing from y 150 on
    } cases[] = {
        {0, 'h', true, false}, {1, 'h', false, false}, {0, 'c', false, true},
        {1, 'c', false, true}, {0, 'v', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.layout) + (c.insert ? " insert" : " cursor"));
        display_reset();
        set_layout(c.layout);
        set_insert_mode(c.insert);
        helpscreen_draw();
        EXPECT_GT(text_line_lit(100), 0);
        EXPECT_GT(text_line_lit(140), 0);
        EXPECT_EQ(text_line_lit(110), 0);
        EXPECT_EQ(text_line_lit(210) > 0, c.has_y210);
        if (c.cut) {
            // Below the CGA status band (150..166) nothing is drawn.
            EXPECT_EQ(lit(0, 167, 640, 240), 0);
        } else {
            EXPECT_GT(text_line_lit(150), 0);
            EXPECT_GT(text_line_lit(220), 0);
        }
        // The status band carries the help hint.
        EXPECT_GT(text_line_lit(layout.status_y + 8), 0);
    }
}

// Any key but h leaves the help screen, cleared; an extended key is taken whole.
TEST_F(Help, ScreenLeavesOnOneKey) {
    for (const char* script : {"x!", "<F2>!", "<Esc>!"}) {
        SCOPED_TRACE(script);
        keys(script);
        helpscreen();
        EXPECT_EQ(lit(0, 0, 640, 480), 0);
        EXPECT_EQ(getkey(), '!');
    }
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// F1 in cursor mode (the command table) and F1 while typing on the prompt
// line show the help screen of their mode: the screen at the key wait equals
// the one drawn directly.
TEST_F(Help, F1FromCursorModeAndPromptLine) {
    std::string from_prompt = root_ + "/prompt.png", from_command = root_ + "/command.png";
    std::string insert_ref = root_ + "/insert.png", cursor_ref = root_ + "/cursor.png";
    set_lines({"abc"});

    // Labels come out in the colour last set; start both runs alike.
    setcolor(2);
    set_insert_mode(1);
    keys("ka<F1><Shot:" + from_prompt + ">x<Esc>");
    char answer[kPromptMax + 1];
    promptline("Enter: ", kPromptMax, answer);
    EXPECT_STREQ(answer, "\x1b");
    setcolor(2);
    helpscreen_draw();
    ASSERT_TRUE(bgi_save_png(insert_ref.c_str()));

    set_insert_mode(0);
    setcolor(2);
    keys("<Shot:" + from_command + ">x");
    run_command_key(kExt + kScanF1);
    setcolor(2);
    helpscreen_draw();
    ASSERT_TRUE(bgi_save_png(cursor_ref.c_str()));

    EXPECT_FALSE(file_bytes(from_prompt).empty());
    EXPECT_TRUE(file_bytes(from_prompt) == file_bytes(insert_ref));
    EXPECT_TRUE(file_bytes(from_command) == file_bytes(cursor_ref));
    EXPECT_TRUE(file_bytes(insert_ref) != file_bytes(cursor_ref));
}

TEST_F(Help, MenuOfThreeTopics) {
    put("kanji/help.hlp", "one.txt   First\ntwo.txt Second topic\nthree.txt\tThird\n");
    FILE* fp = host_fopen("\\kanji\\help.hlp", "r");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(helpmenu_draw(fp), 3);
    std::fclose(fp);
    EXPECT_STREQ(help_topic_name(0), "one.txt");
    EXPECT_STREQ(help_topic_name(1), "two.txt");
    EXPECT_STREQ(help_topic_name(2), "three.txt");
    // "%3d. %s": two blanks, the digit at x 16, the point, a blank, the title at x 40.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lit(0, 12 * k, 16, 12 * k + 8), 0);
        EXPECT_GT(lit(16, 12 * k, 24, 12 * k + 8), 0);
        EXPECT_GT(lit(40, 12 * k, 48, 12 * k + 8), 0);
    }
    EXPECT_EQ(lit(0, 36, 640, 100), 0);
    EXPECT_GT(text_line_lit(layout.prompt_y), 0);  // "Select Number from above:"

    // 27 is out of range (the third key ends the two-character answer), 4
    // too; both show the menu again; ESC leaves it.
    keys("27x4<Enter><Esc>!");
    helpmenu();
    EXPECT_EQ(getkey(), '!');
}

TEST_F(Help, MenuShowsTopicsAndReturns) {
    put("kanji/help.hlp", "a.txt A\nb.txt B\n");
    put("kanji/a.txt", numbered_lines(3));
    // Topic 1, a key at its end back to the menu, topic 2 missing, its
    // message key back to the menu, then topic 1 again left with ESC.
    keys("1<Enter>x2<Enter>y1<Enter><Esc>!");
    helpmenu();
    EXPECT_EQ(getkey(), '!');
}

TEST_F(Help, MissingMasterFile) {
    keys("x!");
    helpmenu();
    EXPECT_EQ(getkey(), '!');
    EXPECT_EQ(text_line_lit(layout.prompt_y), 0);
}

// Topic pages hold last_row + 1 lines.
TEST_F(Help, TopicPaging) {
    struct Case {
        const char* name;
        std::string content;
        const char* keys;
        int want_key;
        int lit_rows;  // rows of the page left on screen
    } cases[] = {
        {"two pages", numbered_lines(20), "x!", '!', 5},
        {"q on the first page", numbered_lines(20), "q", 'q', 15},
        {"ESC on the first page", numbered_lines(20), "<Esc>", 27, 15},
        {"one page", numbered_lines(3), "x", 'x', 3},
        {"no final line feed", numbered_lines(3, false), "x", 'x', 3},
        {"exactly one page", numbered_lines(15), "x", 'x', 0},
        {"empty", "", "", kHelpNone, 0},
        {"CR LF", "a\r\nb\r\n", "x", 'x', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("kanji/topic.txt", c.content);
        keys(std::string(c.keys) + "#");
        EXPECT_EQ(helptopic("topic.txt"), c.want_key);
        for (int r = 0; r <= layout.last_row; ++r)
            EXPECT_EQ(row_lit(r) > 0, r < c.lit_rows) << "row " << r;
        EXPECT_EQ(getkey(), '#');
        EXPECT_GT(text_line_lit(layout.status_y), 0);  // the help band
    }
}

// A page that ends inside a line cut at 199 bytes, left with ESC: the byte
// the reader kept back for that line stays with the topic and does not turn
// up at the start of the next file read.
TEST_F(Help, LeavingAPageLeavesNothingForTheNextRead) {
    std::string content;
    for (int i = 0; i < layout.last_row; ++i) content += "line\n";
    content += std::string(198, 'a') + "\xA4\xA2\n";
    put("kanji/topic.txt", content);
    keys("<Esc>#");
    EXPECT_EQ(helptopic("topic.txt"), 27);
    EXPECT_EQ(getkey(), '#');
    put("next.txt", "abc\n");
    FILE* fp = std::fopen((root_ + "/next.txt").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::string buf;
    LineReader reader(fp);
    reader.read_line_euc(buf);
    std::fclose(fp);
    EXPECT_EQ(buf, "abc");
}

TEST_F(Help, CgaPagesHoldSevenLines) {
    set_layout('c');
    put("kanji/topic.txt", numbered_lines(10));
    keys("x!#");
    EXPECT_EQ(helptopic("topic.txt"), '!');
    for (int r = 0; r <= layout.last_row; ++r) EXPECT_EQ(row_lit(r) > 0, r < 3) << r;
    EXPECT_EQ(getkey(), '#');
}

// A topic name from help.hlp may only name a file in the kanji directory.
TEST_F(Help, TopicNamesStayInTheKanjiDirectory) {
    struct Case {
        const char* name;
        int ok;
    } cases[] = {
        {"cursor.txt", 1},     {"a", 1},      {"thirteen.char", 1},
        {"fourteen.chars", 0}, {"", 0},       {"../secret", 0},
        {"..\\secret", 0},     {"..", 0},     {"a..b", 0},
        {"sub/x", 0},          {"sub\\x", 0}, {"c:x", 0},
        {"/etc/passwd", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(help_name_ok(c.name), c.ok) << c.name;

    put("secret", "top secret\n");
    put("kanji/ok.txt", "fine\n");
    for (const char* name : {"../secret", "..\\secret", "fourteen.chars"}) {
        SCOPED_TRACE(name);
        keys("k#");
        EXPECT_EQ(helptopic(name), 'k');
        EXPECT_EQ(row_lit(0), 0);  // nothing of the file was shown
        EXPECT_EQ(getkey(), '#');
    }
    keys("k#");
    EXPECT_EQ(helptopic("ok.txt"), 'k');
    EXPECT_GT(row_lit(0), 0);

    // Through the menu: the unsafe name is a missing topic.
    put("kanji/help.hlp", "../secret Secret\n");
    keys("1<Enter><Esc>#");
    helpmenu();
    EXPECT_EQ(getkey(), '#');
}

// The default drive's help: every topic of help.hlp exists, is EUC-JP with
// kana and kanji, and its lines fit the screen.
TEST(HelpData, DefaultDriveTopics) {
    std::string dir = std::string(DRIVE_DIR) + "/kanji/";
    std::ifstream master(dir + "help.hlp");
    if (!master) GTEST_SKIP() << "no default drive at " << DRIVE_DIR;
    std::string line;
    int topics = 0;
    while (std::getline(master, line)) {
        ++topics;
        EXPECT_LE(line.size(), static_cast<size_t>(kHelpMasterLineMax));
        std::string name = line.substr(0, line.find_first_of(" \t"));
        EXPECT_EQ(help_name_ok(name.c_str()), 1) << name;
        std::ifstream topic(dir + name, std::ios::binary);
        ASSERT_TRUE(topic) << name;
        bool kana = false, kanji = false;
        std::string t;
        while (std::getline(topic, t)) {
            EXPECT_LE(t.size(), 80u) << name << ": " << t;
            for (size_t i = 0; i < t.size(); ++i) {
                unsigned char b = static_cast<unsigned char>(t[i]);
                if (b < 0x80) continue;
                ASSERT_LT(i + 1, t.size()) << name;
                unsigned char b2 = static_cast<unsigned char>(t[i + 1]);
                EXPECT_TRUE(b >= 0xA1 && b <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE) << name;
                kana |= b == 0xA4 || b == 0xA5;
                kanji |= b >= 0xB0;
                ++i;
            }
        }
        EXPECT_TRUE(kana && kanji) << name;
    }
    EXPECT_GE(topics, 6);
    EXPECT_LE(topics, kHelpTopicsMax);
}

}  // namespace
