// The terminal front end in a real terminal: a tmux pane of the test's own,
// typed into with send-keys and read back with capture-pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "editor_fixture.h"
#include "fixtures/dict_fixture.h"
#include "rescue.h"
#include "testfiles.h"
#include "tmux.h"

namespace {

const std::string kProbe = BIN_DIR "/termscreen_probe";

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
    std::string pid = t.program_pid();
    ASSERT_FALSE(pid.empty());
    run_shell(dir.path, "kill -HUP " + pid);
    EXPECT_TRUE(t.wait_text("probe: rescued")) << t.screen();
    EXPECT_TRUE(file_exists(dir.file("rescued")));
    t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked-again");
    EXPECT_TRUE(t.wait_text("\ncooked-again")) << t.screen();
}

// The editor in the terminal, ended by SIGHUP and SIGTERM: the modified text
// goes to NAME.save (then NAME.save.1) beside the file, mode 0600, the file
// itself untouched; an unmodified text writes nothing.  ALT-y's copy through
// OSC 52 tells the test when the keys before it were taken.
class KobriTerminalTest : public EditorTest {};

TEST_F(KobriTerminalTest, SignalsWriteTheModifiedTextAside) {
    if (!has_tmux()) GTEST_SKIP() << "no tmux";
    write_fixture_dictionaries(kanji);
    const std::string old_text = "old \xb4\xc1\xbb\xfa text\n";
    write_file(dir.file("doc.txt"), old_text);
    Tmux t(dir.path, 100, 30, "HOME='" + dir.path + "' DOSROOT='" + dir.path + "'");
    ASSERT_TRUE(t.started());
    t.run("set-option -g set-clipboard on");
    const std::string kobri = BIN_DIR "/kobri -t doc.txt";

    struct Round {
        const char* signal;
        const char* typed;  // romaji typed in insert mode; "" types nothing
        const char* line;   // the line then, in UTF-8 as the copy has it
        const char* saved;  // the bytes of the text written aside (EUC-JP)
        const char* save;   // the file the text is to be written to, or nullptr
    };
    const Round rounds[] = {
        {"HUP", "ka", "oかld 漢字 text", "o\xa4\xabld \xb4\xc1\xbb\xfa text\n", "doc.txt.save"},
        // doc.txt.save is there now: never over it.
        {"TERM", "ne", "oねld 漢字 text", "o\xa4\xcdld \xb4\xc1\xbb\xfa text\n", "doc.txt.save.1"},
        {"HUP", "", "old 漢字 text", nullptr, nullptr},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.signal + std::string(" ") + r.typed);
        t.run("delete-buffer");
        t.type_line(kobri);
        // A first copy tells when the editor reads its keys raw (Enter
        // typed before that would arrive as a line feed).
        t.keys("M-y");
        ASSERT_TRUE(t.wait_for([&](const std::string&) {
            return t.run("show-buffer") == "old 漢字 text";
        })) << t.screen();
        t.run("delete-buffer");
        std::string line = r.line;
        if (*r.typed != '\0') {
            t.keys("-l i" + std::string(r.typed));
            t.keys("Enter Escape");
        }
        t.keys("M-y");
        ASSERT_TRUE(t.wait_for([&](const std::string&) { return t.run("show-buffer") == line; }))
            << t.screen() << t.run("show-buffer");
        std::string pid = t.program_pid();
        ASSERT_FALSE(pid.empty());
        run_shell(dir.path, std::string("kill -") + r.signal + " " + pid);
        // The shell's word for a job a signal ended.
        ASSERT_TRUE(t.wait_text(std::string(r.signal) == "HUP" ? "Hangup" : "Terminated"))
            << t.screen();
        t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked");
        ASSERT_TRUE(t.wait_text("\ncooked")) << t.screen();
        EXPECT_EQ(read_file(dir.file("doc.txt")), old_text);
        if (r.save == nullptr) {
            EXPECT_EQ(t.screen().find("was written"), std::string::npos) << t.screen();
            EXPECT_FALSE(file_exists(dir.file("doc.txt.save.2")));
            continue;
        }
        EXPECT_NE(t.screen().find(std::string("the modified text was written to ") + r.save),
                  std::string::npos)
            << t.screen();
        EXPECT_EQ(read_file(dir.file(r.save)), r.saved);
        struct stat st;
        ASSERT_EQ(stat(dir.file(r.save).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        t.type_line("clear");
    }
    EXPECT_EQ(read_file(dir.file("doc.txt.save")), rounds[0].saved);
    EXPECT_EQ(rescue_notice("doc.txt"),
              "doc.txt.save exists: the text of a session ended by a signal");
    EXPECT_EQ(rescue_notice("other.txt"), "");
}

// The whole editor in a 100x30 pane: the text drawn and wrapped, the status
// line, romaji typed and converted with F2 through the chooser, undo, a
// search that moves the terminal's cursor, a save and its bytes, resizes,
// Ctrl-Z and fg, and F9.
TEST_F(KobriTerminalTest, EditInTheTerminal) {
    if (!has_tmux()) GTEST_SKIP() << "no tmux";
    DictFiles dict;
    dict.main = "!! /x/\nかんじ /漢字/感じ/幹事/\n";
    write_dict_files(kanji, dict);
    write_file(kanji + "/kobri.rc", "wrap on\n");
    const std::string lng = "long " + std::string(95, 'a') + "漢字" + std::string(40, 'b');
    write_file(dir.file("doc.txt"), euc("ASCII 漢字 かな one\n" + lng + "\nthird line\n"));
    Tmux t(dir.path, 100, 30,
           "HOME='" + dir.path + "' DOSROOT='" + dir.path + "' BGI_CLIPBOARD=clip");
    ASSERT_TRUE(t.started());
    t.type_line(BIN_DIR "/kobri -t doc.txt");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
    auto line_is = [&](int n, const std::string& want) {
        return t.wait_for([&](const std::string& sc) { return pane_line(sc, n) == want; });
    };
    auto cursor = [&] { return t.run("display-message -p -t 0 '#{cursor_x},#{cursor_y}'"); };
    std::string s = t.screen();
    EXPECT_EQ(pane_line(s, 0), "ASCII 漢字 かな one");
    // Wrapped at the 100th column, the kanji whole on the next row.
    EXPECT_EQ(pane_line(s, 1), lng.substr(0, 100));
    EXPECT_EQ(pane_line(s, 2), lng.substr(100));
    EXPECT_EQ(pane_line(s, 3), "third line");
    EXPECT_EQ(pane_line(s, 4), "~");
    EXPECT_EQ(pane_line(s, 28).rfind("コブリ CURSOR MODE EUC", 0), 0u) << s;
    EXPECT_EQ(cursor(), "0,0\n");

    // Romaji, F2, the chooser: its current candidate in reverse.
    t.keys("-l ikanji");
    ASSERT_TRUE(t.wait_text("Enter: kanji")) << t.screen();
    t.keys("F2");
    ASSERT_TRUE(t.wait_text("漢字  感じ  幹事")) << t.screen();
    t.keys("Right Right");
    EXPECT_TRUE(t.wait_for([&](const std::string&) {
        return attribute_before(t.run("capture-pane -e -p -t 0"), "感じ", "7");
    })) << t.run("capture-pane -e -p -t 0");
    EXPECT_FALSE(attribute_before(t.run("capture-pane -e -p -t 0"), "幹事", "7"));  // not current
    t.keys("Enter");
    EXPECT_TRUE(line_is(0, "A感じSCII 漢字 かな one")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();

    // Undo, then a search: the terminal's cursor goes where the word is.
    t.keys("-l u");
    EXPECT_TRUE(line_is(0, "ASCII 漢字 かな one")) << t.screen();
    t.keys("-l /");
    t.keys("F12");  // ascii input on the prompt line
    t.keys("-l third");
    t.keys("Enter Escape");                               // a piece of the search, then the search
    EXPECT_TRUE(line_is(0, "third line")) << t.screen();  // the line found comes to the top
    EXPECT_EQ(cursor(), "0,0\n");
    t.keys("-l x");
    EXPECT_TRUE(line_is(0, "hird line")) << t.screen();
    t.keys("PPage");
    EXPECT_TRUE(line_is(0, "ASCII 漢字 かな one")) << t.screen();

    // ALT-p takes the BGI_CLIPBOARD file.
    write_file(dir.file("clip"), "貼り");
    t.keys("M-p");
    EXPECT_TRUE(line_is(0, "A貼りSCII 漢字 かな one")) << t.screen();

    // ALT-w writes the text in its code.
    t.keys("M-w");
    ASSERT_TRUE(t.wait_text("Wrote doc.txt")) << t.screen();
    EXPECT_EQ(read_file(dir.file("doc.txt")),
              euc("A貼りSCII 漢字 かな one\n" + lng + "\nhird line\n"));

    // Resized, the screen is laid out for the new size.
    t.resize(80, 24);
    EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
        return pane_line(sc, 22).rfind("コブリ CURSOR MODE", 0) == 0;
    })) << t.screen();
    s = t.screen();
    EXPECT_EQ(pane_line(s, 1), lng.substr(0, 80));
    EXPECT_EQ(pane_line(s, 2), lng.substr(80));
    EXPECT_EQ(pane_line(s, 3), "hird line");
    t.resize(160, 50);
    EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
        return pane_line(sc, 48).rfind("コブリ CURSOR MODE", 0) == 0;
    })) << t.screen();
    s = t.screen();
    EXPECT_EQ(pane_line(s, 1), lng);
    EXPECT_EQ(pane_line(s, 2), "hird line");

    // Ctrl-Z gives the terminal back; fg brings the editor's screen again.
    t.keys("C-z");
    ASSERT_TRUE(t.wait_text("Stopped")) << t.screen();
    t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked");
    EXPECT_TRUE(t.wait_text("\ncooked")) << t.screen();
    t.type_line("fg");
    EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
        return pane_line(sc, 0) == "A貼りSCII 漢字 かな one" &&
               pane_line(sc, 48).rfind("コブリ CURSOR MODE", 0) == 0;
    })) << t.screen();

    // A resize keeps the prompt line as it was, on the new last line, and a
    // help page as it was.
    t.keys("-l ika");
    ASSERT_TRUE(t.wait_text("Enter: ka")) << t.screen();
    t.resize(100, 30);
    EXPECT_TRUE(line_is(29, "Enter: ka")) << t.screen();
    EXPECT_TRUE(t.wait_for([&](const std::string&) { return cursor() == "9,29\n"; })) << cursor();
    t.keys("BSpace BSpace Escape");
    ASSERT_TRUE(t.wait_for([&](const std::string& sc) {
        return pane_line(sc, 28).rfind("コブリ CURSOR MODE", 0) == 0;
    })) << t.screen();
    t.keys("F1");
    ASSERT_TRUE(t.wait_text("kobri - Japanese text editor")) << t.screen();
    t.resize(80, 24);
    EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
        return std::count(sc.begin(), sc.end(), '\n') == 24 &&
               sc.find("kobri - Japanese text editor") != std::string::npos &&
               sc.find("A貼りSCII") == std::string::npos;
    })) << t.screen();
    t.keys("Escape");
    EXPECT_TRUE(line_is(0, "A貼りSCII 漢字 かな one")) << t.screen();

    // Nothing changed since ALT-w (the reading typed in insert mode was taken
    // back): F9 leaves at once, with status 0, and the terminal is given back.
    t.keys("F9");
    // Typed only once the editor has given the terminal back, so that no
    // key of it reaches the editor.
    ASSERT_TRUE(t.wait_for([](const std::string& sc) {
        return sc.find("MODE") == std::string::npos;
    })) << t.screen();
    t.type_line("echo status=$?");
    EXPECT_TRUE(t.wait_text("status=0")) << t.screen();
}

