// Start-up: options, usage text, kobri.rc and the exit statuses of the
// fatal start-up failures (the kobri binary run as a subprocess).
#include "editor_fixture.h"
#include "fixtures/kobri_program.h"

namespace {

// Start-up is checked here from two sides. In process, rc() writes kobri.rc, settings() reads it
// and applies the options, and the tests compare the global settings and layout. As a subprocess,
// kobri() builds a shell command that run_shell runs for its exit status and output. Both sides
// use the same kanji directory in the test's temporary drive, so fonts and kobri.rc must be put in
// place or removed before the call that reads them.
class StartupTest : public EditorTest {
  protected:
    void rc(const std::string& text) { write_file(kanji + "/kobri.rc", text); }

    // Applies the configuration file and then the options, as start-up does.
    void settings(std::vector<std::string> args) {
        // The first argument is the program's name, so the caller's words start at index 1 as they
        // do in main.
        args.insert(args.begin(), "kobri");
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which is a copy of its own and must not grow
        // or change from here on.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The order matters: the reset drops what an earlier call set, and the options come after
        // kobri.rc so that they win. The empty name is what a call without arguments is compared
        // with.
        startup_reset();
        read_config();
        set_file_name("");
        apply_options(static_cast<int>(args.size()), argv.data());
    }

