// Loading and saving: the EUC and JIS readers and writers, byte-exact round
// trips, and saves that never damage the old file.
#include <sys/mount.h>

#include "bounded.h"
#include "editor_fixture.h"

namespace {

class FilesTest : public EditorTest {
  protected:
    // Loads bytes as a file in the given code into an empty text.
    std::vector<std::string> load(const std::string& bytes, FileCode code) {
        write_file(dir.file("in.txt"), bytes);
        FILE* fp = std::fopen(dir.file("in.txt").c_str(), "rb");
        EXPECT_NE(fp, nullptr);
        set_file_code(code);
        load_text(fp, 1);
        std::fclose(fp);
        return lines();
    }

    // Replaces the text with these lines.
    void set_lines(const std::vector<std::string>& text) {
        while (!text_empty()) remove_line(0);
        for (const std::string& t : text) insert_line(store_lines(), t);
        set_cur_and_top(first_line());
    }

    // Writes the text to a file through write_text and returns its bytes.
    std::string save(FileCode code, const char* end, const std::string& name = "out.txt") {
        set_file_code(code);
        set_line_end(end);
        set_file_name(name.c_str());
        EXPECT_EQ(write_text(0), 1);
        return read_file(dir.file(name));
    }
};

TEST_F(FilesTest, WritesEucAndJis) {
    start();
    struct Case {
        std::vector<std::string> text;
        FileCode code;
        const char* end;
        std::string bytes;
    } cases[] = {
        {{"a", ""}, EUC, "\n", "a\n\n"},
        {{"a", ""}, EUC, "\r\n", "a\r\n\r\n"},
        {{}, EUC, "\n", ""},
        {{"a\xA4\xA2"
          "b"},
         JIS,
         "\n",
         std::string("a\x1b$B\x24\x22\x1b(Jb\n")},
        {{"\xB0\xA1\xA4\xA2"}, JIS, "\r\n", std::string("\x1b$B\x30\x21\x24\x22\x1b(J\r\n")},
        {{"x", "\xA4\xA2"}, JIS, "\n", std::string("x\n\x1b$B\x24\x22\x1b(J\n")},
    };
    for (const Case& c : cases) {
        set_lines(c.text);
        EXPECT_EQ(save(c.code, c.end), c.bytes);
        EXPECT_EQ(text_modified(), 0);
    }
}

TEST_F(FilesTest, ReadsJis) {
    start();
    const std::string a120(120, 'a');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"\x1b$@\x30\x21\x1b(B\n", {"\xB0\xA1"}},
        {"\x1b$B\x24\x22\x1b(Hz\n", {"\xA4\xA2z"}},
        {"\x1b$B\x24\x22\x1b(Jz\r\n", {"\xA4\xA2z"}},
        // An LF inside kanji mode ends the line; the kanji run goes on.
        {"\x1b$B\x24\x22\n\x24\x24\x1b(B\n", {"\xA4\xA2", "\xA4\xA4"}},
        // One-byte katakana is held as EUC-JP holds it.
        {"a\x1b(I1\x1b(Bb\n",
         {"a\x8E\xB1"
          "b"}},
        // An ESC that starts no escape sequence stays as it stands.
        {"abc\x1bXyz\n", {"abc\x1bXyz"}},
        // 0x7F in kanji mode stays as it stands (the text is view-only).
        {"\x1b$B\x7f\x1b(J\nafter\n", {"\x7F", "after"}},
        // A TAB stays a TAB.
        {"abc\tX\n", {"abc\tX"}},
        {"\tX\n", {"\tX"}},
        // CR LF ends a line; a CR alone is kept.
        {"a\rb\r\nc\r\n", {"a\rb", "c"}},
        // A line of the single byte 0xFF is a line like any other.
        {"one\n\xFF\ntwo\n", {"one", "\xFF", "two"}},
        {"last", {"last"}},
        // A line of the file is one line of the text, however long.
        {a120 + "bc\n", {a120 + "bc"}},
        {a120 + "\n", {a120}},
        {a120 + "\x1b$B\x24\x22\x1b(Bxy\n", {a120 + "\xA4\xA2xy"}},
        {a120.substr(2) + "\x1b$B\x24\x22\x24\x24\x1b(Bxy\n",
         {a120.substr(2) + "\xA4\xA2\xA4\xA4xy"}},
        {a120 + "bc\x1b$B\x24\x22\x1b(Bxy\n", {a120 + "bc\xA4\xA2xy"}},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        start();
        EXPECT_EQ(load(c.bytes, JIS), c.lines) << c.bytes;
        closegraph();
    }
}

