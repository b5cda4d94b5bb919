// ALT-y and ALT-p in a real window on an X server of the test's own (Xvfb),
// against xclip, another program on the desktop clipboard: what the editor
// copies xclip reads as iconv's UTF-8 of the line, and what xclip offers
// the editor pastes and writes.
#include <unistd.h>

#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"

namespace {

std::string quote(const std::string& s) { return "'" + s + "'"; }

class WindowClipboard : public ::testing::Test {
  protected:
    TempDir dir{"kobri-window"};
    std::string x;  // "DISPLAY=:N " for the commands
    std::string xvfb_pid, kobri_pid, window;
    std::string drive = DRIVE_DIR;  // the drive root the editor runs on

    RunResult sh(const std::string& cmd) { return run_shell(dir.path, cmd); }

    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"})
            if (sh(std::string("command -v ") + tool).status != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        if (access((std::string(DRIVE_DIR) + "/kanji/k16jis1.fnt").c_str(), R_OK) != 0)
            GTEST_SKIP() << "no default drive at " << DRIVE_DIR;
        start_xvfb();
    }

    void start_xvfb() {
        RunResult r =
            sh("Xvfb -displayfd 1 -screen 0 1400x1000x24 -nolisten tcp > display & echo $!");
        xvfb_pid = r.out.substr(0, r.out.find('\n'));
        std::string display;
        for (int i = 0; i < 100 && display.empty(); ++i) {
            display = read_file(dir.file("display"));
            display = display.substr(0, display.find('\n'));
            if (display.empty()) usleep(100 * 1000);
        }
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        x = "DISPLAY=:" + display + " ";
    }

    void TearDown() override {
        if (!kobri_pid.empty()) sh("kill " + kobri_pid);
        if (!xvfb_pid.empty()) sh("kill " + xvfb_pid);
    }

    void start_kobri(const std::string& file) {
        RunResult r =
            sh("env -u BGI_DISPLAY -u BGI_KEYS " + x + "DOSROOT=" + quote(drive) + " setsid " +
               quote(std::string(BIN_DIR) + "/kobri") + " " + file + " >/dev/null 2>&1 & echo $!");
        kobri_pid = r.out.substr(0, r.out.find('\n'));
        window =
            sh(x + "timeout 30 xdotool search --sync --onlyvisible --name '^kobri$' | tail -n 1")
                .out;
        window = window.substr(0, window.find('\n'));
    }
    void key(const std::string& keys) { sh(x + "xdotool key --window " + window + " " + keys); }

    // Polls cmd until its output is want; the limit only guards against a
    // peer that never answers.
    std::string wait_for(const std::string& cmd, const std::string& want) {
        std::string got;
        for (int i = 0; i < 200; ++i) {
            got = sh(cmd).out;
            if (got == want) break;
            usleep(50 * 1000);
        }
        return got;
    }
};

TEST_F(WindowClipboard, CopyToAndPasteFromAnotherProgram) {
    const std::string line = "漢字かな混じり";
    ASSERT_TRUE(write_file(dir.file("doc.txt"), "abc\n" + euc(line) + "\n"));
    start_kobri("doc.txt");
    ASSERT_FALSE(window.empty()) << "no kobri window";

    key("Down alt+y");
    EXPECT_EQ(wait_for(x + "timeout 5 xclip -o -selection clipboard", line), line);

    ASSERT_TRUE(write_file(dir.file("in"), "貼り\n次"));
    ASSERT_EQ(sh(x + "xclip -i -selection clipboard in >/dev/null 2>&1").status, 0);
    key("Up e alt+p alt+w");
    const std::string want = "abc" + euc("貼り") + "\n" + euc("次") + "\n" + euc(line) + "\n";
    EXPECT_EQ(wait_for("cat doc.txt", want), want);
    key("F9");
}

}  // namespace

namespace {

// SIGTERM to the editor in its window: the modified text is written to
// NAME.save before it ends, as in the terminal.  The fixture's own fonts
// and dictionaries are its drive.
class WindowSignal : public WindowClipboard {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"})
            if (sh(std::string("command -v ") + tool).status != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        std::string kanji = dir.file("kanji");
        mkdir(kanji.c_str(), 0755);
        write_fixture_fonts(kanji);
        write_fixture_dictionaries(kanji);
        drive = dir.path;
        WindowClipboard::start_xvfb();
    }
};

TEST_F(WindowSignal, TermWritesTheModifiedTextAside) {
    ASSERT_TRUE(write_file(dir.file("doc.txt"), "old text\n"));
    start_kobri("doc.txt");
    ASSERT_FALSE(window.empty()) << "no kobri window";
    // The copy after the insert tells when the keys were taken.
    key("i k a Return Escape alt+y");
    EXPECT_EQ(wait_for(x + "timeout 5 xclip -o -selection clipboard", "oかld text"), "oかld text");
    sh("kill -TERM " + kobri_pid);
    const std::string want = "o" + euc("か") + "ld text\n";
    EXPECT_EQ(wait_for("cat doc.txt.save", want), want);
    EXPECT_EQ(read_file(dir.file("doc.txt")), "old text\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("doc.txt.save").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The signal ends it.
    EXPECT_EQ(
        wait_for("kill -0 " + kobri_pid + " 2>/dev/null && echo running || echo gone", "gone\n"),
        "gone\n");
    kobri_pid.clear();
}

}  // namespace
