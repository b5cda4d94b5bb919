// Characters with no JIS X 0208 form held in the text ("extrachars on"):
// each UTF-8 text is opened, searched, edited (delete, yank and put, paste,
// undo) around them, copied to the clipboard and saved, and comes back
// byte for byte; the 941st distinct one makes the text view-only; a save in
// a code without their form is refused, naming the first.
#include "display.h"
#include "editor_fixture.h"
#include "search.h"
#include "undo.h"

namespace {

class ExtraChars : public ClipboardEditorTest {
  protected:
    // The editor started on doc.txt holding bytes, extra characters held.
    void open(const std::string& bytes) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", "extrachars on\n");
        write_file(dir.file("doc.txt"), bytes);
        start({"doc.txt"});
    }
    // Saves the text as doc.txt and returns the file's bytes.
    std::string saved() {
        EXPECT_EQ(write_text(0), 1);
        return read_file(dir.file("doc.txt"));
    }
};

TEST_F(ExtraChars, HeldEditedAndWrittenBackExactly) {
    const struct {
        const char* what;
        std::string utf8;
    } texts[] = {
        {"kanji outside JIS X 0213", "\xF0\xA0\xAE\xB7\xE9\xAB\x99"},  // 𠮷髙
        {"circled numbers",
         "\xE2\x91\xA0\xE2\x91\xA1\xE2\x91\xA2\xE2\x91\xA3\xE2\x91\xA4\xE2\x91\xA5\xE2\x91\xA6"
         "\xE2\x91\xA7\xE2\x91\xA8\xE2\x91\xA9\xE2\x91\xAA\xE2\x91\xAB\xE2\x91\xAC\xE2\x91\xAD"
         "\xE2\x91\xAE\xE2\x91\xAF\xE2\x91\xB0\xE2\x91\xB1\xE2\x91\xB2\xE2\x91\xB3"},
        {"parenthesised", "\xE3\x88\xB1"},  // ㈱
        {"emoji", "\xF0\x9F\x8D\xA3"},      // 🍣
        // 👨‍👩‍👧: three emoji joined by ZWJ.
        {"ZWJ sequence",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
        {"variation selector", "\xE2\x9D\xA4\xEF\xB8\x8F"},         // ❤ U+FE0F
        {"ideographic variation", "\xE8\x91\x9B\xF3\xA0\x84\x80"},  // 葛 U+E0100
        {"accented Latin", "\xC3\x85ngstr\xC3\xB6m"},               // Ångström
        {"Hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"combining marks", "e\xCC\x81 \xE3\x81\x8B\xE3\x82\x99"},  // e U+0301, か U+3099
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        const std::string file = "A" + t.utf8 + "B\nsecond " + t.utf8 + "\n";
        open(file);
        ASSERT_EQ(::settings.file_code, UTF8);
        ASSERT_EQ(lines().size(), 2u);
        const std::string line0 = lines()[0];
        const std::string held = line0.substr(1, line0.size() - 2);
        EXPECT_EQ(lines()[1], "second " + held);
        // Held as pairs: no substitute anywhere.
        EXPECT_EQ(line0.find(kGetaEuc), std::string::npos);
        // Search finds it on the second line.
        search_reset();
        ASSERT_EQ(append_search_piece(held.c_str()), 1);
        set_cur_and_top(first_line());
        EXPECT_EQ(findnext(kSearchForward), 1);
        EXPECT_EQ(pos.cur_line, 0);
        EXPECT_EQ(findnext(kSearchForward), 1);
        EXPECT_EQ(pos.cur_line, 1);
        EXPECT_EQ(pos.cursor_col, 7);
        // Delete the character after A, undo; yank and put the line, undo.
        set_cur_and_top(first_line());
        press("b<Right>x#");
        const size_t first = static_cast<unsigned char>(held[0]) >= 0x80 ? 2 : 1;
        EXPECT_EQ(lines()[0], "A" + held.substr(first) + "B");
        press("u#");
        EXPECT_EQ(lines()[0], line0);
        press("yp#");
        ASSERT_EQ(lines().size(), 3u);
        EXPECT_EQ(lines()[1], line0);
        press("u#");
        EXPECT_EQ(lines().size(), 2u);
        // The clipboard gets the file's own characters, and pastes them back.
        set_cur_and_top(first_line());
        press("<Alt-y>#");
        EXPECT_EQ(read_file(clip), "A" + t.utf8 + "B");
        write_file(clip, t.utf8);
        press("<Down>e<Alt-p>#");
        EXPECT_EQ(lines()[1], "second " + held + held);
        press("u#");
        // Saved, the file is as it was.
        EXPECT_TRUE(saved() == file);
        closegraph();
    }
}

// A Shift_JIS file of Windows (CP932) with NEC and IBM characters comes back
// byte for byte, and in UTF-8 as iconv's CP932 reads it.
TEST_F(ExtraChars, WindowsShiftJisComesBack) {
    const std::string sjis =
        "\x87\x40\x87\x54\xFA\x40 \xED\x40\xFA\x5C \x87\x8A\x82\xA0\n";  // ① Ⅰ ⅰ 纊 髙 ㈱ あ
    open(sjis);
    ASSERT_EQ(::settings.file_code, SJIS);
    EXPECT_TRUE(text_at(170, layout.status_y, "CP932"));
    EXPECT_EQ(lines()[0].find(kGetaEuc), std::string::npos);
    EXPECT_TRUE(saved() == sjis);
    set_file_code(UTF8);
    write_file(dir.file("conv.in"), sjis);
    EXPECT_TRUE(saved() == run_shell(dir.path, "iconv -f CP932 -t UTF-8 conv.in").out);
    // ① typed by its code is the file's ①: the same pair (a search finds
    // both), written as the file has it.
    set_file_code(SJIS);
    press("<Alt-u>2460<Enter>#");
    ASSERT_GE(lines()[0].size(), 4u);
    EXPECT_EQ(lines()[0].substr(0, 2), lines()[0].substr(2, 2));
    EXPECT_TRUE(saved() == "\x87\x40" + sjis);
}

// An EUC-JP file with eucJP-ms's characters (① of row 13, 丂 of JIS X 0212,
// ⅰ of the IBM extensions) comes back byte for byte, and in UTF-8 as
// iconv's EUC-JP-MS reads it; read into a text with extra characters its
// codes become extra characters, and the status line names the variant.
TEST_F(ExtraChars, EucJpMsComesBack) {
    const std::string euc = "\xAD\xA1 \x8F\xB0\xA1 \x8F\xF3\xF3 \xB4\xC1\n";
    open(euc);
    ASSERT_EQ(::settings.file_code, EUC);
    EXPECT_TRUE(saved() == euc);
    set_file_code(UTF8);
    write_file(dir.file("conv.in"), euc);
    const std::string utf8 = run_shell(dir.path, "iconv -f EUC-JP-MS -t UTF-8 conv.in").out;
    EXPECT_TRUE(saved() == utf8);
    // Read (ALT-r) after a pasted emoji.
    write_file(clip, "\xF0\x9F\x8D\xA3");
    press("<Alt-p>#");
    write_file(dir.file("more.txt"), euc);
    set_file_code(EUC);
    keys("more.txt<Enter>");
    read_file_command();
    EXPECT_STREQ(filecode_variant_label(::settings.file_code, text_extras()), "EUC-MS");
    set_file_code(UTF8);
    const std::string both = saved();
    EXPECT_NE(both.find("\xF0\x9F\x8D\xA3"), std::string::npos);
    // The file read again is the last line, as iconv has it.
    ASSERT_GE(both.size(), utf8.size());
    EXPECT_TRUE(both.substr(both.size() - utf8.size()) == utf8);
}

// An EUC-JP file's own user-defined characters keep their bytes beside an
// extra character pasted into the text, found or chosen the code.
TEST_F(ExtraChars, UserDefinedCharactersOfAFileStayTheirs) {
    const std::string euc = "\xF5\xA1\xB4\xC1\n";
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "-c euc" : "found");
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", "extrachars on\n");
        write_file(dir.file("doc.txt"), euc);
        if (chosen)
            start({"-c", "euc", "doc.txt"});
        else
            start({"doc.txt"});
        write_file(clip, "\xF0\x9F\x8D\xA3");  // 🍣
        press("e<Alt-p>#");
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_NE(lines()[0].substr(0, 2), lines()[0].substr(4, 2));
        set_file_code(UTF8);
        EXPECT_TRUE(saved() == "\xEE\x80\x80\xE6\xBC\xA2\xF0\x9F\x8D\xA3\n");
        press("u#");
        set_file_code(EUC);
        EXPECT_TRUE(saved() == euc);
        closegraph();
    }
}

