// The program doraku: its command line, its input file and its exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "filecode.h"
#include "psfixture.h"

namespace {

class DorakuProgram : public psfix::Drive {
  protected:
    // Runs the program through the shell; its exit status.
    int sh(const std::string& args) {
        std::string cmd = std::string(BIN_DIR) + "/doraku " + args;
        int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    void write(const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
};

TEST_F(DorakuProgram, CommandLineErrors) {
    const std::string err = (root / "err").string();
    const std::string usage =
        "doraku [-c] [-u] [-e CODE] [-o [FONT]] [-t [-p PAPER] [-H] [-T TITLE]] [filename]\n";
    // A wrong option is named before the usage; two files get the usage alone.
    struct Case {
        const char* args;
        std::string said;
    } cases[] = {
        {"a b", usage},
        {"-c -u a b", usage},
        {"-x a", "doraku: unknown option '-x'\n" + usage},
        {"-cz a", "doraku: unknown option '-z'\n" + usage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sh(std::string(c.args) + " 2>" + err), 1) << c.args;
        EXPECT_EQ(slurp(err), c.said) << c.args;
    }
    // An input that cannot be read is named with the system's reason.
    const std::string missing = (root / "missing.ps").string();
    EXPECT_EQ(sh(missing + " 2>" + err), 1);
    EXPECT_EQ(slurp(err), "Can't open " + missing + ": No such file or directory\n");
    EXPECT_EQ(sh(root.string() + " >/dev/null 2>" + err), 1);
    EXPECT_EQ(slurp(err), "Can't read " + root.string() + ": Is a directory\n");
}

TEST_F(DorakuProgram, FileAndStandardInputGiveTheSameOutput) {
    font("dot16", 16);
    const std::string doc = "%!PS\n%%DocumentFonts: dot16\n(\xb4\xc1) show\n";
    write(root / "in.ps", doc);
    ASSERT_EQ(sh((root / "in.ps").string() + " >" + (root / "a.ps").string()), 0);
    ASSERT_EQ(sh("<" + (root / "in.ps").string() + " >" + (root / "b.ps").string()), 0);
    // A named pipe cannot be read twice; the default form keeps it in memory.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(sh((root / "fifo").string() + " >" + (root / "c.ps").string() + " & cat " +
                 (root / "in.ps").string() + " >" + (root / "fifo").string() + "; wait $!"),
              0);
    // A writer that was done before doraku came: its bytes wait in the pipe
    // (held open here by a reader of the test's own) and are read whole.
    int keep = open((root / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keep, 0);
    ASSERT_EQ(
        std::system(("cat " + (root / "in.ps").string() + " >" + (root / "fifo").string()).c_str()),
        0);
    ASSERT_EQ(sh((root / "fifo").string() + " >" + (root / "d.ps").string()), 0);
    close(keep);
    std::string a = slurp(root / "a.ps");
    EXPECT_EQ(a, slurp(root / "b.ps"));
    EXPECT_EQ(a, slurp(root / "c.ps"));
    EXPECT_EQ(a, slurp(root / "d.ps"));
    EXPECT_NE(a.find("/kB4C1dot16 [<"), std::string::npos);
}

// Many pages of many glyphs of two fonts, and a second declaration whose
// fonts replace the first ones while their glyph lines are still queued: the
// output is the same in memory, in a file and through a pipe.
TEST_F(DorakuProgram, LargeOutputIsTheSameThroughFilesAndPipes) {
    font("dot16", 16);
    font("jis12", 12);
    font("dot24", 24);
    std::string doc = "%!PS\n%%DocumentFonts: dot16 jis12\n";
    for (int page = 1; page <= 40; ++page) {
        if (page == 21) doc += "%%DocumentFonts: dot24 Times-Roman\n";
        doc += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n";
        for (int line = 0; line < 30; ++line) {
            doc += "72 " + std::to_string(700 - line * 20) + " moveto (";
            for (int i = 0; i < 20; ++i) {
                int n = (page * 7 + line * 131 + i * 17) % 2000;
                doc += {static_cast<char>(0xB0 + n / 94), static_cast<char>(0xA1 + n % 94)};
            }
            doc += ") show\n";
        }
    }
    write(root / "in.ps", doc);
    const std::string expected = run(doc).out;
    ASSERT_GT(expected.size(), 2000000u);
    ASSERT_EQ(sh((root / "in.ps").string() + " >" + (root / "file.ps").string()), 0);
    ASSERT_EQ(sh((root / "in.ps").string() + " | cat >" + (root / "pipe.ps").string()), 0);
    EXPECT_TRUE(slurp(root / "file.ps") == expected);
    EXPECT_TRUE(slurp(root / "pipe.ps") == expected);
}

// The code of a document's strings is found by itself: the same letter in
// EUC-JP, JIS, UTF-8 and Shift_JIS gives the same output, and strings that
// fit no code are refused with the line of the first of them.
TEST_F(DorakuProgram, TheCodeOfTheStringsIsFound) {
    font("dot16", 16);
    // 表 ends in a backslash in Shift_JIS; 「」 in JIS hold parentheses.
    const std::string utf8 =
        "%!PS\n%%DocumentFonts: dot16\n% a comment: (x\n/dot16 findfont 16 scalefont "
        "setfont\n(漢字の表「かな」 (nested) \\(x) show\n(ｱｲｳ) show\n<a4a2> pop\n";
    auto convert = [&](FileCode code) {
        Encoder e;
        std::string euc, out;
        EXPECT_TRUE(utf8_to_euc(utf8.substr(0, utf8.find("(ｱ")), &euc));
        encoder_start(e, code);
        encode_block(e, euc, out);
        encode_finish(e, out);
        return out;
    };
    const std::string euc = convert(FileCode::Euc);
    write(root / "euc.ps", euc + "(\x8e\xb1\x8e\xb2\x8e\xb3) show\n<a4a2> pop\n");
    ASSERT_EQ(sh("-c -e euc " + (root / "euc.ps").string() + " >" + (root / "want.ps").string()),
              0);
    const std::string want = slurp(root / "want.ps");
    ASSERT_NE(want.find("(\xb4\xc1"), std::string::npos);
    struct Doc {
        const char* what;
        std::string text;
    } docs[] = {
        {"EUC-JP", euc + "(\x8e\xb1\x8e\xb2\x8e\xb3) show\n<a4a2> pop\n"},
        {"JIS", convert(FileCode::Jis) + "(\x1b$B%\"%$%&\x1b(B) show\n<a4a2> pop\n"},
        {"UTF-8", utf8},
        {"Shift_JIS", convert(FileCode::Sjis) + "(\xb1\xb2\xb3) show\n<a4a2> pop\n"},
    };
    for (const Doc& d : docs) {
        write(root / "in.ps", d.text);
        ASSERT_EQ(sh("-c " + (root / "in.ps").string() + " >" + (root / "out.ps").string()), 0)
            << d.what;
        EXPECT_TRUE(slurp(root / "out.ps") == want) << d.what;
    }
    write(root / "bad.ps", euc + "(\xff\xfe) show\n");
    const std::string err = (root / "err").string();
    EXPECT_EQ(
        sh("-c " + (root / "bad.ps").string() + " >" + (root / "out.ps").string() + " 2>" + err),
        1);
    EXPECT_EQ(std::filesystem::file_size(root / "out.ps"), 0u);
    EXPECT_EQ(slurp(err),
              "doraku: line 6: the strings fit no code (EUC-JP, JIS, UTF-8, Shift_JIS); name the "
              "code with -e CODE\n");
}

// Held output beyond what stays in memory goes to an unnamed file of
// TMPDIR: the same bytes come out, and a TMPDIR that cannot hold the file
// fails the run with its name, writing nothing.
TEST_F(DorakuProgram, HeldOutputGoesToTmpdir) {
    font("dot16", 16);
    std::string doc = "%!PS\n%%DocumentFonts: dot16\n";
    for (int i = 0; i < 200; ++i)
        doc += "(" +
               std::string{static_cast<char>(0xB0 + i / 94), static_cast<char>(0xA1 + i % 94)} +
               ") show\n";
    fonts_setcached(true);
    const psfix::Result whole = run(doc);
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.out.size(), 20000u);
    std::filesystem::create_directory(root / "tmp");
    setheldmemory(4096);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    const psfix::Result held = run(doc);
    setenv("TMPDIR", (root / "missing").c_str(), 1);
    const psfix::Result missing = run(doc);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    setheldmemory(0);
    fonts_setcached(false);
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_TRUE(held.out == whole.out);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Can't make a temporary file for the output in " +
                               (root / "missing").string() + ": No such file or directory"),
              std::string::npos)
        << missing.err;
}

TEST_F(DorakuProgram, FailuresEndWithStatusOne) {
    // A font declared after the first page still fails the run before
    // anything reaches the printer.
    write(root / "in.ps",
          "%!PS\n%%Page: 1 1\n(" + std::string(300000, 'x') + ") show\n%%DocumentFonts: dot16\n");
    const std::string err = (root / "err").string();
    const std::string out = (root / "out").string();
    for (const char* form : {"", "-c "}) {
        EXPECT_EQ(sh(form + (root / "in.ps").string() + " >" + out + " 2>" + err), 1);
        EXPECT_EQ(slurp(err), "font dot16 not found\ndoraku: tried " + (kanji / "dot16").string() +
                                  "; kanji-setup prepares the dot fonts (in a build tree, set "
                                  "DOSROOT=build/drive)\n");
        EXPECT_EQ(std::filesystem::file_size(out), 0u) << form;
    }
    write(root / "big.ps", "%!PS\n" + std::string(200000, 'x') + "\n");
    EXPECT_EQ(sh((root / "big.ps").string() + " >/dev/full 2>" + err), 1);
    EXPECT_EQ(slurp(err), "Can't write the output\n");
}

}  // namespace
