// The terminal front end in a real terminal: a tmux pane of the test's own,
// typed into with send-keys and read back with capture-pane.
#include <gtest/gtest.h>

#include <string>

#include "testfiles.h"
#include "tmux.h"

namespace {

const std::string kProbe = BIN_DIR "/termscreen_probe";

bool has_tmux() { return run_shell("/", "command -v tmux").status == 0; }

// The line of the pane that starts with prefix, or "".
std::string line_of(const std::string& screen, const std::string& prefix) {
    size_t at = screen.rfind("\n" + prefix);
    if (at == std::string::npos) return screen.compare(0, prefix.size(), prefix) == 0 ? screen : "";
    size_t end = screen.find('\n', at + 1);
    return screen.substr(at + 1, end == std::string::npos ? end : end - at - 1);
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!has_tmux()) GTEST_SKIP() << "no tmux";
        // ASCII, kanji and kana, in EUC-JP as the editor holds them.
        write_file(dir.file("text.euc"),
                   "ASCII text \xb4\xc1\xbb\xfa\xa4\xab\xa4\xca mixed\n"
                   "x\xb4\xc1\n");
    }
    TempDir dir{"kanji-term"};
};

// What the probe shows for a key on its prompt line.
struct KeyCase {
    const char* send;  // send-keys arguments
    int code;          // the platform's key code
};

TEST_F(TerminalTest, TextKeysResizeSuspendAndHangup) {
    Tmux t(dir.path, 100, 30, "HOME='" + dir.path + "'");
    ASSERT_TRUE(t.started());
    t.type_line(kProbe + " text.euc");
    ASSERT_TRUE(t.wait_text("probe 100x30")) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.substr(0, s.find('\n')), "ASCII text 漢字かな mixed");
    EXPECT_EQ(line_of(s, "x"), "x漢");
    EXPECT_EQ(line_of(s, "~"), "~");

    // Keys as tmux sends them to a pane whose TERM names tmux's terminal.
    const KeyCase keys[] = {
        {"F1", 256 + 59},        {"F5", 256 + 63},       {"F10", 256 + 68},  {"F12", 256 + 134},
        {"Up", 256 + 72},        {"PageDown", 256 + 81}, {"Home", 256 + 71}, {"End", 256 + 79},
        {"DC", 256 + 83},        {"IC", 256 + 82},       {"M-y", 256 + 21},  {"M-p", 256 + 25},
        {"Escape", 27},          {"BSpace", 8},          {"C-r", 18},        {"Enter", 13},
        {"Escape =", 256 + 134},  // the F12 stand-in for terminals that keep F12
        {"-l あ", 0xA2},          // typed kana arrive as EUC-JP bytes: the last is shown
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.send);
        t.keys("-l x");  // a key of its own between the cases
        ASSERT_TRUE(t.wait_text("key: 120")) << t.screen();
        t.keys(k.send);
        std::string want = "key: " + std::to_string(k.code);
        EXPECT_TRUE(t.wait_for([&](const std::string& sc) { return line_of(sc, "key: ") == want; }))
            << t.screen();
    }

    // Resized, the probe draws again for the new size.
    for (auto [cols, rows] : {std::pair{80, 24}, std::pair{160, 50}}) {
        t.resize(cols, rows);
        std::string want = "probe " + std::to_string(cols) + "x" + std::to_string(rows);
        EXPECT_TRUE(t.wait_text(want)) << t.screen();
        EXPECT_EQ(t.screen().substr(0, t.screen().find('\n')), "ASCII text 漢字かな mixed");
    }

    // Ctrl-Z gives the shell back its terminal; fg brings the screen back.
    t.keys("C-z");
    ASSERT_TRUE(t.wait_text("Stopped")) << t.screen();
    t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked");
    EXPECT_TRUE(t.wait_text("\ncooked")) << t.screen();
    t.type_line("fg");
    EXPECT_TRUE(t.wait_for([](const std::string& sc) {
        return sc.compare(0, 10, "ASCII text") == 0 && sc.find("probe 160x50") != std::string::npos;
    })) << t.screen();

    // OSC 52: the copy lands in the terminal's own clipboard.
    t.run("set-option -g set-clipboard on");
    t.keys("-l c");
    EXPECT_TRUE(t.wait_for([&](const std::string&) { return t.run("show-buffer") == "漢字 copy"; }))
        << t.run("show-buffer");

    // A hangup: the rescue runs, the terminal is given back in cooked mode.
    t.run("send-keys -t 0 ''");
    std::string pid = run_shell(dir.path, "pgrep -n -f '^" + kProbe + " text.euc'").out;
    ASSERT_FALSE(pid.empty());
    run_shell(dir.path, "kill -HUP " + pid);
    EXPECT_TRUE(t.wait_text("probe: rescued")) << t.screen();
    EXPECT_TRUE(file_exists(dir.file("rescued")));
    t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked-again");
    EXPECT_TRUE(t.wait_text("\ncooked-again")) << t.screen();
}

}  // namespace