TEST_F(FilesTest, JisLinesAreReadWhole) {
    start();
    // A kanji run of 150 characters after one letter, and one of 5000: one
    // line each, past the 200 bytes a line once stopped at.
    for (int count : {150, 5000}) {
        std::string jis = "a\x1b$B";
        std::string euc = "a";
        for (int i = 0; i < count; ++i) {
            jis += "\x30\x21";
            euc += "\xB0\xA1";
        }
        jis += "\x1b(B\n";
        set_lines({});
        EXPECT_EQ(load(jis, JIS), std::vector<std::string>{euc});
    }
}

TEST_F(FilesTest, ReadsEuc) {
    start();
    const std::string k = "\xB0\xA1";
    std::string kanji150;
    for (int i = 0; i < 150; ++i) kanji150 += k;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"t\tab\n", {"t\tab"}},
        {"x\n\xFF\ny\n", {"x", "\xFF", "y"}},
        // Every line is read whole, past the 199 bytes it was once cut at.
        {std::string(300, 'a') + "\n", {std::string(300, 'a')}},
        {std::string(199, 'b') + "\n" + "c\n", {std::string(199, 'b'), "c"}},
        {std::string(199, 'b') + "\r\n" + "c\r\n", {std::string(199, 'b'), "c"}},
        {kanji150 + "\n", {kanji150}},
        {"a" + kanji150 + "\n", {"a" + kanji150}},
        {"a" + kanji150, {"a" + kanji150}},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        start();
        EXPECT_EQ(load(c.bytes, EUC), c.lines) << c.bytes.substr(0, 20);
        closegraph();
    }
}

// A text of kana, level-1 and level-2 kanji, ASCII, a blank line and a tab.
const std::string kSample =
    "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF world\n"
    "\n"
    "\xB4\xC1\xBB\xFA and \xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA\t(tab)\n"
    "\xE8\xA2\xE8\xA3 level two\n";

TEST_F(FilesTest, EucRoundTripsAreByteExact) {
    start();
    load(kSample, EUC);
    EXPECT_EQ(save(EUC, "\n"), kSample);
    std::string crlf;
    for (char c : kSample) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(save(EUC, "\r\n"), crlf);
    // The CR LF file reads back to the same text.
    reset_all();
    set_exit_hook(throw_on_exit);
    start();
    load(crlf, EUC);
    EXPECT_EQ(save(EUC, "\n"), kSample);
}