    // Only returns the command line; run_shell has to run it. The dictionaries are written anew on
    // each call, so a test that wants them missing can't use this helper.
    std::string kobri(const std::string& args, const std::string& env = "") {
        write_fixture_dictionaries(kanji);
        return kobri_command(dir.path, env, args);
    }
};

// The last word is the file name even when it looks like an option: "-j" alone sets JIS and is the
// name too. Letters are not combined either: "-jm" sets JIS but leaves the line end at LF.
TEST_F(StartupTest, Options) {
    struct Case {
        std::vector<std::string> args;
        FileCode code;
        const char* end;
        int kind;
        const char* name;
    } cases[] = {
        {{}, EUC, "\n", 1, ""},
        {{"-j"}, JIS, "\n", 1, "-j"},
        {{"doc.txt", "-j"}, JIS, "\n", 1, "-j"},
        {{"-m", "-j", "doc.txt"}, JIS, "\r\n", 1, "doc.txt"},
        {{"-jm", "x"}, JIS, "\n", 1, "x"},
        {{"-m", "-m", "x"}, EUC, "\r\n", 1, "x"},
        {{"-s", "x"}, EUC, "\n", 2, "x"},
    };
    for (const Case& c : cases) {
        settings(c.args);
        // The fixture's settings() hides the global object of the same name, hence the leading
        // colons here and below.
        EXPECT_EQ(::settings.file_code, c.code);
        EXPECT_STREQ(::settings.line_end, c.end);
        EXPECT_EQ(::settings.dict_kind, c.kind);
        EXPECT_STREQ(::settings.file_name, c.name);
    }
    // Kind 2 goes with the skkjis pair of files and kind 1 with wnndict. The second call, without
    // -s, must come back to wnndict.
    settings({"-s"});
    EXPECT_STREQ(::settings.dict_path, "\\kanji\\skkjis");
    EXPECT_STREQ(::settings.dict_index_path, "\\kanji\\skkjis.ind");
    settings({});
    EXPECT_STREQ(::settings.dict_path, "\\kanji\\wnndict");
    EXPECT_STREQ(::settings.dict_index_path, "\\kanji\\wnndict.ind");
}

// The limit is tested from both sides: 1023 characters are kept, 1024 throw Left.
TEST_F(StartupTest, LongFileNames) {
    // Host paths are longer than 79 characters; they are kept whole.
    std::string name(1023, 'n');
    settings({name});
    EXPECT_EQ(std::string(::settings.file_name), name);
    // A longer one is refused rather than cut, since a cut name is another file.
    EXPECT_THROW(settings({name + "n"}), Left);
}

// The file is read as pairs of words, key then value, parted by blanks, tabs or line ends. In the
// shifted row glosa gets "codetype" and is turned off, and jis is left as a key without a value,
// so the code stays EUC. In the last row the long key is cut to "codetypecodetypecod", which is no
// key, while the long value starting with c still gives the cga layout 6, 150, 170.
TEST_F(StartupTest, ConfigurationFile) {
    struct Case {
        const char* text;
        FileCode code;
        int last, status, prompt, glosa, mydict, kind;
        const char* end;
    } cases[] = {
        {"codetype jis\n", JIS, 14, 302, 324, 1, 0, 1, "\n"},
        {"codetype EUC\n", EUC, 14, 302, 324, 1, 0, 1, "\n"},
        {"graphicstype H\n", EUC, 14, 302, 324, 1, 0, 1, "\n"},
        {"graphicstype cga\n", EUC, 6, 150, 170, 1, 0, 1, "\n"},
        {"graphicstype ega\n", EUC, 20, 430, 450, 1, 0, 1, "\n"},
        {"graphicstype vga\n", EUC, 20, 430, 450, 1, 0, 1, "\n"},
        {"graphicstype herc\n", EUC, 14, 302, 324, 1, 0, 1, "\n"},
        {"glosa no  mydict Yes\tdictionary skk", EUC, 14, 302, 324, 0, 1, 2, "\n"},
        {"dictionary wnn drivepath c:\\ unknown key", EUC, 14, 302, 324, 1, 0, 1, "\n"},
        {"filetype unix", EUC, 14, 302, 324, 1, 0, 1, "\n"},
        {"filetype msdos", EUC, 14, 302, 324, 1, 0, 1, "\r\n"},
        // A line of one word shifts the pairing: "glosa" takes "codetype".
        {"glosa\ncodetype jis\n", EUC, 14, 302, 324, 0, 0, 1, "\n"},
        // Over-long words are cut to 19 characters, never written past a buffer.
        {"codetypecodetypecodetype jis graphicstype cxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", EUC, 6,
         150, 170, 1, 0, 1, "\n"},
    };
    for (const Case& c : cases) {
        rc(c.text);
        // Rows without a graphicstype expect the default 14, 302 and 324, so no layout may carry
        // over from an earlier row.
        display_reset();
        settings({});
        EXPECT_EQ(::settings.file_code, c.code) << c.text;
        EXPECT_EQ(layout.last_row, c.last) << c.text;
        EXPECT_EQ(layout.status_y, c.status) << c.text;
        EXPECT_EQ(layout.prompt_y, c.prompt) << c.text;
        // The result line shares the prompt line's height in every layout of the table.
        EXPECT_EQ(layout.result_y, c.prompt) << c.text;
        EXPECT_EQ(::settings.use_glosa, c.glosa) << c.text;
        EXPECT_EQ(::settings.use_mydict, c.mydict) << c.text;
        EXPECT_EQ(::settings.dict_kind, c.kind) << c.text;
        EXPECT_STREQ(::settings.line_end, c.end) << c.text;
    }
}

// File code and line end differ between the two sources, so JIS and CR LF can only come from the
// options.
TEST_F(StartupTest, OptionsWinOverTheConfigurationFile) {
    rc("codetype euc dictionary skk filetype unix");
    settings({"-j", "-s", "-m", "x"});
    EXPECT_EQ(::settings.file_code, JIS);
    EXPECT_EQ(::settings.dict_kind, 2);
    EXPECT_STREQ(::settings.line_end, "\r\n");
}

// A full-width cell is twice the half width, and the columns fill 640 pixels: 640 / 10 = 64, 640 /
// 8 = 80. Zero, a negative number, a word and a number too large all fall back to 8.
TEST_F(StartupTest, FontHalfSize) {
    struct Case {
        const char* value;
        int half, full, cols;
    } cases[] = {
        {"10", 10, 20, 64},
        {"0", 8, 16, 80},
        {"wide", 8, 16, 80},
        {"-4", 8, 16, 80},
        {"99999999999999", 8, 16, 80},
    };
    for (const Case& c : cases) {
        rc(std::string("fonthalfsize ") + c.value);
        settings({});
        // The widths and columns are worked out from the configured size, so this must follow
        // settings().
        set_metrics();
        EXPECT_EQ(layout.half_width, c.half) << c.value;
        EXPECT_EQ(layout.full_width, c.full) << c.value;
        EXPECT_EQ(layout.max_cols, c.cols) << c.value;
    }
}

TEST_F(StartupTest, UsageTextAndStatus255) {
    RunResult r = run_shell(dir.path, kobri("-x doc.txt"));
    EXPECT_EQ(r.status, 255);
    std::string prog = BIN_DIR "/kobri";
    EXPECT_EQ(r.out, "kobri: unknown option '-x'\nUsage:  " + prog +
                         "  <-j, -m> <filename>\n"
                         "\t     -j  Input JIS codes (default is EUC)\n"
                         "\t     -c CODE  Read and write in CODE: euc, jis, utf8 or sjis\n"
                         "\t     -m  Write files as MSDOS (CR, LF. default is LF\n"
                         "\t     -s  Use skkjis files instead of wnndict files \n"
                         "\t     -t  Run in the terminal instead of a window\n");
    // A lone dash and an unknown code name end with the same status as an unknown option.
    EXPECT_EQ(run_shell(dir.path, kobri("-")).status, 255);
    EXPECT_EQ(run_shell(dir.path, kobri("-c latin1 doc.txt")).status, 255);
}

TEST_F(StartupTest, MissingFontFilesEndWith255BeforeGraphics) {
    // F9 leaves the editor, so a start that wrongly succeeds would end instead of waiting for
    // keys.
    write_file(dir.file("keys"), "<F9>");
    std::remove((kanji + "/k16jis2.fnt").c_str());
    RunResult r = run_shell(dir.path, kobri("doc.txt", "BGI_KEYS=keys BGI_SHOT=shot.png"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "Reading file doc.txt\nInit_SJIS: Font File " + kanji + "/k16jis2.fnt not Found\n");
    // BGI_SHOT asks for a picture, so its absence shows that the start ended before graphics.
    EXPECT_NE(access(dir.file("shot.png").c_str(), F_OK), 0) << "graphics was opened";

    // Both fonts are missing now, and the message names the first one. Without a file name there
    // is no "Reading file" line.
    std::remove((kanji + "/k16jis1.fnt").c_str());
    r = run_shell(dir.path, kobri("", "BGI_KEYS=keys"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Init_SJIS: Font File " + kanji + "/k16jis1.fnt not Found\n");
}

TEST_F(StartupTest, KanjiVariableNamesTheFirstFontFile) {
    std::string fonts = dir.file("fonts");
    mkdir(fonts.c_str(), 0755);
    // The font is moved, not copied, so a start with status 0 must have found it through KANJI.
    // The second font stays in the kanji directory.
    std::rename((kanji + "/k16jis1.fnt").c_str(), (fonts + "/kjfont16.rev").c_str());
    write_file(dir.file("keys"), "<F9>");
    RunResult r = run_shell(dir.path, kobri("", "BGI_KEYS=keys 'KANJI=\\fonts'"));
    EXPECT_EQ(r.status, 0) << r.out;
    r = run_shell(dir.path, kobri("", "BGI_KEYS=keys 'KANJI=\\nowhere'"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Init_SJIS: Font File " + dir.path +
                         "/nowhere/kjfont16.rev not Found\nkobri: the kanji directory " + dir.path +
                         "/nowhere is missing: kanji-setup prepares it (in a build tree, "
                         "DOSROOT=build/drive)\n");
}

// Without a kanji directory the message says what was tried and how to make it.
TEST_F(StartupTest, AMissingKanjiDirectoryIsExplained) {
    write_file(dir.file("keys"), "<F9>");
    std::string empty = dir.file("empty");
    mkdir(empty.c_str(), 0755);
    // The command is spelled out because kobri() would use the drive that has a kanji directory.
    // The dictionary index is missed before any font, which gives status 1 and not 255.
    RunResult r = run_shell(
        dir.path, "DOSROOT='" + empty + "' BGI_DISPLAY=headless '" BIN_DIR "/kobri' doc.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Reading file doc.txt\nwnnlook: couldn't open \\kanji\\wnndict.ind \nkobri: tried " +
                  empty +
                  "/kanji/wnndict.ind: No such file or directory\nkobri: the kanji "
                  "directory " +
                  empty +
                  "/kanji is missing: kanji-setup prepares it (in a "
                  "build tree, DOSROOT=build/drive)\n");
}

TEST_F(StartupTest, NoDisplayEndsWithStatus1) {
    write_file(dir.file("keys"), "<F9>");
    // Without the dictionaries the start would also end with status 1, but before it came to the
    // display.
    write_fixture_dictionaries(kanji);
    RunResult r =
        run_shell(dir.path, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DOSROOT='" +
                                dir.path + "' BGI_DISPLAY=sdl BGI_KEYS=keys '" BIN_DIR "/kobri'");
    EXPECT_EQ(r.status, 1);
    // Only the beginning is compared; the rest of the message is left open.
    EXPECT_EQ(r.out.rfind(" Graphics System Error: ", 0), 0u) << r.out;
}

TEST_F(StartupTest, StartsOnAFileAndLeaves) {
    write_file(dir.file("doc.txt"), "one\ntwo\n");
    // Down goes to "two", i inserts after its first character, and F12 switches to ascii so that X
    // is taken as typed. Alt-z saves and leaves, giving "tXwo".
    write_file(dir.file("keys"), "<Down>i<F12>X<Enter><Esc><Alt-z>");
    RunResult r = run_shell(dir.path, kobri("doc.txt", "BGI_KEYS=keys"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Reading file doc.txt\n");
    EXPECT_EQ(read_file(dir.file("doc.txt")), "one\ntXwo\n");
}

// Being read-only does not hinder loading; the refusal comes with the save.
TEST_F(StartupTest, ReadOnlyFileIsLoaded) {
    write_file(dir.file("ro.txt"), "keep me\n");
    chmod(dir.file("ro.txt").c_str(), 0444);
    start({"ro.txt"});
    EXPECT_EQ(lines(), std::vector<std::string>{"keep me"});
    EXPECT_STREQ(::settings.file_name, "ro.txt");
}

TEST_F(StartupTest, MissingFileGivesAnEmptyTextWithTheName) {
    start({"new.txt"});
    EXPECT_TRUE(text_empty());
    EXPECT_STREQ(::settings.file_name, "new.txt");
    set_insert_mode(0);
    EXPECT_EQ(pos.cur_line, end_line());
}

}  // namespace

namespace {

class NewCode : public StartupTest {};

// "newcode" gives the code of a file that tells none: a new file or one of
// ASCII alone.  A file that tells its code, or a code chosen by -c or
// "codetype", keeps it.  か is typed by i (after the first character) and
// the text saved.
TEST_F(NewCode, AFileThatTellsNoCodeTakesTheNewCode) {
    // One character in three codes, so the saved bytes tell which code was used.
    const std::string ka_euc = "\xA4\xAB", ka_utf8 = "\xE3\x81\x8B", ka_sjis = "\x82\xA9";
    struct Case {
        const char* rc;
        const char* args;
        bool exists;
        std::string before;  // the file's bytes when it exists
        std::string after;
    } cases[] = {
        {"newcode utf8\n", "", false, "", ka_utf8 + "\n"},
        {"newcode sjis\n", "", false, "", ka_sjis + "\n"},
        {"newcode utf8\n", "", true, "plain\n", "p" + ka_utf8 + "lain\n"},
        {"newcode utf8\n", "", true, "\xA4\xA2\n", "\xA4\xA2" + ka_euc + "\n"},  // EUC-JP stays
        {"newcode utf8\n", "-c euc", false, "", ka_euc + "\n"},
        {"newcode utf8\ncodetype euc\n", "", false, "", ka_euc + "\n"},
        {"", "", false, "", ka_euc + "\n"},                  // without the key: EUC-JP
        {"newcode latin1\n", "", false, "", ka_euc + "\n"},  // a code it does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rc) + c.args + (c.exists ? " existing" : " new"));
        // The added line is a whole pair, so the keys of the row still meet their own values.
        rc(std::string("graphicstype vga\n") + c.rc);
        const std::string path = dir.file("doc.txt");
        // The file saved by the row before would otherwise count as an existing one.
        std::remove(path.c_str());
        if (c.exists) write_file(path, c.before);
        // Typed in hiragana mode, ka becomes か. Alt-w saves the text and F9 then leaves.
        write_file(dir.file("keys"), "ika<Enter><Esc><Alt-w><F9>");
        // The options go before the name, since the last word is taken as the file.
        RunResult r = run_shell(dir.path, kobri(std::string(c.args) + " doc.txt", "BGI_KEYS=keys"));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file(path), c.after);
    }
}

}  // namespace