// Which front end a start takes: -t, BGI_DISPLAY=terminal, or by itself with
// no display and a terminal on both standard input and output; without a
// terminal the no-display message stays.
TEST_F(KobriTerminalTest, TheTerminalIsChosenWithoutADisplay) {
    if (!has_tmux()) GTEST_SKIP() << "no tmux";
    write_fixture_dictionaries(kanji);
    write_file(dir.file("doc.txt"), "text\n");
    Tmux t(dir.path, 100, 30, "HOME='" + dir.path + "' DOSROOT='" + dir.path + "'");
    ASSERT_TRUE(t.started());
    const std::string kobri = BIN_DIR "/kobri";
    for (const std::string& start :
         {kobri + " doc.txt", "BGI_DISPLAY=terminal " + kobri + " doc.txt",
          kobri + " -t doc.txt"}) {
        SCOPED_TRACE(start);
        t.type_line("clear; " + start);
        ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
        t.keys("F9");
        ASSERT_TRUE(t.wait_for([](const std::string& sc) {
            return sc.find("MODE") == std::string::npos;
        })) << t.screen();
        t.type_line("echo status=$?");
        ASSERT_TRUE(t.wait_text("status=0")) << t.screen();
    }
    // Standard input no terminal: no window either, and the reasons said.
    const std::string env =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u BGI_DISPLAY DOSROOT='" + dir.path + "' ";
    RunResult r = run_shell(dir.path, env + kobri + " doc.txt", true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("kobri: no display to open a window on"), std::string::npos) << r.out;
    r = run_shell(dir.path, env + kobri + " -t doc.txt", true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("kobri: cannot draw in the terminal: standard input and output must be "
                         "a terminal"),
              std::string::npos)
        << r.out;

    // A terminal that cannot place its cursor is said, not drawn on.
    t.type_line("clear; TERM=dumb " + kobri + " -t doc.txt; echo status=$?");
    EXPECT_TRUE(t.wait_text("TERM=dumb cannot place the cursor (try TERM=xterm)")) << t.screen();
    EXPECT_TRUE(t.wait_text("status=1")) << t.screen();

    // A crash gives the terminal back too.
    t.type_line("clear; " + kobri + " -t doc.txt");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
    std::string pid = t.program_pid();
    ASSERT_FALSE(pid.empty());
    run_shell(dir.path, "kill -SEGV " + pid);
    ASSERT_TRUE(t.wait_text("Segmentation fault")) << t.screen();
    t.type_line("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo || echo cooked");
    EXPECT_TRUE(t.wait_text("\ncooked")) << t.screen();
}

}  // namespace
