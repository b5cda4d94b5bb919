// Every input and font a program opens may be a FIFO someone put under its
// name: each is refused at once ("not a regular file") instead of blocking
// the program before its checks.  A time limit turns a hang into a failure.
#include <sys/stat.h>
#include <unistd.h>

#include "editor_fixture.h"

namespace {

constexpr int kHung = 124;  // timeout's status when the command ran out of time

TEST(FifoInputs, EveryInputIsCheckedBeforeItIsRead) {
    struct Row {
        const char* what;
        const char* fifo;     // the name made a FIFO, below the test's directory
        const char* command;  // run in the test's directory, with $BIN set
        bool says_why;        // the output names the FIFO as not a regular file
    };
    const Row rows[] = {
        {"kobri level-1 font", "kanji/k16jis1.fnt", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri level-2 font", "kanji/k16jis2.fnt", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri main dictionary", "kanji/wnndict", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri dictionary index", "kanji/wnndict.ind", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri reverse table", "kanji/revtab", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri learned file", "kanji/learned", "BGI_KEYS=keys $BIN/kobri doc.txt", false},
        {"kobri key script", "keys", "BGI_KEYS=keys $BIN/kobri doc.txt", true},
        {"peldo glosa", "view/glosa", "cd view && BGI_KEYS=../keys $BIN/peldo", true},
        {"peldo index", "view/glosa.lex", "cd view && BGI_KEYS=../keys $BIN/peldo", true},
        {"lemdex dictionary", "dict", "$BIN/lemdex dict", true},
        {"pardex dictionary", "dict", "$BIN/pardex dict", true},
        {"tabgen dictionary", "dict", "$BIN/tabgen dict", true},
        {"kfontbuild source font", "font.bdf", "$BIN/kfontbuild --dot 16 font.bdf out.fnt", true},
        {"kanji-setup installed file", "setup/kanji/revtab",
         "$SETUP --root setup --bin $BIN --data data", false},
        {"kanji-setup glosa", "setup/kanji/glosa", "$SETUP --root setup --bin $BIN --data data",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string kanji = dir.file("kanji");
        ASSERT_EQ(mkdir(kanji.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("view").c_str(), 0755), 0);
        ASSERT_EQ(run_shell(dir.path, "mkdir -p setup/kanji data/data/drive.d").status, 0);
        write_file(dir.file("data/data/drive.d/one.sh"),
                   "printf 'table\\n' > \"$3/kanji/revtab\"; printf 'a /a/\\n' > "
                   "\"$3/kanji/glosa\"\n");
        write_fixture_fonts(kanji);
        write_fixture_dictionaries(kanji);
        write_file(kanji + "/kobri.rc", "learn on\n");
        write_file(dir.file("doc.txt"), "text\n");
        write_file(dir.file("keys"), "<F9>");
        write_file(dir.file("view/glosa"), "a [a] /a/\n");
        const std::string fifo = dir.file(row.fifo);
        unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        RunResult r = run_shell(dir.path,
                                "export DOSROOT='" + dir.path +
                                    "' BGI_DISPLAY=headless BIN='" BIN_DIR "' SETUP='" KANJI_SETUP
                                    "'; timeout 20 sh -c '" +
                                    row.command + "'",
                                true);
        EXPECT_NE(r.status, kHung) << r.out;
        EXPECT_NE(r.status, 127) << "the command did not run: " << r.out;
        if (row.says_why) {
            EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