// 940 distinct extra characters are held; the 941st makes the text view-only.
TEST_F(ExtraChars, The941stDistinctCharacterMakesTheTextViewOnly) {
    auto kanji_b = [](unsigned n) {
        std::string s;
        for (unsigned cp = 0x20000; cp < 0x20000 + n; ++cp)
            s += {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)),
                  char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
        return s;
    };
    open("x\n" + kanji_b(940) + "\n");
    for (const std::string& l : lines()) EXPECT_EQ(l.find(kGetaEuc), std::string::npos);
    EXPECT_TRUE(saved() == "x\n" + kanji_b(940) + "\n");
    const std::string more = "x\n" + kanji_b(941) + "\n";
    open(more);
    EXPECT_EQ(lines().back().substr(lines().back().size() - 2), kGetaEuc);
    EXPECT_TRUE(
        text_at(0, layout.prompt_y, "Line 2: more than 940 characters with no JIS X 0208 form"));
    press("<Alt-w>kk#");
    EXPECT_TRUE(read_file(dir.file("doc.txt")) == more);
}

// Characters of UTF-8 text that the variants hold are written in their
// forms: Shift_JIS as iconv's CP932 writes them, EUC-JP as its EUC-JP-MS.
TEST_F(ExtraChars, AVariantsFormsAreWritten) {
    // ① Ⅰ 纊 ⅰ 髙 ㈱
    const std::string utf8 =
        "\xE2\x91\xA0\xE2\x85\xA0\xE7\xBA\x8A\xE2\x85\xB0\xE9\xAB\x99\xE3\x88\xB1\n";
    open(utf8);
    write_file(dir.file("conv.in"), utf8);
    for (const auto& [code, name] : {std::pair{SJIS, "CP932"}, std::pair{EUC, "EUC-JP-MS"}}) {
        SCOPED_TRACE(name);
        set_file_code(code);
        EXPECT_TRUE(saved() ==
                    run_shell(dir.path, std::string("iconv -f UTF-8 -t ") + name + " conv.in").out);
    }
}

