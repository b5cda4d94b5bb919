// The program peldo run headless with key scripts in a directory of its own.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "peldo11.h"
#include "viewer_fixture.h"

using vt::euc;

namespace {

const std::string kGlosa = euc(
    "猫 [ねこ] /(n) cat/Felis catus/\n"
    "子猫 [こねこ] /(n) kitten/\n"
    "キャット /(n) cat (as in a pet)/CAT scan/\n"
    "catch [キャッチ] /(n) catch; the act of catching/\n");

struct Outcome {
    int status;
    std::string out, err;
};

class Program : public vt::ViewerTest {
protected:
    void SetUp() override
    {
        vt::ViewerTest::SetUp();
        vt::write_file("glosa", kGlosa);
        vt::write_fonts(".");
    }
    // Runs peldo here with the key script; env is put in front of the command.
    Outcome run(const std::string& keys, const std::string& env = "")
    {
        vt::write_file("keys", keys);
        std::string cmd = "cd '" + dir + "' && " + env + " BGI_DISPLAY=headless BGI_KEYS=keys '" +
                          PELDO_BIN + "' >out 2>err </dev/null";
        int w = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.out = vt::read_file(dir + "/out");
        r.err = vt::read_file(dir + "/err");
        return r;
    }
    static bool has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

// Width and height of a PNG file from its header.
std::pair<int, int> png_size(const std::string& png)
{
    auto be = [&](size_t at) {
        return int((unsigned char)png[at]) << 24 | int((unsigned char)png[at + 1]) << 16 |
               int((unsigned char)png[at + 2]) << 8 | int((unsigned char)png[at + 3]);
    };
    if (png.size() < 24)
        return {0, 0};
    return {be(16), be(20)};
}

TEST_F(Program, FirstStartBuildsTheIndexOnY)
{
    Outcome r = run("Ycat<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string size = std::to_string(kGlosa.size() + 1);
    EXPECT_EQ(r.out,
              "\n       peldo Version 1.1 (Simple Japanese/English Dictionary)\n"
              "                      by the kanji suite developers, 2026\n\n"
              "\n Loading Dictionary and Kanji/Kana font files.  Please wait.....\n\n"
              " Dictionary size: " + size + " bytes.\n "
              " There is no glosa.lex file. Create one? (y/n) \n"
              " Parsing.... Index entries: 17  \nSorting ......Sorted\n"
              "Graphics: 9 2 \n");
    EXPECT_EQ(vt::read_file("glosa.lex").size(), 4u * 18);

    // The second start asks nothing.
    r = run("cat<Enter>q");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.out, "(y/n)"));
}

TEST_F(Program, AnswerNoEndsWithStatusZero)
{
    Outcome r = run("n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, " There is no glosa.lex file. Create one? (y/n) \n"));
    EXPECT_FALSE(has(r.out, "Graphics"));
    EXPECT_FALSE(vt::file_exists("glosa.lex"));
}

TEST_F(Program, EditedDictionaryAsksToRecreate)
{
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

TEST_F(Program, SearchesInEveryModeAndThePrompts)
{
    // Each prompt takes exactly the keys given: a script that ran out would
    // end the program with status 120.
    Outcome r = run("y"
                "cat<Enter>a"             // end prompt: another search
                "<F3>neko<Enter>a"        // hiragana
                "<F3>kyatto<Enter>a"      // katakana
                "<F3>zzz<Enter>a"         // No Match Found
                "<Enter>q");              // the last key again, then quit
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Program, StartupFailures)
{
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
    for (const Row& r : rows) {
        vt::write_file("glosa", kGlosa);
        vt::write_fonts(".");
        r.prepare();
        Outcome got = run("y");
        EXPECT_EQ(got.status, r.status) << r.what;
        EXPECT_TRUE(has(std::string(r.stream) == "out" ? got.out : got.err, r.message)) << r.what;
        EXPECT_FALSE(has(got.out, "Graphics:")) << r.what;
    }
}

TEST_F(Program, WithoutLevelTwoFontItStillRuns)
{
    std::remove("k16jis2.fnt");
    Outcome r = run("ycat<Enter>q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Can't open JIS-2 font file: k16jis2.fnt\nOnly JIS level-1 is available.\n");
}

TEST_F(Program, JgraphicChoosesThe640x400Mode)
{
    Outcome r = run("ycat<Enter><Shot:att.png>q", "JGRAPHIC=att400");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(png_size(vt::read_file("att.png")), std::make_pair(640, 400));
    r = run("cat<Enter><Shot:vga.png>q");
    EXPECT_EQ(png_size(vt::read_file("vga.png")), std::make_pair(640, 480));
}

TEST_F(Program, NoDisplayIsAFailure)
{
    vt::write_file("keys", "y");
    std::string cmd = "cd '" + dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY BGI_DISPLAY=sdl " +
                      "SDL_VIDEODRIVER=none BGI_KEYS=keys '" + PELDO_BIN + "' >out 2>err </dev/null";
    int w = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(w));
    std::string out = vt::read_file(dir + "/out");
    if (WEXITSTATUS(w) == 120)
        GTEST_SKIP() << "a display is available here";
    EXPECT_EQ(WEXITSTATUS(w), 1);
    EXPECT_TRUE(has(out, "No Graphics Driver Detected!\n")) << out;
}

}  // namespace
