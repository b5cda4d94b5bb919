// The program peldo run headless with key scripts in a directory of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "viewer.h"
#include "viewer_fixture.h"

using vt::euc;

namespace {

const std::string kGlosa =
    euc("猫 [ねこ] /(n) cat/Felis catus/\n"
        "子猫 [こねこ] /(n) kitten/\n"
        "キャット /(n) cat (as in a pet)/CAT scan/\n"
        "catch [キャッチ] /(n) catch; the act of catching/\n");

struct Outcome {
    int status;
    std::string out, err;
};

class Program : public vt::ViewerTest {
  protected:
    void SetUp() override {
        vt::ViewerTest::SetUp();
        vt::write_file("glosa", kGlosa);
        vt::write_fonts(".");
    }
    // Runs peldo here with the key script; env is put in front of the command.
    Outcome run(const std::string& keys, const std::string& env = "") {
        vt::write_file(dir + "/keys", keys);
        // The user's own data and settings are not looked at, nor the
        // machine's shared data.
        std::string cmd = "cd '" + dir + "' && HOME='" + dir +
                          "/home' DOSROOT= KANJI_SHARED_ROOT='" + dir + "/no-shared-data' " + env +
                          " BGI_DISPLAY=headless BGI_KEYS='" + dir + "/keys' '" + PELDO_BIN +
                          "' >out 2>err </dev/null";
        int w = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.out = vt::read_file(dir + "/out");
        r.err = vt::read_file(dir + "/err");
        return r;
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// Width and height of a PNG file from its header.
std::pair<int, int> png_size(const std::string& png) {
    auto be = [&](size_t at) {
        return int((unsigned char)png[at]) << 24 | int((unsigned char)png[at + 1]) << 16 |
               int((unsigned char)png[at + 2]) << 8 | int((unsigned char)png[at + 3]);
    };
    if (png.size() < 24) return {0, 0};
    return {be(16), be(20)};
}

TEST_F(Program, FirstStartBuildsTheIndexOnY) {
    Outcome r = run("Ycat<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string size = std::to_string(kGlosa.size() + 1);
    EXPECT_EQ(r.out,
              "\n       peldo Version 1.1 (Simple Japanese/English Dictionary)\n"
              "                      by the kanji suite developers, 2026\n\n"
              "\n Loading Dictionary and Kanji/Kana font files.  Please wait.....\n\n"
              " Dictionary size: " +
                  size +
                  " bytes.\n "
                  " There is no glosa.lex file. Create one? (y/n) \n"
                  // No terminal on standard input: the window opens for the
                  // question.
                  "Graphics: 9 2 \n"
                  " Parsing.... Index entries: 17  \nSorting ......Sorted\n");
    EXPECT_EQ(vt::read_file("glosa.lex").size(), 4u * 18);

    // The second start asks nothing.
    r = run("cat<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.out, "(y/n)"));
}

TEST_F(Program, EditedDictionaryAsksToRecreate) {
    ASSERT_EQ(run("ycat<Enter>q").status, 0);
    vt::write_file("glosa", kGlosa + "dog /inu/\n");
    Outcome r = run("xcat<Enter>q");  // any key but y ends
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, " The glosa.lex file no longer matches glosa. Recreate? (y/n) \n"));
    r = run("ydog<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Index entries: 19  \n"));
    EXPECT_EQ(vt::read_file("glosa.lex").size(), 4u * 20);
}

// The glyph numbers of the two-byte characters of a UTF-8 text.
std::vector<int> glyphs_of(const char* utf8) {
    std::string e = euc(utf8);
    std::vector<int> g;
    for (size_t b = 0; b + 1 < e.size(); b += 2)
        g.push_back(jis2index_viewer(e[b] & 0x7F, e[b + 1] & 0x7F, 1));
    return g;
}

int row_y(int n) { return peldo::kListTop + n * peldo::kRowAdvance; }

bool no_match_shown(const vt::Shot& s) {
    int x = (s.width - 1) / 2 - 80, y = (s.height - 1) / 2;
    return vt::ink_in(s, x, y, x + 14 * 8, y + 7) > 0;
}

bool end_prompt_shown(const vt::Shot& s) {
    return vt::ink_in(s, 20, s.height - 15, 20 + 28 * 8, s.height - 8) > 0;
}

TEST_F(Program, WithoutATerminalTheWindowAsks) {
    // Standard input is /dev/null, as for a start from a desktop menu: the
    // question is drawn in the window and its key read there.
    struct Row {
        const char* keys;
        int status;
        bool built;
    } rows[] = {
        {"<Shot:ask.png>ycat<Enter><Shot:list.png>q", 0, true},
        {"<Shot:ask.png>n", 0, false},
        {"<Shot:ask.png><F1>", 0, false},  // any other key ends too
    };
    for (const Row& r : rows) {
        std::remove("glosa.lex");
        Outcome got = run(r.keys);
        EXPECT_EQ(got.status, r.status) << r.keys << got.err;
        EXPECT_TRUE(has(got.out, " There is no glosa.lex file. Create one? (y/n) \n")) << r.keys;
        EXPECT_EQ(vt::file_exists("glosa.lex"), r.built) << r.keys;
        EXPECT_EQ(has(got.out, "Parsing"), r.built) << r.keys;
        vt::Shot ask = vt::read_shot("ask.png");
        ASSERT_TRUE(ask.ok()) << r.keys;
        // The question's text (without its blanks) on one row of the window.
        int x = peldo::kLeftMargin + 10, y = peldo::kListTop + 20;
        EXPECT_GT(vt::ink_in(ask, x, y, x + 8 * 44, y + 7), 0) << r.keys;
        EXPECT_EQ(vt::ink_in(ask, x + 8 * 46, y, 639, y + 7), 0) << r.keys;
    }
    vt::Shot list = vt::read_shot("list.png");
    EXPECT_EQ(vt::glyphs_on_row(list, row_y(0)), glyphs_of("キャット"));
}

TEST_F(Program, DesktopStartAnswersInARealWindow) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh)";
    // y typed into the window builds the index; then a search, and q at its
    // end prompt.  The screen is saved when graphics closes.
    std::string cmd = "BGI_SHOT=end.png timeout 120 sh '" WINDOW_START "' '" PELDO_BIN "' '" + dir +
                      "' y --wait-index c a t Return q >status 2>&1";
    ASSERT_NE(std::system(cmd.c_str()), -1) << "cannot start a shell";
    std::string status = vt::read_file("status");
    EXPECT_EQ(status, "0\n") << vt::read_file("out") << vt::read_file("err");
    EXPECT_EQ(vt::read_file("glosa.lex").size(), 4u * 18);
    EXPECT_TRUE(has(vt::read_file("out"), "Index entries: 17"));
    vt::Shot end = vt::read_shot("end.png");
    ASSERT_TRUE(end.ok());
    EXPECT_EQ(vt::glyphs_on_row(end, row_y(0)), glyphs_of("キャット"));
}