// A save in a code without a form for an extra character is refused and
// names it; ALT-c to UTF-8 saves it.
TEST_F(ExtraChars, ASaveInACodeWithoutTheirFormIsRefused) {
    const std::string file = "ok\nsushi \xF0\x9F\x8D\xA3\n";
    open(file);
    for (FileCode code : {EUC, JIS, SJIS}) {
        SCOPED_TRACE(filecode_label(code));
        set_file_code(code);
        EXPECT_EQ(write_text(0), 0);
        notice_after_key();
        keys("<Shot:refused.png>!");
        EXPECT_EQ(getkey_full(), '!');
        Shot shot;
        ASSERT_TRUE(shot.load(dir.file("refused.png")));
        EXPECT_TRUE(shot.text_at(0, layout.prompt_y,
                                 std::string("Can't write doc.txt: line 2: U+1F363 not in ") +
                                     filecode_label(code) + " (ALT-c)"));
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == file);
    }
    set_file_code(SJIS);
    press("<Alt-c><Alt-c><Alt-c>#");  // SJIS, EUC, JIS, UTF8
    EXPECT_EQ(::settings.file_code, UTF8);
    EXPECT_TRUE(saved() == file);
}

// A 7-bit JIS file with the planes of JIS X 0213 (as iconv's ISO-2022-JP-3
// writes them: ESC $ ( O, ESC $ ( Q for the 2004 edition's, ESC $ ( P) is
// read, edited and written back byte for byte; a character pasted that JIS
// X 0213 holds is written in its plane too, and in UTF-8 the text is what
// iconv reads.
TEST_F(ExtraChars, Iso2022Jp2004ComesBack) {
    const struct {
        const char* what;
        std::string first, rest;  // the text's first character, deleted, and the rest
    } texts[] = {
        {"plane 1 kanji", "\xEF\xA8\x91", "\xE6\xA9\x8B"},                 // 﨑 橋
        {"plane 1 symbols", "\xE2\x91\xA0", "\xE3\x88\xB1\xE2\x85\xB0x"},  // ① ㈱ ⅰ
        {"2004 edition", "\xE7\xB9\xAB", "\xF0\xA0\xAE\x9F\xE6\xA9\x8B"},  // 繫 𠮟 橋
        {"two code points", "\xE3\x81\x8B\xE3\x82\x9A", "\xE3\x81\x82"},   // か゚ あ
        {"plane 2", "\xF0\xA0\x82\x89", "\xE4\xB8\x82\xF0\xA0\x82\x89"},   // 𠂉 丂 𠂉
    };
    const std::string pasted = "\xE2\x91\xA1\xEF\xA8\x91";  // ② 﨑
    auto jis_of = [&](const std::string& utf8) {
        write_file(dir.file("conv.in"), utf8);
        return run_shell(dir.path, "iconv -f UTF-8 -t ISO-2022-JP-3 conv.in").out;
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        const std::string text = t.first + t.rest;
        const std::string utf8 = "A" + text + "B\n\xE6\xA9\x8B" + text + "\n";
        const std::string jis = jis_of(utf8);
        ASSERT_NE(jis.find("\x1B$("), std::string::npos);
        open(jis);
        ASSERT_EQ(::settings.file_code, JIS);
        ASSERT_EQ(lines().size(), 2u);
        for (const std::string& l : lines()) EXPECT_EQ(l.find(kGetaEuc), std::string::npos);
        EXPECT_TRUE(saved() == jis);
        set_file_code(UTF8);
        EXPECT_TRUE(saved() == utf8);
        set_file_code(JIS);
        // Delete the first character of the first line's, paste at the
        // second's end: the file is what iconv writes of the text so edited.
        set_cur_and_top(first_line());
        press("b<Right>x#");
        write_file(clip, pasted);
        press("<Down>e<Alt-p>#");
        const std::string edited = "A" + t.rest + "B\n\xE6\xA9\x8B" + text + pasted + "\n";
        EXPECT_TRUE(saved() == jis_of(edited));
        // Undone, the file's bytes again.
        press("uu#");
        EXPECT_TRUE(saved() == jis);
        closegraph();
    }
}

