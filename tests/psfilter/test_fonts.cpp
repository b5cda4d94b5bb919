// The font registry and the dot fonts: declarations, glyph lines, the once
// per page rule and the limits.
#include <sys/stat.h>

#include "psfixture.h"

using psfix::count;
using psfix::Drive;
using psfix::hexof;
using psfix::prologue;

namespace {

// Inputs in these tests open with this line, and the exact comparison below expects the filter to
// copy it through unchanged.
const std::string head = "%!PS-Adobe-2.0\n";

// The high byte comes first, so 0xB4C1 becomes the bytes B4 C1, the order in which a document
// holds them.
std::string euc(unsigned code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// This is how the filter rewrites a kanji inside a string: 0xB4C1 becomes \264\301. Two escapes of
// four characters and the terminating null take 9 bytes of buf.
std::string octal(unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\%03o\\%03o", code >> 8, code & 0xFF);
    return buf;
}

// The glyph line a dot font writes for code, from the generated font.
std::string glyphline(unsigned code, const std::string& font, int size, int r, int c) {
    // r and c are the two JIS bytes of the cell whose bitmap is expected, normally code with both
    // high bits cleared (0xB4C1 gives 0x34, 0x41). They are passed separately because the glyph
    // name and the cell can differ, as they do for 0xA1A1.
    char name[16];
    std::snprintf(name, sizeof name, "/k%04X", code);
    return name + font + " [<" + hexof(psfix::cell(size, r, c)) + "> " + std::to_string(size) +
           " " + std::to_string(size) + " 0 0 1 ] def\n";
}

// The text is compared byte for byte, so the spaces after "begin" and "end" count.
std::string newdotfont(const std::string& name, int size) {
    return "$doraku begin \n/" + name + " -" + std::to_string(size) + " newdotfont\nend \n";
}

class DorakuFonts : public Drive {};

TEST_F(DorakuFonts, ExampleLineInEucAndJis) {
    font("dot24", 24);
    const std::string decl = "%%DocumentFonts: dot24\n";
    // The prologue and the font definition follow the declaration at once, while the glyph blocks
    // come only after "100 200 moveto ", directly before the string that needs them. Each new code
    // gets a $kdata block of its own.
    const std::string expected =
        head + decl + prologue() + newdotfont("dot24", 24) + "100 200 moveto " + "$kdata begin\n" +
        glyphline(0xB4C1, "dot24", 24, 0x34, 0x41) + "end\n" + "$kdata begin\n" +
        glyphline(0xBBFA, "dot24", 24, 0x3B, 0x7A) + "end\n" + "(\\264\\301\\273\\372) show\n";
    EXPECT_EQ(run(head + decl + "100 200 moveto (\xb4\xc1\xbb\xfa) show\n").out, expected);
    // The JIS bytes 4A and ;z are 0x34 0x41 and 0x3B 0x7A; with the high bits set they are B4C1
    // and BBFA, so the output must equal that of the EUC string, escape sequences gone.
    EXPECT_EQ(run(head + decl + "100 200 moveto (\x1b$B4A;z\x1b(B) show\n").out, expected);
}

TEST_F(DorakuFonts, PrinterFontsDefineNoGlyphs) {
    font("dot24", 24);
    psfix::Result r = run(head + "%%DocumentFonts: Times-Roman dot24 Helvetica-Bold\n(\xb4\xc1)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, "newdotfont\n"), 1u);
    // The prologue has " def\n" lines of its own. With those subtracted, the one left is the dot24
    // glyph, so neither printer font got one.
    EXPECT_EQ(count(r.out, " def\n") - count(prologue(), " def\n"), 1u);
    EXPECT_NE(r.out.find(glyphline(0xB4C1, "dot24", 24, 0x34, 0x41)), std::string::npos);
}

// The drive root is DOSROOT, else HOME when DOSROOT is unset or empty, else
// the current directory; a trailing "/" of it is dropped.
TEST_F(DorakuFonts, FontsAreFoundUnderTheDriveRoot) {
    font("dot24", 24);
    // HOME is copied into a string because the setenv calls in the loop may invalidate the pointer
    // getenv returned.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::filesystem::path cwd = std::filesystem::current_path();
    struct Case {
        const char* what;
        const char* dosroot;  // none: unset; "@": the drive root
        const char* homedir;  // "@": the drive root
        bool incwd;           // run from within the drive root
    };
    const Case cases[] = {
        {"DOSROOT", "@", "", false},
        {"DOSROOT with a trailing slash", "@/", "", false},
        {"empty DOSROOT, HOME", "", "@", false},
        {"unset DOSROOT, HOME", nullptr, "@", false},
        {"neither, the current directory", "", "", true},
    };
    // Only a leading "@" is replaced, so "@/" gives the root with a slash after it and "" stays
    // empty.
    auto spell = [&](const char* v) {
        return v[0] == '@' ? root.string() + (v + 1) : std::string(v);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dosroot)
            setenv("DOSROOT", spell(c.dosroot).c_str(), 1);
        else
            unsetenv("DOSROOT");
        setenv("HOME", spell(c.homedir).c_str(), 1);
        if (c.incwd) std::filesystem::current_path(root);
        psfix::Result r = run(head + "%%DocumentFonts: dot24\n(\xb4\xc1)\n");
        // The directory is put back before the checks, so each case starts from the same place
        // whatever the last one did.
        std::filesystem::current_path(cwd);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(glyphline(0xB4C1, "dot24", 24, 0x34, 0x41)), std::string::npos);
    }
    setenv("HOME", home.c_str(), 1);
}

TEST_F(DorakuFonts, EachPageDefinesAGlyphOnce) {
    font("dot16", 16);
    font("jis12", 12);
    psfix::Result r =
        run(head + "%%DocumentFonts: dot16 jis12\n%%Page: 1 1\n(\xb4\xc1)(\xb4\xc1\xb4\xc1)\n" +
            "%%Page: 2 2\n(\xb4\xc1)\n");
    // The code occurs three times on page 1 and once on page 2; a count of 2 means one definition
    // per page.
    EXPECT_EQ(count(r.out, "/kB4C1dot16 "), 2u);
    EXPECT_EQ(count(r.out, "/kB4C1jis12 "), 2u);
    // Both fonts in one block, in the order of the comment: 16 rows of 2 bytes
    // and 12 rows of 2 bytes.
    const std::string block = "$kdata begin\n" + glyphline(0xB4C1, "dot16", 16, 0x34, 0x41) +
                              glyphline(0xB4C1, "jis12", 12, 0x34, 0x41) + "end\n";
    // The block must stand directly before the first string of each page. The second string of
    // page 1 has no block, as its code is already defined.
    EXPECT_EQ(count(r.out, block + "(\\264\\301)"), 2u);
    // Two hex digits a byte: 16 * 2 * 2 = 64 here, and 12 * 2 * 2 = 48 below.
    EXPECT_EQ(hexof(psfix::cell(16, 0x34, 0x41)).size(), 64u);
    EXPECT_EQ(hexof(psfix::cell(12, 0x34, 0x41)).size(), 48u);
}

// The same code is shown after both declarations. If the second kept the codes already seen, dot24
// would get no glyph; if it kept the old font, dot16 would get a second one.
TEST_F(DorakuFonts, SecondDeclarationReplacesFontsAndCodes) {
    font("dot16", 16);
    font("dot24", 24);
    psfix::Result r =
        run(head + "%%DocumentFonts: dot16\n(\xb4\xc1)\n%%DocumentFonts: dot24\n(\xb4\xc1)\n");
    EXPECT_EQ(count(r.out, "/kB4C1dot16 "), 1u);
    EXPECT_EQ(count(r.out, "/kB4C1dot24 "), 1u);
    EXPECT_LT(r.out.find("/kB4C1dot16 "), r.out.find("/kB4C1dot24 "));
}

TEST_F(DorakuFonts, IdeographicSpaceShowsCell2244) {
    font("dot24", 24);
    psfix::Result r = run(head + "%%DocumentFonts: dot24\n(\xa1\xa1)\n");
    // Clearing the high bits of 0xA1A1 would give cell 0x2121. The glyph keeps the name kA1A1 but
    // takes its bitmap from 0x2244.
    EXPECT_NE(r.out.find(glyphline(0xA1A1, "dot24", 24, 0x22, 0x44)), std::string::npos);
}

TEST_F(DorakuFonts, MissingBytesAndCellsOutsideTheTableAreBlank) {
    // The file ends 10 bytes into the glyph of 0x2122.
    font("dot24", 24, 72 + 10);
    // A 24-dot glyph is 24 rows of 3 bytes, 72 in all. The first 72 bytes of the file are cell
    // 0x2121, so 10 bytes of 0x2122 remain and the rest of it must read as zero.
    std::vector<unsigned char> part = psfix::cell(24, 0x21, 0x22);
    std::fill(part.begin() + 10, part.end(), 0);
    // 72 zero bytes as hex digits.
    const std::string zeros(144, '0');
    // The string holds 0xA1A2, cut short by the end of the file, 0xB0A1, wholly past it, and the
    // JIS pair 0x0A 0x21, which becomes 0x8AA1 once the high bits are set.
    psfix::Result r = run(head + "%%DocumentFonts: dot24\n(\xa1\xa2\xb0\xa1\x1b$B\n!\x1b(B)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("/kA1A2dot24 [<" + hexof(part) + ">"), std::string::npos);
    EXPECT_NE(r.out.find("/kB0A1dot24 [<" + zeros + ">"), std::string::npos);
    // A JIS pair holding a newline is not a cell of the table.
    EXPECT_NE(r.out.find("/k8AA1dot24 [<" + zeros + ">"), std::string::npos);
}

TEST_F(DorakuFonts, DeclarationErrorsEndTheRun) {
    font("dot24", 24);
    // 5 + 95 = 100 characters, the longest name accepted; the case below with one more "b" is
    // refused.
    const std::string hundred = "dot24" + std::string(95, 'a');
    font(hundred, 24);
    std::filesystem::create_directory(kanji / "jis16");
    ASSERT_EQ(mkfifo((kanji / "dot16").c_str(), 0600), 0);
    const std::string notfile = " is not a regular file\n";
    // A missing dot font names the host path tried and how to prepare the
    // fonts; a name that is no font at all says which names are.
    const std::string prepare =
        "; kanji-setup prepares the dot fonts (in a build tree, set DOSROOT=build/drive)\n";
    const std::string nofont =
        " is neither a printer font (Times, Helvetica, Courier, Symbol) nor a dot font (dot or "
        "jis and its size in dots, as dot24)\n";
    const std::string badname = " is not a usable dot font name\n";
    // Names holding "/", "\" or ".." are refused for their spelling, even when they start with the
    // name of a font that exists. "dot0" is refused as no font name, since its size is zero.
    struct Case {
        std::string names;
        std::string err;
    } cases[] = {
        {"Times-Roman Foo", "font Foo not found\ndoraku: Foo" + nofont},
        {"dot99", "font dot99 not found\ndoraku: tried " + (kanji / "dot99").string() + prepare},
        {"jis16", "font jis16 not found\ndoraku: " + (kanji / "jis16").string() + notfile},
        // A named pipe is refused at once, without waiting for a writer.
        {"dot16", "font dot16 not found\ndoraku: " + (kanji / "dot16").string() + notfile},
        {"dot", "font dot not found\ndoraku: dot" + nofont},
        {"dot0", "font dot0 not found\ndoraku: dot0" + nofont},
        {"dot24/../dot24", "font dot24/../dot24 not found\ndoraku: dot24/../dot24" + badname},
        {"jis\\dot24", "font jis\\dot24 not found\ndoraku: jis\\dot24" + badname},
        {"dot24..x", "font dot24..x not found\ndoraku: dot24..x" + badname},
        {hundred + "b", "font " + hundred + "b not found\ndoraku: " + hundred + "b" + badname},
        {"(atend)", "Used fonts must be declared first!\n"},
    };
    for (const Case& c : cases) {
        psfix::Result r = run(head + "%%DocumentFonts: " + c.names + "\n(\xb4\xc1)\n");
        EXPECT_EQ(r.status, 1) << c.names;
        EXPECT_EQ(r.err, c.err) << c.names;
        EXPECT_EQ(r.out, "") << "nothing is written by a failed run: " << c.names;
    }
    // The name is already at the limit, so a carriage return taken as part of it would make the
    // run fail.
    psfix::Result ok = run(head + "%%DocumentFonts: " + hundred + "\r\n(\xb4\xc1)\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("/kB4C1" + hundred + " [<"), std::string::npos);
}

TEST_F(DorakuFonts, NamesAfterTheTwentiethAreIgnored) {
    std::string names;
    // Unknown is the twenty-first name. Read as a font it would end the run with status 1, as Foo
    // does above.
    for (int i = 0; i < 20; ++i) names += " Courier";
    psfix::Result r = run(head + "%%DocumentFonts:" + names + " Unknown\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(DorakuFonts, AFullPageDefinesForgottenGlyphsAgain) {
    font("dot16", 16);
    std::string in = head + "%%DocumentFonts: dot16\n";
    std::vector<unsigned> codes;
    // The rows hold 94 codes each, so 800 codes fill 0xB0 to 0xB7 and 48 cells of 0xB8, ending at
    // 0xB8D0.
    for (unsigned r = 0xB0; codes.size() < 800; ++r)
        for (unsigned c = 0xA1; c <= 0xFE && codes.size() < 800; ++c) codes.push_back(r << 8 | c);
    // Each code has a string of its own; the string added after the loop shows the first and the
    // last code again.
    for (unsigned code : codes) in += "(" + euc(code) + ") show\n";
    in += "(" + euc(codes[0]) + euc(codes[799]) + ") show\n";
    psfix::Result r = run(in);
    EXPECT_EQ(r.status, 0);
    // Every string is preceded by the definition of its glyph since the
    // registry last forgot its codes.
    size_t pos = 0;
    // pos moves on to each string in turn, so a definition is looked for only between the previous
    // string and the one that uses it.
    for (unsigned code : codes) {
        char name[16];
        std::snprintf(name, sizeof name, "/k%04Xdot16 ", code);
        size_t def = r.out.find(name, pos);
        size_t use = r.out.find("(" + octal(code) + ")", pos);
        ASSERT_NE(def, std::string::npos);
        ASSERT_LT(def, use);
        pos = use;
    }
    // The first code is defined again for the final string because it was forgotten in between;
    // the last code, checked below, is not.
    EXPECT_EQ(count(r.out, "/kB0A1dot16 "), 2u);
    char last[16];
    std::snprintf(last, sizeof last, "/k%04Xdot16 ", codes[799]);
    EXPECT_EQ(count(r.out, last), 1u) << "the last code is still remembered";
}

TEST_F(DorakuFonts, ALongStringDefinesEveryGlyphBeforeItIsShown) {
    font("dot16", 16);
    std::string text, rewritten;
    for (unsigned i = 0; i < 150; ++i) {
        // i = 93 gives 0xC0FE and i = 94 goes on to the next row with 0xC1A1, so the 150 codes are
        // all different.
        unsigned code = (0xC0 + i / 94) << 8 | (0xA1 + i % 94);
        text += euc(code);
        rewritten += octal(code);
    }
    psfix::Result r = run(head + "%%DocumentFonts: dot16\n(" + text + ") show\n");
    EXPECT_EQ(r.status, 0);
    size_t str = r.out.find("(" + rewritten + ")");
    // The search starts at the string, so an earlier show cannot be taken for the one that prints
    // it. Each glyph must be defined before this point.
    size_t show = r.out.find(" show\n", str);
    ASSERT_NE(str, std::string::npos);
    for (unsigned i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/k%02X%02Xdot16 ", 0xC0 + i / 94, 0xA1 + i % 94);
        EXPECT_EQ(count(r.out, name), 1u) << name;
        EXPECT_LT(r.out.find(name), show) << name;
    }
}

}  // namespace
