// Loads that cannot finish: a text file that is a FIFO, a file the user may
// write but not read, a load that runs out of memory under a limit on the
// address space, and a kobri.rc that is a FIFO.  The real binary runs on a
// private drive; the editor must not hang, must say why on the prompt line,
// and no save may replace the file with the part that was read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "editor_fixture.h"

namespace {

constexpr int kPromptY = 324;  // the prompt line of the default layout

class LoadFaults : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        std::string kanji = dir.file("kanji");
        mkdir(kanji.c_str(), 0755);
        write_fixture_fonts(kanji);
        write_fixture_dictionaries(kanji);
        // Another user must reach the drive and the text.
        chmod(dir.path.c_str(), 0755);
    }
    // Runs kobri on doc.txt with keys, prefixed by prefix (prlimit, setpriv);
    // a time limit turns a hang into a failure.  Returns the exit status.
    int run(const std::string& keys, const std::string& prefix = "") {
        write_file(dir.file("keys"), keys);
        chmod(dir.file("keys").c_str(), 0644);
        RunResult r =
            run_shell(dir.path, "DOSROOT='" + dir.path + "' BGI_DISPLAY=headless BGI_KEYS='" +
                                    dir.file("keys") + "' timeout 60 " + prefix + " '" +
                                    KOBRI_BIN "' doc.txt > out.txt");
        return r.status;
    }
    bool shot_says(const char* png, const std::string& text) {
        Shot s;
        return s.load(dir.file(png)) && s.text_at(0, kPromptY, text);
    }
    // Keys that take a shot of the start, try ALT-w and ALT-z (each refused
    // with a message and two keys) and leave with F9.
    std::string keys() const {
        return "<Shot:" + dir.file("start.png") + "><Alt-w><Shot:" + dir.file("save.png") +
               ">kk<Alt-z>kk<F9>";
    }
};

TEST_F(LoadFaults, AFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(dir.file("doc.txt").c_str(), 0644), 0);
    EXPECT_EQ(run(keys()), 0);
    EXPECT_TRUE(shot_says("start.png", "Can't read doc.txt: not a regular file"));
    EXPECT_TRUE(
        shot_says("save.png", "Not written: doc.txt was not read whole (not a regular file)"));
    struct stat st;
    ASSERT_EQ(stat(dir.file("doc.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(LoadFaults, ALoadOutOfMemoryKeepsTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // Some 60 MB of text under a limit that fits the editor but not the
    // text, in EUC-JP and in UTF-8 (read and converted on a thread of its own).
    std::string sample = read_file(SAMPLE_TEXT);
    ASSERT_FALSE(sample.empty());
    std::string euc;
    while (euc.size() < 60u * 1024 * 1024) euc += sample;
    write_file(dir.file("doc.euc"), euc);
    RunResult conv = run_shell(dir.path, "iconv -f EUC-JP -t UTF-8 doc.euc");
    ASSERT_EQ(conv.status, 0);
    struct Case {
        const char* what;
        const std::string& text;
    } cases[] = {{"EUC-JP", euc}, {"UTF-8", conv.out}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("doc.txt"), c.text);
        EXPECT_EQ(run(keys(), "prlimit --as=" + std::to_string(90L * 1024 * 1024)), 0);
        EXPECT_TRUE(shot_says("start.png", "Can't read doc.txt: Cannot allocate memory"));
        EXPECT_TRUE(shot_says("save.png", "Not written: doc.txt was not read whole"));
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == c.text);
    }
}

TEST_F(LoadFaults, AFileThatCannotBeReadIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as another user";
    if (run_shell(dir.path, "command -v setpriv").status != 0) GTEST_SKIP() << "no setpriv";
    write_file(dir.file("doc.txt"), "secret text\n");
    // Writable but not readable for its owner, the user who edits it.
    ASSERT_EQ(chown(dir.file("doc.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.file("doc.txt").c_str(), 0200), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    EXPECT_EQ(run(keys(), "setpriv --reuid=65534 --regid=65534 --clear-groups"), 0);
    EXPECT_TRUE(shot_says("start.png", "Can't read doc.txt: Permission denied"));
    EXPECT_TRUE(shot_says("save.png", "Not written: doc.txt was not read whole"));
    EXPECT_EQ(read_file(dir.file("doc.txt")), "secret text\n");
}

TEST_F(LoadFaults, AFifoForKobriRcIsRefused) {
    ASSERT_EQ(mkfifo(dir.file("kanji/kobri.rc").c_str(), 0644), 0);
    write_file(dir.file("doc.txt"), "abc\n");
    EXPECT_EQ(run("<F9>"), 0);
    EXPECT_NE(read_file(dir.file("out.txt"))
                  .find("Can't read " + dir.file("kanji/kobri.rc") + ": not a regular file"),
              std::string::npos)
        << read_file(dir.file("out.txt"));
}

}  // namespace
