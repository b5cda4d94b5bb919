// The scanner: string literals, hexadecimal strings, comments and the three
// codings of Japanese text, with the input limits.
#include <algorithm>

#include "doccode.h"
#include "psfixture.h"

using psfix::count;
using psfix::Drive;
using psfix::prologue;

namespace {

const std::string head = "%!PS-Adobe-2.0\n";
const std::string nodefs = "$kdata begin\nend\n";  // a new character with no dot font declared

class DorakuScanner : public Drive {};

struct Case {
    const char* what;
    std::string in;
    std::string out;
};

TEST_F(DorakuScanner, RewritesStringsAndPassesEverythingElse) {
    const Case cases[] = {
        {"a word ends at a string", "abc(xyz)\n", "abc(xyz)\n"},
        {"every delimiter ends a word", "a\tb%c\nd[e]f<41>g\n", "a\tb%c\nd[e]f<41>g\n"},
        {"escaped parenthesis", "(a\\(b) show\n", "(a\\(b) show\n"},
        {"octal escape copied", "(\\101) show\n", "(\\101) show\n"},
        {"balanced parentheses nest", "(a(b)c) show\n", "(a(b)c) show\n"},
        {"nesting counts as the printer does", "(((\\)x)\xb4\xc1)) y\n",
         nodefs + "(((\\)x)\\264\\301)) y\n"},
        {"dictionaries", "<< /a (x) >> pop\n", "<< /a (x) >> pop\n"},
        {"ASCII85 string", "<~9jqo^>~> pop\n", "<~9jqo^>~> pop\n"},
        {"hex string with high bytes", "<a4b4\xb4\xc1> pop\n", "<a4b4\xb4\xc1> pop\n"},
        {"comment with high bytes", "% \xb4\xc1 (x\n", "% \xb4\xc1 (x\n"},
        {"EUC outside strings", "\xb4\xc1 pop\n", "\xb4\xc1 pop\n"},
        {"EUC pair", "(\xb4\xc1)\n", nodefs + "(\\264\\301)\n"},
        {"JIS pair", "(\x1b$B4A\x1b(B)\n", nodefs + "(\\264\\301)\n"},
        {"JIS () is a character", "(\x1b$B()\x1b(B)\n", nodefs + "(\\250\\251)\n"},
        {"half-width katakana a", "(\x8e\xb1)\n", nodefs + "(\\245\\242)\n"},
        {"half-width katakana 0xDF", "(\x8e\xdf)\n", nodefs + "(\\241\\254)\n"},
        {"0x8E before a non-katakana byte", "(\x8e)\n", nodefs + "(\x8e)\n"},
        {"ESC without $ is an ordinary byte", "(a\x1bxb)\n", "(a\x1bxb)\n"},
        // In JIS text the byte after a stray ESC is not paired again, so the
        // real ESC ( B ends the JIS text.
        {"ESC without ( in JIS text", "(\x1b$B4A\x1bx\x1b(B) show\n",
         nodefs + "(\\264\\301\x1bx) show\n"},
        {"ESC in the middle of a JIS pair", "(\x1b$B4\x1b(Bz) show\n", "(z) show\n"},
        {"a lead byte before ) is an ordinary byte", "(a\xb4) show\n", nodefs + "(a\xb4) show\n"},
        {"backslash and a digit take three bytes", "(\\1)x) y\n", "(\\1)x) y\n"},
        {"string across lines", "(a\nb) show\n", "(a\nb) show\n"},
    };
    for (const Case& c : cases) {
        psfix::Result r = run(head + c.in);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, head + prologue() + c.out) << c.what;
    }
}

TEST_F(DorakuScanner, CommentLinesAreNeverScanned) {
    // The comment line inside a string goes out at once, ahead of the string
    // that is still being collected, and its kanji stays as it is.
    psfix::Result r = run(head + "(abc\n%%Title: \xb4\xc1 (\n\xbb\xfa)\n");
    EXPECT_EQ(r.out, head + prologue() + "%%Title: \xb4\xc1 (\n" + nodefs + "(abc\n\\273\\372)\n");
}

TEST_F(DorakuScanner, PrologueFollowsTheFirstLine) {
    EXPECT_EQ(run("%!PS\n").out, "%!PS\n");
    EXPECT_EQ(run("%!PS\nx\n").out, "%!PS\n" + prologue() + "x\n");
    EXPECT_EQ(count(prologue(), "\n"), static_cast<size_t>(prologuelines));
}

TEST_F(DorakuScanner, OpenWordsAtTheEndAreWritten) {
    const Case cases[] = {
        {"last word without newline", "x\nshowpage", "showpage"},
        {"last comment without newline", "x\n% end", "% end"},
    };
    for (const Case& c : cases) {
        psfix::Result r = run(head + c.in);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, head + prologue() + "x\n" + c.out) << c.what;
    }
}