TEST_F(Program, GlosaCutShortWhileInUseEndsWithAMessage) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh)";
    ASSERT_EQ(run("ycat<Enter>q").status, 0);  // the index is in place
    // The viewer waits at its search prompt while the file is cut short;
    // the search then finds the text gone.
    std::string cmd = "timeout 120 sh '" WINDOW_START "' '" PELDO_BIN "' '" + dir +
                      "' --cut-glosa c a t Return q >status 2>&1";
    ASSERT_NE(std::system(cmd.c_str()), -1) << "cannot start a shell";
    EXPECT_EQ(vt::read_file("status"), "1\n") << vt::read_file("out");
    EXPECT_TRUE(has(vt::read_file("err"), "peldo: the glosa file was changed while in use"))
        << vt::read_file("err");
}

TEST_F(Program, SearchesInEveryMode) {
    // Each prompt takes exactly the keys given: a script that ran out would
    // end the program with status 120.
    Outcome r =
        run("y"
            "cat<Enter><Shot:a.png>a"  // end prompt: another search
            "<F3>neko<Enter><Shot:h.png>a"
            "<F3>kya<Enter><Shot:k.png>a"
            "<F3>zzz<Enter><Shot:none.png>a"
            "<Enter><Shot:again.png>q");  // the last key again, then quit
    EXPECT_EQ(r.status, 0) << r.err;
    vt::Shot a = vt::read_shot("a.png"), h = vt::read_shot("h.png"), k = vt::read_shot("k.png"),
             none = vt::read_shot("none.png"), again = vt::read_shot("again.png");
    ASSERT_TRUE(a.ok() && h.ok() && k.ok() && none.ok() && again.ok());

    EXPECT_EQ(vt::glyphs_on_row(a, row_y(0)), glyphs_of("キャット"));
    EXPECT_EQ(vt::glyphs_on_row(a, row_y(1)), glyphs_of("猫ねこ"));
    EXPECT_EQ(vt::glyphs_on_row(a, row_y(2)), glyphs_of("キャッチ"));
    EXPECT_TRUE(end_prompt_shown(a));

    EXPECT_EQ(vt::glyphs_on_row(h, peldo::kKanaKeyY), glyphs_of("ねこ"));
    EXPECT_EQ(vt::glyphs_on_row(h, row_y(0)), glyphs_of("猫ねこ"));
    EXPECT_TRUE(vt::glyphs_on_row(h, row_y(1)).empty());

    EXPECT_EQ(vt::glyphs_on_row(k, peldo::kKanaKeyY), glyphs_of("キャ"));
    EXPECT_EQ(vt::glyphs_on_row(k, row_y(0)), glyphs_of("キャッチ"));
    EXPECT_EQ(vt::glyphs_on_row(k, row_y(1)), glyphs_of("キャット"));

    EXPECT_TRUE(no_match_shown(none));
    EXPECT_TRUE(end_prompt_shown(none));
    EXPECT_TRUE(vt::glyphs_on_row(none, row_y(0)).empty());
    EXPECT_FALSE(no_match_shown(a));

    // Enter alone searched zzz again, in mode (A).
    EXPECT_TRUE(no_match_shown(again));
}