// A file's own line ends come back unless -m or "filetype" chose them: CR
// LF, LF, a mix of the two, and a last line without a line end.
TEST_F(FilesTest, SaveKeepsTheFilesLineEndsUnlessTheyWereChosen) {
    const std::string long_line(450, 'x');
    const std::string two_pieces(2 * 199, 'y');  // lines the old reader cut at 199 bytes
    struct Case {
        std::string text;
        std::vector<std::string> args;
        const char* rc;
        std::string want;
    } cases[] = {
        {"a\nb", {"doc.txt"}, "", "a\nb"},
        {"a\r\nb", {"doc.txt"}, "", "a\r\nb"},
        {"a\nb\r", {"doc.txt"}, "", "a\nb\r"},
        {"a\nb", {"-m", "doc.txt"}, "", "a\r\nb"},
        {"a\nb", {"-j", "doc.txt"}, "", "a\nb"},
        {"a\n\xE3\x81\x82", {"doc.txt"}, "", "a\n\xE3\x81\x82"},
        {"a\n" + long_line, {"doc.txt"}, "", "a\n" + long_line},
        {"a\n" + long_line + "\n", {"doc.txt"}, "", "a\n" + long_line + "\n"},
        {"a\n" + two_pieces, {"doc.txt"}, "", "a\n" + two_pieces},
        {"", {"doc.txt"}, "", ""},
        // Mixed line ends come back as they were, unless the line ends were
        // chosen.
        {"a\r\nb\nc\r\n", {"doc.txt"}, "", "a\r\nb\nc\r\n"},
        {"a\nb\r\nc", {"doc.txt"}, "", "a\nb\r\nc"},
        {"a\r\nb\n", {"-j", "doc.txt"}, "", "a\r\nb\n"},
        {"\xE3\x81\x82\r\nb\n", {"doc.txt"}, "", "\xE3\x81\x82\r\nb\n"},
        {std::string(199, 'z') + "\r\nb\n", {"doc.txt"}, "", std::string(199, 'z') + "\r\nb\n"},
        // A CR with no LF after it is a byte of the text.
        {std::string(198, 'v') + "\rx\nb\n", {"doc.txt"}, "", std::string(198, 'v') + "\rx\nb\n"},
        {std::string(198, 'w') + "\r\nb\n", {"doc.txt"}, "", std::string(198, 'w') + "\r\nb\n"},
        {std::string(300000, 'u') + "\r\nb\r\n",
         {"doc.txt"},
         "",
         std::string(300000, 'u') + "\r\nb\r\n"},
        {"a\r\nb\nc\r\n", {"-m", "doc.txt"}, "", "a\r\nb\r\nc\r\n"},
        {"a\r\nb\nc\r\n", {"doc.txt"}, "filetype unix", "a\nb\nc\n"},
        {"a\r\nb\r\n", {"doc.txt"}, "", "a\r\nb\r\n"},
        {"a\nb\n", {"doc.txt"}, "", "a\nb\n"},
        {"a\nb\n", {"-m", "doc.txt"}, "", "a\r\nb\r\n"},
        {"a\r\nb\r\n", {"doc.txt"}, "filetype unix", "a\nb\n"},
        {"a\nb\n", {"doc.txt"}, "filetype msdos", "a\r\nb\r\n"},
        {"a\r\nb\r\n", {"-j", "doc.txt"}, "", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(dir.file("doc.txt"), c.text);
        write_file(kanji + "/kobri.rc", c.rc);
        start(c.args);
        ASSERT_EQ(write_text(0), 1);
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == c.want) << c.text << " " << c.rc;
        closegraph();
    }
}

TEST_F(FilesTest, JisWriteMatchesIconvAndReadsBack) {
    start();
    // The JIS reader expands tabs, so this text has none.
    std::string sample = kSample;
    sample.replace(sample.find('\t'), 1, " ");
    load(sample, EUC);
    std::string jis = save(JIS, "\n", "out.jis");
    EXPECT_EQ(jis.find('\x80'), std::string::npos);
    for (unsigned char c : jis) ASSERT_LT(c, 0x80);
    RunResult r = run_shell(dir.path, "iconv -f ISO-2022-JP -t EUC-JP out.jis");
    ASSERT_EQ(r.status, 0) << "iconv rejected the JIS file";
    EXPECT_EQ(r.out, sample);

    reset_all();
    set_exit_hook(throw_on_exit);
    start();
    load(jis, JIS);
    EXPECT_EQ(save(EUC, "\n", "back.txt"), sample);
}

TEST_F(FilesTest, SaveKeepsPermissionsAndLeavesNoTemporaryFile) {
    start();
    write_file(dir.file("keep.txt"), "old\n");
    chmod(dir.file("keep.txt").c_str(), 0640);
    set_lines({"new"});
    EXPECT_EQ(save(EUC, "\n", "keep.txt"), "new\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("keep.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    RunResult r = run_shell(dir.path, "ls -a | grep -c keep");
    EXPECT_EQ(r.out, "1\n");
}

// A text without a name is asked for one as F10 asks, and keeps it.
TEST_F(FilesTest, WriteWithoutNameAsksForOne) {
    start();
    set_lines({"x"});
    ASSERT_EQ(text_modified(), 1);
    keys("<Shot:noname.png>out.txt<Enter>");
    EXPECT_EQ(write_text(0), 1);
    EXPECT_EQ(text_modified(), 0);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("noname.png")));
    EXPECT_TRUE(s.text_at(0, layout.prompt_y, "Write to file: "));
    EXPECT_EQ(read_file(dir.file("out.txt")), "x\n");
    EXPECT_STREQ(settings.file_name, "out.txt");
}