// What the printer could not read ends the run with a message and nothing
// written.
TEST_F(DorakuScanner, UnscannableTextFailsTheRun) {
    const Case cases[] = {
        {"unterminated string", "x\n(abc",
         "doraku: the string that begins on line 3 is not closed"},
        {"unbalanced nesting", "(a(b) show\nx\n",
         "doraku: the string that begins on line 2 is not"},
        {"EUC first byte at the end", "x\n(a\xb4", "is not closed"},
        {"backslash at the end", "x\n(a\\", "is not closed"},
        {"JIS text at the end", "x\n(\x1b$B4A;", "is not closed"},
        {"escape at the end", "x\n(\x1b$", "is not closed"},
        {"hexadecimal string at the end", "x\n<414", "hexadecimal string is not closed"},
        {"a ) outside strings", "x\n) show\n", "doraku: line 3: a \")\" closes no string"},
    };
    for (const Case& c : cases) {
        psfix::Result r = run(head + c.in);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_NE(r.err.find(c.out), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(DorakuScanner, LongWordsCommentsAndLinesPassWhole) {
    const std::string word(5000, 'w');
    const std::string comment = "%" + std::string(4000, 'c') + "\xb4\xc1";
    // A piece of a long line that starts with "%%" is not a comment line.
    const std::string pieces = "(" + std::string(998, 'x') + "%%\xb4\xc1)\n";
    psfix::Result r = run(head + word + " " + comment + "\n" + pieces);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, head + prologue() + word + " " + comment + "\n" + nodefs + "(" +
                         std::string(998, 'x') + "%%\\264\\301)\n");
}

TEST_F(DorakuScanner, ByteCountsArePreservedForNulBytes) {
    std::string in = head + std::string("(a\0b) x\0y\n", 10);
    EXPECT_EQ(run(in).out, head + prologue() + std::string("(a\0b) x\0y\n", 10));
}

}  // namespace

namespace {

// Random documents built from the bytes that matter to the automata: the
// scanner's runs of plain bytes must give what stepping every byte gives.
TEST_F(DorakuScanner, RunsOfPlainBytesScanAsSingleSteps) {
    font("dot16", 16);
    std::vector<std::string> atoms = {
        "(",
        ")",
        "<",
        ">",
        "[",
        "]",
        "%",
        "%%",
        "\n",
        " ",
        "\t",
        "\\",
        "\\1",
        "\x1b",
        "$",
        "$B",
        "\x1b$B",
        "\x1b(B",
        "\x8e",
        "\x8e\xb1",
        "\xb4\xc1",
        "\xb4",
        "\xa1",
        "\xff",
        "abc",
        "0",
        "9f",
        "\r\n",
        "%%Page: 2 2\n",
        "%%DocumentFonts: dot16\n",
        std::string(1100, 'w'),
        std::string(1200, '\xb0'),
    };
    // Runs of 200 different characters each: a page fills up in the middle
    // of one, and a string outgrows its buffer in the middle of one.
    for (int k = 0; k < 4; ++k) {
        std::string run;
        for (int i = 0; i < 200; ++i)
            run += {static_cast<char>(0xC0 + 2 * k + i / 94), static_cast<char>(0xA1 + i % 94)};
        atoms.push_back(run);
    }
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int doc = 0; doc < 300; ++doc) {
        std::string in = "%!PS\n%%DocumentFonts: dot16\n";
        int n = 1 + static_cast<int>(next() % 400);
        for (int i = 0; i < n; ++i) in += atoms[next() % atoms.size()];
        setstepwise(true);
        psfix::Result stepped = run(in);
        setstepwise(false);
        psfix::Result fast = run(in);
        ASSERT_EQ(fast.status, stepped.status) << "document " << doc;
        size_t at =
            std::mismatch(fast.out.begin(), fast.out.end(), stepped.out.begin(), stepped.out.end())
                .first -
            fast.out.begin();
        ASSERT_EQ(fast.out.size(), stepped.out.size())
            << "document " << doc << " differs at " << at;
        ASSERT_TRUE(fast.out == stepped.out)
            << "document " << doc << " differs at " << at << ":\n"
            << fast.out.substr(at > 100 ? at - 100 : 0, 200) << "\n---\n"
            << stepped.out.substr(at > 100 ? at - 100 : 0, 200);
    }
}

}  // namespace