TEST_F(Program, PagePromptMoreAnotherQuit) {
    // 30 lines of one kanji and a word beginning with dog each: 26 fill the
    // 480-line page.
    std::string text;
    for (int k = 0; k < 30; ++k)
        text += std::string{char(0xB0), char(0xA1 + k)} + " /dog" + char('a' + k / 26) +
                char('a' + k % 26) + "/\n";
    vt::write_file("glosa", text);
    auto kanji = [](int k) { return jis2index_viewer(0x30, 0x21 + k, 1); };
    Outcome r =
        run("y"
            "dog<Enter><Shot:p1.png>m<Shot:p2.png>a"
            "<Enter><Shot:rep.png>a"
            "zzz<Enter>a"
            "dog<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    vt::Shot p1 = vt::read_shot("p1.png"), p2 = vt::read_shot("p2.png"),
             rep = vt::read_shot("rep.png");
    ASSERT_TRUE(p1.ok() && p2.ok() && rep.ok());
    EXPECT_EQ(vt::glyph_at(p1, 10, row_y(0)), kanji(0));
    EXPECT_EQ(vt::glyph_at(p1, 10, row_y(25)), kanji(25));
    EXPECT_EQ(vt::glyph_at(p1, 10, row_y(26)), -1);
    // The page prompt is the long one; the end prompt stops before x = 260.
    auto long_prompt = [](const vt::Shot& s) {
        return vt::ink_in(s, 260, s.height - 15, 440, s.height - 8) > 0;
    };
    EXPECT_TRUE(long_prompt(p1));
    EXPECT_FALSE(long_prompt(p2));
    // More: a cleared page with the rest, then the end prompt.
    EXPECT_EQ(vt::glyph_at(p2, 10, row_y(0)), kanji(26));
    EXPECT_EQ(vt::glyph_at(p2, 10, row_y(3)), kanji(29));
    EXPECT_EQ(vt::glyph_at(p2, 10, row_y(4)), -1);
    EXPECT_TRUE(end_prompt_shown(p2));
    // Enter alone after "another search" lists dog again from its start.
    EXPECT_EQ(vt::glyph_at(rep, 10, row_y(0)), kanji(0));
    EXPECT_EQ(vt::glyph_at(rep, 10, row_y(25)), kanji(25));
}

TEST_F(Program, StartupFailures) {
    struct Row {
        const char* what;
        void (*prepare)();
        int status;
        const char* stream;  // "out" or "err"
        const char* message;
    } rows[] = {
        {"no glosa", [] { std::remove("glosa"); }, 1, "out", "\nCannot open GLOSA file\n"},
        {"no level-1 font", [] { std::remove("k16jis1.fnt"); }, 1, "err",
         "Can't open JIS-1 font file: k16jis1.fnt\n"},
        {"short level-1 font", [] { vt::write_fonts(".", 3000, 0); }, 4, "err",
         "\nJIS-1 read failure -- 2000 1000\n"},
    };
    // With the index in place no question opens the window early.
    ASSERT_EQ(run("ycat<Enter>q").status, 0);
    for (const Row& r : rows) {
        vt::write_file("glosa", kGlosa);
        vt::write_fonts(".");
        r.prepare();
        Outcome got = run("");
        EXPECT_EQ(got.status, r.status) << r.what;
        EXPECT_TRUE(has(std::string(r.stream) == "out" ? got.out : got.err, r.message)) << r.what;
        EXPECT_FALSE(has(got.out, "Graphics:")) << r.what;
    }
}

TEST_F(Program, WithoutLevelTwoFontItStillRuns) {
    std::remove("k16jis2.fnt");
    Outcome r = run("ycat<Enter>q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "Can't open JIS-2 font file: k16jis2.fnt\npeldo: " + dir +
                  "/k16jis2.fnt: No such file or directory\nOnly JIS level-1 is available.\n");
}

TEST_F(Program, JgraphicChoosesThe640x400Mode) {
    Outcome r = run("ycat<Enter><Shot:att.png>q", "JGRAPHIC=att400");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(png_size(vt::read_file("att.png")), std::make_pair(640, 400));
    r = run("cat<Enter><Shot:vga.png>q");
    EXPECT_EQ(png_size(vt::read_file("vga.png")), std::make_pair(640, 480));
}

TEST_F(Program, NoDisplayIsAFailure) {
    vt::write_file("keys", "y");
    std::string cmd = "cd '" + dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY BGI_DISPLAY=sdl " +
                      "SDL_VIDEODRIVER=none BGI_KEYS=keys '" + PELDO_BIN +
                      "' >out 2>err </dev/null";
    int w = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(w));
    std::string out = vt::read_file(dir + "/out");
    if (WEXITSTATUS(w) == 120) GTEST_SKIP() << "a display is available here";
    EXPECT_EQ(WEXITSTATUS(w), 1);
    EXPECT_TRUE(has(out, "No Graphics Driver Detected!\n")) << out;
    // One line says how to get a display.
    std::string err = vt::read_file(dir + "/err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(has(err, "BGI_DISPLAY=headless")) << err;
}

TEST_F(Program, StartsAnywhere) {
    // The data in a drive's viewer directory, peldo started elsewhere.
    const std::string drive = dir + "/drive", home = dir + "/home", shared = dir + "/shared";
    struct Row {
        const char* what;
        std::string data;  // where the data lies, "" for nowhere
        std::string env;
    } rows[] = {
        {"DOSROOT's drive", drive + "/kanji/viewer", "DOSROOT='" + drive + "'"},
        {"the home directory's", home + "/kanji/viewer", ""},
        {"the shared data's", shared + "/kanji/viewer", "KANJI_SHARED_ROOT='" + shared + "'"},
        {"none", "", "DOSROOT='" + drive + "'"},
    };
    std::remove("glosa");
    for (const Row& r : rows) {
        std::filesystem::remove_all(drive);
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(shared);
        if (!r.data.empty()) {
            std::filesystem::create_directories(r.data);
            vt::write_file(r.data + "/glosa", kGlosa);
            vt::write_fonts(r.data);
        }
        Outcome got = run("ycat<Enter>q", r.env);
        if (r.data.empty()) {
            EXPECT_EQ(got.status, 1) << r.what;
            // One line names every directory tried and how to make the data.
            std::string line = got.out.substr(got.out.rfind("peldo: "));
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
            for (const std::string& d : {dir, drive + "/kanji/viewer", home + "/kanji/viewer"})
                EXPECT_TRUE(has(line, d)) << line;
            EXPECT_TRUE(has(line, "kanji-setup")) << line;
            EXPECT_FALSE(has(got.out, "Graphics:"));
            continue;
        }
        EXPECT_EQ(got.status, 0) << r.what << got.out << got.err;
        // The index is made beside the glosa it belongs to.
        EXPECT_TRUE(vt::file_exists(r.data + "/glosa.lex")) << r.what;
        EXPECT_FALSE(vt::file_exists(dir + "/glosa.lex")) << r.what;
    }
}

TEST_F(Program, HelpVersionAndWrongArguments) {
    struct Row {
        const char* args;
        int status;
        const char* out;  // a part of standard output
        const char* err;  // a part of standard error
    } rows[] = {
        {"--help", 0, "Usage: peldo", ""},
        {"--version", 0, "peldo ", ""},
        {"-x", 1, "", "peldo: unknown option '-x'"},
        {"glosa", 1, "", "Usage: peldo"},
    };
    for (const Row& r : rows) {
        std::string cmd = "cd '" + dir + "' && BGI_DISPLAY=headless '" + PELDO_BIN + "' " + r.args +
                          " >out 2>err </dev/null";
        int w = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(w));
        EXPECT_EQ(WEXITSTATUS(w), r.status) << r.args;
        std::string out = vt::read_file(dir + "/out"), err = vt::read_file(dir + "/err");
        EXPECT_TRUE(has(out, r.out)) << r.args << out;
        EXPECT_TRUE(has(err, r.err)) << r.args << err;
        // Nothing is loaded and no window opens.
        EXPECT_FALSE(has(out, "Graphics:")) << r.args;
        EXPECT_FALSE(vt::file_exists(dir + "/glosa.lex")) << r.args;
    }
}