TEST_F(FilesTest, SaveOntoAFullDiskKeepsTheOldFile) {
    std::string mnt = dir.file("small");
    mkdir(mnt.c_str(), 0755);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the full-disk save is not tested";
    struct Unmount {
        std::string p;
        ~Unmount() { umount(p.c_str()); }
    } unmount{mnt};

    start();
    std::string old = "the old text\n";
    write_file(mnt + "/doc.txt", old);
    // Fill the rest of the disk.
    {
        std::string fill(4096, 'f');
        FILE* fp = std::fopen((mnt + "/fill").c_str(), "wb");
        while (std::fwrite(fill.data(), 1, fill.size(), fp) == fill.size() &&
               std::fflush(fp) == 0) {
        }
        std::fclose(fp);
    }
    // A text of one block, and one of many blocks that the writer's own
    // thread writes while the next is made; plain and converted.
    struct Case {
        size_t lines;
        FileCode code;
    };
    for (const Case& c : {Case{400, EUC}, Case{12000, EUC}, Case{12000, UTF8}}) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines in " + filecode_label(c.code));
        std::vector<std::string> big(c.lines, std::string(200, 'z'));
        set_lines(big);
        set_file_code(c.code);
        set_file_name((mnt + "/doc.txt").c_str());
        EXPECT_EQ(write_text(0), 0);
        EXPECT_EQ(text_modified(), 1);
        EXPECT_EQ(read_file(mnt + "/doc.txt"), old);
        RunResult r = run_shell(mnt, "ls -a | grep -c doc");
        EXPECT_EQ(r.out, "1\n") << "a temporary file was left behind";
        EXPECT_TRUE(message_shown("Can't write " + mnt + "/doc.txt: No space left on device"));
    }
}

TEST_F(FilesTest, ReadFileCommandAppendsAfterTheCurrentLine) {
    write_file(dir.file("doc.txt"), "one\ntwo\n");
    write_file(dir.file("more.txt"), "A\nB\n");
    start({"doc.txt"});
    // ALT-r asks "Filename: "; the lines go after the current line.
    keys("more.txt<Enter>");
    read_file_command();
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "A", "B", "two"}));
    EXPECT_EQ(text_modified(), 1);
    EXPECT_STREQ(settings.file_name, "doc.txt");

    keys("nothere<Enter><Shot:cant.png>k");
    read_file_command();
    EXPECT_EQ(lines().size(), 4u);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("cant.png")));
    EXPECT_TRUE(s.text_at(0, layout.prompt_y,
                          "                  Can't open file (No such file or directory)"));
}