namespace {

// The C library's converter, run as a program: the oracle of the codes.
std::string iconvtext(const std::string& text, const char* from, const char* to) {
    char path[] = "/tmp/psfilter-iconv-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::string cmd = std::string("iconv -f ") + from + " -t " + to + " " + path;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    std::remove(path);
    return out;
}

// With -u, a UTF-8 document prints what its EUC-JP conversion prints.
TEST_F(DorakuScanner, Utf8StringsBecomeTheirEucCodes) {
    font("dot16", 16);
    const std::string body =
        "%%DocumentFonts: dot16\n"
        "/dot16 findfont 12 scalefont setfont\n"
        "(漢字かなカナ、「全角」ＡＢＣ (and ASCII) ー〜) show\n"
        "(\xe7\xb4\x9a\xe3\x81\x84 across\n lines) show\n";
    const std::string euc = iconvtext(body, "UTF-8", "EUC-JP");
    ASSERT_FALSE(euc.empty());
    struct Form {
        const char* what;
        bool cached;
    } forms[] = {{"default form", false}, {"cached form", true}};
    for (const Form& f : forms) {
        fonts_setcached(f.cached);
        psfix::Result expected = run(head + euc);
        std::string warnings;
        psfix::Result got = run(doctoeuc(head + body, FileCode::Utf8, &warnings));
        fonts_setcached(false);
        EXPECT_EQ(got.status, 0) << f.what << got.err;
        EXPECT_EQ(warnings, "") << f.what;
        EXPECT_TRUE(got.out == expected.out) << f.what;
    }
}

// Characters outside the JIS X 0208 table are held as pairs of the
// user-defined rows, printed from their Unifont glyphs without a warning,
// up to the 940th distinct one; the 941st, and bytes that are not UTF-8,
// print as the geta mark with one warning that names the first of them.
TEST_F(DorakuScanner, Utf8CharactersWithoutAJisFormPrintAsGeta) {
    fonts_setcached(true);
    std::string many = "(";
    for (uint32_t cp = 0xAC00; cp < 0xAC00 + 941; ++cp) {
        many += char(0xE0 | (cp >> 12));
        many += char(0x80 | ((cp >> 6) & 0x3F));
        many += char(0x80 | (cp & 0x3F));
    }
    many += ")\n";
    const Case cases[] = {
        {"a character of JIS X 0212", "(a\xe4\xb8\x82z)\n", ""},
        {"an emoji and a second one", "(\xf0\x9f\x98\x80\xc2\xa9)\n", ""},
        {"the 941st distinct one", many, "U+AFAC is printed as"},
        {"a cut sequence", "(\xe6\xbc)\n", "bytes that are not UTF-8"},
        {"an overlong form", "(\xc0\xaf)\n", "bytes that are not UTF-8"},
    };
    for (const Case& c : cases) {
        doc_extras_reset();
        std::string warnings;
        const std::string euc = doctoeuc(head + "x\n" + c.in, FileCode::Utf8, &warnings);
        psfix::Result r = run(euc);
        EXPECT_EQ(r.status, 0) << c.what;
        if (c.out.empty()) {
            EXPECT_EQ(r.out.find("\xa2\xae"), std::string::npos) << c.what;
            EXPECT_EQ(warnings, "") << c.what;
            EXPECT_NE(euc.find("\xf5\xa1"), std::string::npos) << c.what;
            continue;
        }
        EXPECT_NE(r.out.find("\xa2\xae"), std::string::npos) << c.what;
        EXPECT_EQ(count(warnings, "\n"), 1u) << c.what << ": " << warnings;
        EXPECT_NE(warnings.find("line 3: " + c.out), std::string::npos)
            << c.what << ": " << warnings;
    }
    doc_extras_reset();
    std::string warnings;
    psfix::Result kana =
        run(doctoeuc(head + "x\n(\xef\xbd\xb1\xef\xbe\x9f)\n", FileCode::Utf8, &warnings));  // ｱﾟ
    EXPECT_NE(kana.out.find("(\xa5\xa2\xa1\xac)"), std::string::npos);
    fonts_setcached(false);
}

}  // namespace

namespace {

// In the cached form every glyph of the job is defined before the first
// page, so any page printed alone, or the pages in another order, find
// theirs; fonts declared after the first page define theirs where first
// used, after the declaration.
TEST_F(DorakuScanner, CachedGlyphsComeBeforeTheFirstPage) {
    font("dot16", 16);
    font("jis12", 12);
    fonts_setcached(true);
    const std::string doc = head + "%%DocumentFonts: dot16\n%%Page: 1 1\n(\xb4\xc1) show\n" +
                            "%%Page: 2 2\n(\xbb\xfa) show\n%%DocumentFonts: jis12\n" +
                            "%%Page: 3 3\n(\xa4\xa2) show\n";
    psfix::Result r = run(doc);
    fonts_setcached(false);
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t page1 = r.out.find("%%Page: 1 1");
    const size_t jis = r.out.find("%%DocumentFonts: jis12");
    ASSERT_NE(page1, std::string::npos);
    EXPECT_LT(r.out.find("/dot16 46273 <"), page1);
    EXPECT_LT(r.out.find("/dot16 48122 <"), page1);
    EXPECT_GT(r.out.find("/jis12 42146 <"), jis);
    EXPECT_EQ(count(r.out, "> $kG\n"), 3u);
}

}  // namespace