TEST_F(Program, EscAndCtrlQLeave) {
    ASSERT_EQ(run("ycat<Enter>q").status, 0);
    struct Row {
        const char* keys;
        const char* what;
    } rows[] = {
        {"<Esc>", "Esc on the empty search line"},
        {"<Ctrl-Q>", "Ctrl-Q on the search line"},
        {"ca<Ctrl-Q>", "Ctrl-Q with a key typed"},
        {"cat<Enter><Ctrl-Q>", "Ctrl-Q at the end prompt"},
        // Esc with a key typed leaves nothing: the search goes on.
        {"ca<Esc>t<Enter>q", "Esc with a key typed"},
    };
    for (const Row& r : rows) EXPECT_EQ(run(r.keys).status, 0) << r.what;
    // Without the leaving keys the script runs out at the prompt.
    EXPECT_EQ(run("ca<Esc>").status, 120);
}
TEST_F(Program, LearnersFirstEntriesInTheWindow) {
    // The prepared dictionary and its index, with the fixture's marked
    // fonts so that the glyphs can be read back, and the setting in the
    // drive's kobri.rc.
    const std::string data = VIEWER_DATA_DIR;
    if (!vt::file_exists(data + "/glosa.lex")) GTEST_SKIP() << "no viewer data in " << data;
    for (const char* f : {"glosa", "glosa.lex"}) {
        std::remove(f);
        ASSERT_EQ(symlink((data + "/" + f).c_str(), f), 0);
    }
    std::filesystem::create_directories(dir + "/drive/kanji");
    vt::write_file(dir + "/drive/kanji/kobri.rc", "learner on\n");
    Outcome r =
        run("cat<Enter><Shot:cat.png>adog<Enter><Shot:dog.png>a<F3>taberu<Enter>"
            "<Shot:taberu.png>q",
            "DOSROOT='" + dir + "/drive'");
    EXPECT_EQ(r.status, 0) << r.err;
    struct Row {
        const char* shot;
        const char* glyphs;  // of the first listed line's headword and reading
    } rows[] = {{"cat.png", "猫ねこ"}, {"dog.png", "犬いぬ"}, {"taberu.png", "食べるたべる"}};
    for (const Row& w : rows) {
        vt::Shot shot = vt::read_shot(w.shot);
        ASSERT_TRUE(shot.ok()) << w.shot;
        std::vector<int> got = vt::glyphs_on_row(shot, row_y(0));
        std::vector<int> want = glyphs_of(w.glyphs);
        got.resize(std::min(got.size(), want.size()));
        EXPECT_EQ(got, want) << w.shot;
    }
}
}  // namespace