TEST_F(FilesTest, ReadFileIntoEmptyTextTakesTheName) {
    write_file(dir.file("more.txt"), "A\nB\n");
    start();
    keys("more.txt<Enter>");
    read_file_command();
    EXPECT_EQ(lines(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(pos.cur_line, first_line());
    EXPECT_EQ(pos.top_line, first_line());
    EXPECT_STREQ(settings.file_name, "more.txt");
}

TEST_F(FilesTest, AskedWriteGoesToTheAnswer) {
    write_file(dir.file("doc.txt"), "one\n");
    start({"doc.txt"});
    keys("copy.txt<Enter>");
    EXPECT_EQ(write_text(1), 1);
    EXPECT_EQ(read_file(dir.file("copy.txt")), "one\n");
    EXPECT_STREQ(settings.file_name, "doc.txt");

    // An answer that cannot be opened writes nothing: a change stays unsaved.
    insert_line(store_lines(), "two");
    ASSERT_EQ(text_modified(), 1);
    keys("nodir/x.txt<Enter><Shot:out.png>k");
    EXPECT_EQ(write_text(1), 0);
    EXPECT_EQ(text_modified(), 1);
    Shot s;
    ASSERT_TRUE(s.load(dir.file("out.png")));
    EXPECT_TRUE(s.text_at(0, layout.prompt_y,
                          "                  Can't open output file (No such file or directory)"));
}

}  // namespace

namespace {

// The four codes through the editor: the code found at load (or chosen),
// the status line, F6 and ALT-c, and the byte-exact save in the same code.
class CodesTest : public EditorTest {
  protected:
    std::string iconv_to(const std::string& euc, const char* code) {
        write_file(dir.file("conv.in"), euc);
        RunResult r = run_shell(dir.path, std::string("iconv -f EUC-JP -t ") + code + " conv.in");
        EXPECT_EQ(r.status, 0);
        return r.out;
    }
};

const std::string kJapanese = "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF \xB4\xC1\xBB\xFA\nline 2\n";

TEST_F(CodesTest, EachCodeIsFoundShownAndSavedAsItWas) {
    struct Case {
        std::string bytes;
        std::vector<std::string> args;
        const char* rc;
        FileCode want;
        const char* label;
    } cases[] = {
        {kJapanese, {"doc.txt"}, "", EUC, "EUC"},
        {iconv_to(kJapanese, "UTF-8"), {"doc.txt"}, "", UTF8, "UTF8"},
        {"\xEF\xBB\xBF" + iconv_to(kJapanese, "UTF-8"), {"doc.txt"}, "", UTF8, "UTF8"},
        {iconv_to(kJapanese, "SHIFT_JIS"), {"doc.txt"}, "", SJIS, "SJIS"},
        {iconv_to(kJapanese, "ISO-2022-JP"), {"doc.txt"}, "", JIS, "JIS"},
        {iconv_to(kJapanese, "SHIFT_JIS"), {"-c", "sjis", "doc.txt"}, "", SJIS, "SJIS"},
        {iconv_to(kJapanese, "UTF-8"), {"doc.txt"}, "codetype utf8", UTF8, "UTF8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(dir.file("doc.txt"), c.bytes);
        write_file(kanji + "/kobri.rc", c.rc);
        start(c.args);
        EXPECT_EQ(::settings.file_code, c.want);
        EXPECT_EQ(lines()[0], "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF \xB4\xC1\xBB\xFA");
        EXPECT_TRUE(text_at(170, layout.status_y, c.label));
        press("x<Alt-w>#");
        // x took the first character; the rest comes back byte for byte (JIS:
        // the same text as iconv reads it, its escapes being the editor's).
        std::string rest = kJapanese.substr(2);
        if (c.want == JIS) {
            RunResult r = run_shell(dir.path, "iconv -f ISO-2022-JP -t EUC-JP doc.txt");
            EXPECT_EQ(r.out, rest);
        } else {
            std::string want =
                c.want == EUC ? rest : iconv_to(rest, c.want == UTF8 ? "UTF-8" : "SHIFT_JIS");
            if (c.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) want = "\xEF\xBB\xBF" + want;
            EXPECT_TRUE(read_file(dir.file("doc.txt")) == want);
        }
        closegraph();
    }
}

// The code is the whole file's even when its first bytes point to another:
// the text is then read again in its code.
TEST_F(CodesTest, TheCodeOfTheWholeFileWinsOverItsFirstBytes) {
    start();
    std::string filler;
    while (filler.size() < 100000) filler += "plain ascii line\n";
    const std::string utf8 = iconv_to(kJapanese, "UTF-8");
    const std::string sjis = iconv_to(kJapanese, "SHIFT_JIS");
    const std::string jis = iconv_to(kJapanese, "ISO-2022-JP");
    struct Case {
        const char* what;
        std::string bytes;
        FileCode want;
        bool text = true;  // the text read is compared too
    } cases[] = {
        {"UTF-8 after plain text", filler + utf8, UTF8},
        {"Shift_JIS after plain text", filler + sjis, SJIS},
        {"EUC-JP after JIS", jis + filler + kJapanese, EUC},
        {"UTF-8 spoilt at the end", utf8 + filler + "\xFF\n", EUC},
        {"Shift_JIS spoilt at the end", sjis + filler + "\xFF\n", EUC},
        // UTF-8 and Shift_JIS at first (the one-byte katakana shows as the
        // substitute, so only the code is compared).
        {"UTF-8 that is Shift_JIS at the end",
         "\xC3\x9F"
         "a\n" +
             filler + "\xCA",
         SJIS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (!text_empty()) remove_line(0);
        write_file(dir.file("in.txt"), c.bytes);
        FILE* fp = std::fopen(dir.file("in.txt").c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        LoadResult r = load_text(fp, 1, true);
        std::fclose(fp);
        EXPECT_EQ(r.code, c.want);
        if (!c.text) continue;
        std::string euc = c.bytes;
        if (c.want == UTF8 || c.want == SJIS) {
            write_file(dir.file("conv.in"), c.bytes);
            euc = run_shell(dir.path, std::string("iconv -t EUC-JP -f ") +
                                          (c.want == UTF8 ? "UTF-8" : "SHIFT_JIS") + " conv.in")
                      .out;
        }
        std::string got;
        for (const std::string& l : lines()) got += l + "\n";
        EXPECT_TRUE(got == euc);
    }
}

// A text read in any code and saved in any other holds what iconv makes of
// the file: ASCII, kana, kanji of both levels and one-byte katakana; JIS is
// compared through iconv's reading, as its escapes may differ from iconv's.
TEST_F(CodesTest, EveryCodePairThroughLoadAndSave) {
    const std::string euc = "abc \xA4\xA2 \xB4\xC1\xE8\xA2 \x8E\xB1\x8E\xDF\x8E\xA1 z\nline 2\n";
    const struct {
        FileCode code;
        const char* iconv;
    } codes[] = {{EUC, "EUC-JP"}, {JIS, "ISO-2022-JP-3"}, {UTF8, "UTF-8"}, {SJIS, "SHIFT_JIS"}};
    start();
    for (const auto& from : codes) {
        for (const auto& to : codes) {
            SCOPED_TRACE(std::string(filecode_name(from.code)) + " to " + filecode_name(to.code));
            while (!text_empty()) remove_line(0);
            write_file(dir.file("in.txt"), iconv_to(euc, from.iconv));
            FILE* fp = std::fopen(dir.file("in.txt").c_str(), "rb");
            ASSERT_NE(fp, nullptr);
            set_file_code(from.code);
            LoadResult r = load_text(fp, 1);
            std::fclose(fp);
            EXPECT_FALSE(r.substituted);
            set_file_code(to.code);
            set_file_name("out.txt");
            ASSERT_EQ(write_text(0), 1);
            const std::string saved = read_file(dir.file("out.txt"));
            write_file(dir.file("conv.in"), saved);
            RunResult back =
                run_shell(dir.path, std::string("iconv -t EUC-JP -f ") + to.iconv + " conv.in");
            EXPECT_EQ(back.status, 0);
            EXPECT_TRUE(back.out == euc);
            if (to.code != JIS) {
                EXPECT_TRUE(saved == iconv_to(euc, to.iconv));
            }
        }
    }
}

// A save in a code that cannot hold what the text holds is refused, naming
// the first such character and its line; the file stays as it was.
TEST_F(CodesTest, ASaveTheCodeCannotHoldIsRefusedAndNamed) {
    const struct {
        std::string euc;
        FileCode code;
        const char* message;
    } cases[] = {
        {"ok\n\xFF\n", JIS, "line 2: byte 0xFF not in JIS"},
        {"ok\nx\x8E\xE0\n", JIS, "line 2: byte 0x8E not in JIS"},
        {"\x8F\xB0\xA1\n", JIS, "line 1: U+4E02 not in JIS"},
        {"a\nb\n\x1b(Ix\n", JIS, "line 3: ESC ( I not in JIS"},
        {"\x8F\xB0\xA1\n", UTF8, "line 1: U+4E02 not in UTF8"},
        {"ok\n\xA4\n", SJIS, "line 2: byte 0xA4 not in SJIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(dir.file("doc.txt"), c.euc);
        start({"-c", "euc", "doc.txt"});
        set_file_code(c.code);
        // A change the refused save must keep marked as not written.
        ASSERT_EQ(insert_line(store_lines(), "z"), EditStatus::Done);
        EXPECT_EQ(write_text(0), 0);
        notice_after_key();
        keys("<Shot:refused.png>!");
        EXPECT_EQ(getkey_full(), '!');
        Shot shot;
        ASSERT_TRUE(shot.load(dir.file("refused.png")));
        EXPECT_TRUE(shot.text_at(0, layout.prompt_y,
                                 std::string("Can't write doc.txt: ") + c.message + " (ALT-c)"));
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == c.euc);
        EXPECT_EQ(text_modified(), 1);
        closegraph();
    }
}

TEST_F(CodesTest, F6AndAltCStepTheCode) {
    write_file(dir.file("doc.txt"), "abc\n");
    start({"doc.txt"});
    const FileCode steps[] = {JIS, UTF8, SJIS, EUC};
    for (FileCode want : steps) {
        press("<Alt-c>#");
        EXPECT_EQ(::settings.file_code, want);
    }
    press("<F6>#");
    EXPECT_EQ(::settings.file_code, JIS);
    press("<Alt-c><F6>#");  // from UTF8 F6 goes to EUC
    EXPECT_EQ(::settings.file_code, EUC);
    EXPECT_TRUE(text_at(170, layout.status_y, "EUC"));
}

// A character with no JIS X 0208 form makes the text view-only: every save
// refuses, under any name.
// A character the editor cannot hold, and a NUL byte, which no line can
// hold, make the text view-only: no save can alter the file or write another.
TEST_F(CodesTest, WhatTheEditorCannotHoldStopsEverySave) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> args;
        std::string line2;  // the second line as shown
        const char* message;
    } cases[] = {
        {"emoji in UTF-8",
         "fine\nsmile \xF0\x9F\x98\x80\n",
         {"doc.txt"},
         std::string("smile ") + kGetaEuc,
         "Line 2 holds a character with no JIS X 0208 form"},
        {"NUL in EUC-JP", "fine\na\0bcd\n\0\n"s, {"doc.txt"}, "abcd", "Line 2 holds a NUL byte"},
        {"JIS X 0212 in JIS",
         "fine\na\x1b$(D\x30\x21\x1b(Bz\n",
         {"doc.txt"},
         "a\x1b$(D\x30\x21z",
         "Line 2 holds ESC $ ( D, which a save would not give back"},
        {"a stray byte in JIS",
         "fine\n\x1b$B\x30\n\x1b(B",
         {"-j", "doc.txt"},
         "\x30",
         "Line 2 holds byte 0x30, which a save would not give back"},
        {"NUL in JIS",
         "fine\na\0b\x1b$B4A\x1b(Jc\n"s,
         {"-j", "doc.txt"},
         "ab\xB4\xC1"
         "c",
         "Line 2 holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(dir.file("doc.txt"), c.text);
        std::remove(dir.file("other.txt").c_str());
        start(c.args, "");
        EXPECT_EQ(lines()[1], c.line2);
        EXPECT_TRUE(text_at(0, layout.prompt_y, c.message));
        const char* saves[] = {"<Alt-w>kk#", "<Alt-z>kk#", "<F10>other.txt<Enter>k#"};
        for (const char* keys : saves) {
            SCOPED_TRACE(keys);
            press(keys);
            EXPECT_TRUE(read_file(dir.file("doc.txt")) == c.text);
            EXPECT_NE(access(dir.file("other.txt").c_str(), F_OK), 0);
        }
        // The "q" answer asks for a name and refuses too; asked whether to
        // leave the changed (x) text anyway, n: the editor stays.
        keys("xiq<Enter>other.txt<Enter>kn");
        EXPECT_NO_THROW(main_loop_step());
        EXPECT_NE(access(dir.file("other.txt").c_str(), F_OK), 0);
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == c.text);
        closegraph();
    }
}

}  // namespace

namespace {

// The editor's saves keep what a file is: its other hard link sees the new
// text, a name of 255 bytes saves, a dangling link gets its target.
TEST_F(FilesTest, SavesKeepLinksAndLongNames) {
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"hard link", "doc.txt"},
        {"255-byte name", std::string(251, 'n') + ".txt"},
        {"dangling link", "link.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_all();
        set_exit_hook(throw_on_exit);
        std::string path = dir.file(c.name);
        std::string other = dir.file("other-name.txt");
        std::remove(other.c_str());
        std::remove(path.c_str());
        if (std::string(c.what) == "dangling link") {
            ASSERT_EQ(symlink("target.txt", path.c_str()), 0);
        } else {
            write_file(path, "old\n");
            if (std::string(c.what) == "hard link") {
                ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
            }
        }
        start({c.name});
        ASSERT_EQ(insert_line(0, "new"), EditStatus::Done);
        ASSERT_EQ(write_text(0), 1);
        EXPECT_EQ(read_file(path), std::string(c.what) == "dangling link" ? "new\n" : "new\nold\n");
        if (std::string(c.what) == "hard link") {
            EXPECT_EQ(read_file(other), "new\nold\n");
        }
        if (std::string(c.what) == "dangling link") {
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(read_file(dir.file("target.txt")), "new\n");
        }
        closegraph();
    }
}

}  // namespace