// A text read from plain ISO-2022-JP, or from UTF-8, is not written with
// the planes of JIS X 0213: a character only they hold is refused as JIS;
// without "extrachars on" a file with them is view-only.
TEST_F(ExtraChars, Jis2004FormsOnlyWhereTheFileHadThem) {
    const std::string plain = "\x1B$B66\x1B(B\n";  // 橋
    const std::string sushi = "\xEF\xA8\x91";      // 﨑
    for (const std::string& file : {plain, std::string("\xE6\xA9\x8B\n")}) {
        open(file);
        write_file(clip, sushi);
        press("e<Alt-p>#");
        set_file_code(JIS);
        EXPECT_EQ(write_text(0), 0);
        EXPECT_TRUE(read_file(dir.file("doc.txt")) == file);
        closegraph();
    }
    const std::string jis2004 = "\x1B$(Q~~\x1B(B\n";  // 繫
    reset_all();
    set_exit_hook(throw_on_exit);
    write_file(kanji + "/kobri.rc", "");
    write_file(dir.file("doc.txt"), jis2004);
    start({"doc.txt"});
    EXPECT_TRUE(text_at(0, layout.prompt_y, "Line 1 holds ESC $ ( Q"));
    EXPECT_EQ(write_text(0), 0);
    EXPECT_TRUE(read_file(dir.file("doc.txt")) == jis2004);
}

// ALT-u types a character by its code point, one undo step; without
// "extrachars on" a character with no JIS X 0208 form is refused.
TEST_F(ExtraChars, AltUTypesACharacterByItsCode) {
    open("ab\n");
    press("<Right><Alt-u>1F363<Enter>#");
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].size(), 4u);
    EXPECT_EQ(lines()[0].substr(0, 1) + lines()[0].substr(3), "ab");
    press("<Alt-u>3042<Enter>#");
    EXPECT_EQ(lines()[0].substr(1, 2), "\xA4\xA2");  // あ
    set_file_code(UTF8);
    EXPECT_TRUE(saved() ==
                "a\xE3\x81\x82\xF0\x9F\x8D\xA3"
                "b\n");
    press("uu#");
    EXPECT_EQ(lines()[0], "ab");
    press("<Alt-u>D800<Enter>#");
    EXPECT_TRUE(text_at(0, layout.prompt_y, "Not a character code: U+D800"));
    // Without the setting.
    reset_all();
    set_exit_hook(throw_on_exit);
    write_file(kanji + "/kobri.rc", "");
    write_file(dir.file("doc.txt"), "ab\n");
    start({"doc.txt"});
    press("<Alt-u>1F363<Enter>#");
    EXPECT_EQ(lines()[0], "ab");
    EXPECT_TRUE(text_at(0, layout.prompt_y, "Not typed: U+1F363 has no JIS X 0208 form"));
}

}  // namespace
