// DorakuGhostscript as the printer: filtered sample documents are rendered to PNG
// and every dot of every kanji is compared with its bitmap in the dot font
// file.  One font dot is several device pixels, so each dot is judged by the
// pixel at its centre.
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dotfont.h"
#include "psfixture.h"
#include "unifont.h"

namespace {

struct Line {
    std::string font;             // the dot font, or a printer font (then no dots are checked)
    int pt;                       // font size in points
    int x, y;                     // start of the text, in points from the lower left
    std::string text;             // the string as the document holds it
    std::vector<unsigned> codes;  // the EUC codes it shows
    int ax = 0;                   // extra advance of ashow
    std::string prefix = "";      // one-byte characters shown first, each in a half-width cell
};

struct Page {
    std::vector<Line> lines;
};

constexpr int res = 72;  // one point is one pixel

class DorakuGhostscript : public psfix::Drive {
  protected:
    std::string document(const std::vector<Page>& pages, const std::string& fonts,
                         const std::string& extra) {
        std::string doc =
            "%!PS-Adobe-2.0\n%%Creator: psfilter tests\n%%DocumentFonts: " + fonts + "\n";
        doc += "%%Pages: " + std::to_string(pages.size()) + "\n%%EndComments\n";
        for (size_t p = 0; p < pages.size(); ++p) {
            doc += "%%Page: " + std::to_string(p + 1) + " " + std::to_string(p + 1) + "\nsave\n";
            for (const Line& l : pages[p].lines) {
                doc += "/" + l.font + " findfont " + std::to_string(l.pt) + " scalefont setfont\n";
                doc += std::to_string(l.x) + " " + std::to_string(l.y) + " moveto ";
                if (l.ax)
                    doc += std::to_string(l.ax) + " 0 (" + l.prefix + l.text + ") ashow\n";
                else
                    doc += "(" + l.prefix + l.text + ") show\n";
            }
            doc += extra + "restore\nshowpage\n";
        }
        return doc + "%%Trailer\n%%EOF\n";
    }

    // Filters doc with the program (options in form) and renders the result;
    // Ghostscript's log is kept in log.
    void print(const std::string& doc, int w, int h, std::string* log,
               const std::string& form = "") {
        std::ofstream(root / "in.ps", std::ios::binary) << doc;
        ASSERT_EQ(sh(std::string(BIN_DIR) + "/doraku " + form + " " + (root / "in.ps").string() +
                     " >" + (root / "out.ps").string()),
                  0);
        render(root / "out.ps", w, h, log);
    }

    void render(const std::filesystem::path& ps, int w, int h, std::string* log,
                const std::string& prefix = "page") {
        std::string cmd = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r" +
                          std::to_string(res) + " -g" + std::to_string(w) + "x" +
                          std::to_string(h) +
                          " -sOutputFile=" + (root / (prefix + "%d.png")).string() + " " +
                          ps.string() + " >" + (root / "gs.log").string() + " 2>&1";
        int st = sh(cmd);
        *log = slurp(root / "gs.log");
        ASSERT_EQ(st, 0) << *log;
        ASSERT_EQ(log->find("Error"), std::string::npos) << *log;
    }

    std::vector<unsigned char> png(int page, int* w, int* h, const std::string& prefix = "page") {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        std::string path = (root / (prefix + std::to_string(page) + ".png")).string();
        if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
        img.format = PNG_FORMAT_GRAY;
        std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
        *w = static_cast<int>(img.width);
        *h = static_cast<int>(img.height);
        return px;
    }

    // Counts the dots of the page's kanji whose pixel differs from the bitmap
    // in the font file under fontdir.
    int mismatches(const Page& page, int pageno, const std::filesystem::path& fontdir) {
        int w = 0, h = 0;
        std::vector<unsigned char> px = png(pageno, &w, &h);
        EXPECT_FALSE(px.empty()) << "page " << pageno;
        if (px.empty()) return -1;
        int bad = 0;
        for (const Line& l : page.lines) {
            int size = dotsize(l.font.c_str());
            if (l.font.rfind("dot", 0) != 0 && l.font.rfind("jis", 0) != 0) continue;
            std::string file = slurp(fontdir / l.font);
            const double d = static_cast<double>(l.pt) / size;
            const int col = psfix::column(size);
            for (size_t k = 0; k < l.codes.size(); ++k) {
                int r = (l.codes[k] >> 8) & 0x7F, c = l.codes[k] & 0x7F;
                if (r == 0x21 && c == 0x21) r = 0x22, c = 0x44;
                size_t base = ((r - 0x21) * 94 + (c - 0x21)) * static_cast<size_t>(size * col);
                const double ox = l.x + static_cast<double>(l.prefix.size()) * (l.pt / 2.0 + l.ax) +
                                  static_cast<double>(k) * (l.pt + l.ax);
                for (int j = 0; j < size; ++j)
                    for (int i = 0; i < size; ++i) {
                        size_t at = base + j * col + i / 8;
                        bool ink = at < file.size() &&
                                   (static_cast<unsigned char>(file[at]) & (0x80 >> (i % 8)));
                        // The rows are drawn from the top, one dot above the baseline.
                        int dx = static_cast<int>(std::floor(ox + (i + 0.5) * d));
                        int dy = static_cast<int>(std::floor(h - (l.y + (size - j + 0.5) * d)));
                        if (dx < 0 || dy < 0 || dx >= w || dy >= h) {
                            ++bad;
                            continue;
                        }
                        bool dark = px[static_cast<size_t>(dy) * w + dx] < 128;
                        if (dark != ink) ++bad;
                    }
            }
        }
        return bad;
    }

    int inkin(int pageno, int x0, int y0, int x1, int y1) {
        int w = 0, h = 0;
        std::vector<unsigned char> px = png(pageno, &w, &h);
        int n = 0;
        for (int y = h - y1; y < h - y0; ++y)
            for (int x = x0; x < x1; ++x)
                if (y >= 0 && y < h && x >= 0 && x < w && px[static_cast<size_t>(y) * w + x] < 128)
                    ++n;
        return n;
    }
};

TEST_F(DorakuGhostscript, EveryDotOfEveryKanjiIsPrinted) {
    font("dot24", 24);
    font("dot16", 16);
    font("jis12", 12);
    const std::vector<Page> pages = {
        {{
            {"dot24",
             96,
             10,
             480,
             "\xb4\xc1\xbb\xfa\xa4\xab\xa4\xca",
             {0xB4C1, 0xBBFA, 0xA4AB, 0xA4CA}},
            {"dot24", 96, 10, 360, "\x1b$B4A;z\x1b(B", {0xB4C1, 0xBBFA}},
            {"dot16",
             64,
             10,
             270,
             "\x8e\xb1\x8e\xb2\x8e\xdd\xa1\xa1\xb0\xa1",
             {0xA5A2, 0xA5A4, 0xA5F3, 0xA1A1, 0xB0A1}},
            {"jis12", 48, 10, 200, "\xb0\xa1\x1b$B0\"\x1b(B\xa5\xa2", {0xB0A1, 0xB0A2, 0xA5A2}, 12},
            {"Helvetica", 24, 10, 150, "Hello", {}},
        }},
        {{
            {"jis12", 48, 10, 480, "\xb4\xc1\xbb\xfa", {0xB4C1, 0xBBFA}},
            {"dot24", 96, 10, 360, "\xbb\xfa\xb4\xc1", {0xBBFA, 0xB4C1}},
        }},
    };
    const std::string probe =
        "/dot24 findfont 96 scalefont setfont (\xb4\xc1\xbb\xfa) stringwidth exch == ==\n";
    for (const char* form : {"", "-c"}) {
        std::string log;
        ASSERT_NO_FATAL_FAILURE(
            print(document(pages, "dot24 Helvetica dot16 jis12", probe), 600, 600, &log, form));
        EXPECT_NE(log.find("192.0\n0.0\n"), std::string::npos) << form << log;
        for (size_t p = 0; p < pages.size(); ++p)
            EXPECT_EQ(mismatches(pages[p], static_cast<int>(p + 1), kanji), 0)
                << form << " page " << p + 1;
        EXPECT_GT(inkin(1, 10, 145, 100, 175), 20) << form << ": the Helvetica string is printed";
        std::string out = slurp(root / "out.ps");
        EXPECT_NE(out.find("(Hello) show"), std::string::npos);
        EXPECT_EQ(sh("ps2pdf " + (root / "out.ps").string() + " " + (root / "out.pdf").string() +
                     " >/dev/null 2>&1"),
                  0);
        EXPECT_EQ(slurp(root / "out.pdf").rfind("%PDF", 0), 0u);
    }
}

// Strings of more characters than a 256-code font holds, in both forms; the
// default form shows them in pieces.
TEST_F(DorakuGhostscript, ALongStringPrintsWhole) {
    font("dot16", 16);
    Line l{"dot16", 16, 0, 10, "", {}};
    for (unsigned i = 0; i < 300; ++i) {
        unsigned code = (0xC0 + i / 94) << 8 | (0xA1 + i % 94);
        l.text += std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        l.codes.push_back(code);
    }
    const std::vector<Page> pages = {{{l}}};
    for (const char* form : {"", "-c"}) {
        std::string log;
        ASSERT_NO_FATAL_FAILURE(print(document(pages, "dot16", ""), 300 * 16, 30, &log, form));
        EXPECT_EQ(mismatches(pages[0], 1, kanji), 0) << form;
    }
}

// What the document's own PostScript does with kanji strings prints the same
// pixels in both forms: show, ashow, kshow, stringwidth and charpath, strings
// with one-byte characters and nested parentheses, several fonts, glyphs met
// again on a later page after the page's restore, and a printer font.
TEST_F(DorakuGhostscript, BothFormsPrintTheSamePixels) {
    font("dot24", 24);
    font("dot16", 16);
    const std::string page =
        "/dot24 findfont 48 scalefont setfont\n"
        "10 540 moveto (\xb4\xc1\xbb\xfa"
        "AB (x) \xa4\xab) show\n"
        "10 480 moveto 4 0 (\xb4\xc1"
        "a\xbb\xfa) ashow\n"
        "10 420 moveto { pop pop 6 0 rmoveto } (\xb4\xc1\xbb\xfa\xa4\xab) kshow\n"
        "10 360 moveto (\xb4\xc1"
        "a) stringwidth rlineto 0 10 rlineto stroke\n"
        "10 300 moveto (\xb4\xc1) true charpath 0 0 rlineto stroke\n"
        "300 300 moveto (ab) show (xyz) stringwidth rlineto (\xb4) show stroke\n"
        "/dot16 findfont 32 scalefont setfont\n"
        "10 240 moveto (\x1b$B4A;z\x1b(B\x8e\xb1\xa1\xa1\xb0\xa1) show\n"
        "/Helvetica findfont 20 scalefont setfont 10 180 moveto (Hello (world)) show\n";
    const std::string doc =
        "%!PS-Adobe-2.0\n%%DocumentFonts: dot24 dot16 Helvetica\n%%EndComments\n"
        "%%Page: 1 1\nsave\n" +
        page +
        "restore showpage\n"
        "%%Page: 2 2\nsave\n" +
        page + "restore showpage\n%%EOF\n";
    std::string log;
    ASSERT_NO_FATAL_FAILURE(print(doc, 600, 600, &log));
    ASSERT_EQ(std::rename((root / "page1.png").c_str(), (root / "plain1.png").c_str()), 0);
    ASSERT_EQ(std::rename((root / "page2.png").c_str(), (root / "plain2.png").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(print(doc, 600, 600, &log, "-c"));
    const std::string cached = slurp(root / "out.ps");
    EXPECT_EQ(psfix::count(cached, "/dot24 46273 <"), 1u) << "a glyph is defined once per job";
    EXPECT_EQ(psfix::count(cached, "> $kG\n"), 2 * 7u)
        << "six codes and the substitute for the lone 0xB4, in two fonts";
    for (int p = 1; p <= 2; ++p) {
        int w = 0, h = 0, w2 = 0, h2 = 0;
        std::vector<unsigned char> plain = png(p, &w, &h, "plain");
        std::vector<unsigned char> comp = png(p, &w2, &h2);
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(plain.size(), comp.size());
        size_t differ = 0, ink = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            differ += (plain[i] < 128) != (comp[i] < 128);
            ink += plain[i] < 128;
        }
        EXPECT_EQ(differ, 0u) << "page " << p;
        EXPECT_GT(ink, 10000u) << "page " << p;
    }
    // The one-byte characters are Courier in half-width cells: "AB (x) " is
    // seven cells of 24 points between the second and the third kanji.
    const Page third = {{{"dot24",
                          48,
                          10,
                          540,
                          "\xa4\xab",
                          {0xA4AB},
                          0,
                          std::string(4, ' ') + std::string(7, ' ')}}};
    EXPECT_EQ(mismatches(third, 1, kanji), 0);
    EXPECT_GT(inkin(1, 106, 540, 130, 580), 30) << "the A is printed";
}

// A "%%" line of any length is copied whole, and its font names are all
// read; the prologue and the fonts it declares come after the header
// comments, in both forms.
TEST_F(DorakuGhostscript, LongCommentLinesAreCopiedWhole) {
    font("dot24", 24);
    const std::vector<Page> pages = {
        {{{"dot24", 48, 10, 100, "\xb4\xc1\xbb\xfa", {0xB4C1, 0xBBFA}}}}};
    const std::string fonts =
        std::string(1500, ' ') + "Times-Roman" + std::string(1500, ' ') + "dot24";
    const std::string title = "%%Title: " + std::string(4000, 't') + "\n";
    std::string doc = document(pages, fonts, "");
    doc.insert(doc.find('\n') + 1, title);
    for (const char* form : {"", "-c"}) {
        std::string log;
        ASSERT_NO_FATAL_FAILURE(print(doc, 200, 200, &log, form));
        EXPECT_EQ(mismatches(pages[0], 1, kanji), 0) << form;
        const std::string out = slurp(root / "out.ps");
        EXPECT_NE(out.find("\n" + title), std::string::npos) << form;
        EXPECT_NE(out.find("\n%%DocumentFonts: " + fonts + "\n"), std::string::npos) << form;
        const size_t end = out.find("%%EndComments\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_GT(out.find("$doraku begin"), end) << form << ": the prologue follows the header";
        EXPECT_EQ(out.find("%\n", end), end + 14) << form;
    }
}

// Bytes in a dot font's string that are no character print as the
// substitute, with a warning, in both forms; a string longer than a
// PostScript string (65,535 bytes) prints whole.  The printer never stops.
TEST_F(DorakuGhostscript, EveryByteSequencePrints) {
    font("dot24", 24);
    const unsigned g = 0xA2AE;
    const std::string x(100000, 'x');
    const std::vector<Page> pages = {
        {{
            {"dot24", 48, 10, 500, "\xff\xfe", {g}},
            {"dot24", 48, 10, 440, "\xb4\xc1\xa4\x81\xb4\xc1", {0xB4C1, g, 0xB4C1}},
            {"dot24", 48, 10, 380, "\x85\x41\xbb\xfa", {g, 0xBBFA}},
            {"dot24", 48, 10, 320, "\x8e\x41", {g}},
            {"dot24", 48, 10, 260, "\xbb\xfa\xb4", {0xBBFA, g}},
            {"dot24", 48, 10, 200, "\xb4\xc1\xbb\xfa" + x + "\xb4\xc1", {0xB4C1, 0xBBFA}},
        }},
    };
    const std::string probe = "/dot24 findfont 24 scalefont setfont (\xb4\xc1\xbb\xfa" + x +
                              "\xb4\xc1) stringwidth pop ==\n";
    const std::string doc = document(pages, "dot24", probe);
    // Found by themselves, such strings fit no code: the run is refused,
    // naming the first string's line; named as EUC-JP, they print.
    std::ofstream(root / "in.ps", std::ios::binary) << doc;
    EXPECT_EQ(sh(std::string(BIN_DIR) + "/doraku " + (root / "in.ps").string() + " >" +
                 (root / "out.ps").string() + " 2>" + (root / "err").string()),
              1);
    EXPECT_EQ(slurp(root / "out.ps"), "");
    EXPECT_NE(slurp(root / "err").find("doraku: line 9: the strings fit no code"),
              std::string::npos)
        << slurp(root / "err");
    for (const char* form : {"-e euc", "-c -e euc"}) {
        std::string log;
        ASSERT_NO_FATAL_FAILURE(print(doc, 600, 600, &log, form));
        EXPECT_EQ(mismatches(pages[0], 1, kanji), 0) << form;
        EXPECT_NE(log.find("1200072"), std::string::npos) << form << ": " << log;
        EXPECT_NE(slurp(root / "out.ps").find("[("), std::string::npos) << form;
    }
    psfix::Result r = run(doc);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(psfix::count(r.err, "in a string is no character and prints as"), 1u) << r.err;
}

// The fuzz corpus with the printer as the oracle: every document the filter
// takes (in either form, its code found or named) prints without a
// PostScript error, with the corpus's fonts (dot16 whole, jis12 cut short,
// dot7 empty).
TEST_F(DorakuGhostscript, TheFuzzCorpusPrints) {
    font("dot16", 16);
    font("jis12", 12, 1000);
    font("dot7", 7, 0);
    int printed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS)) {
        // "long" ends with a name of 1,250 bytes, which the printer refuses
        // by itself (/limitcheck): the filter copies it as it stands.
        if (entry.path().filename() == "long") continue;
        for (const char* form : {"", "-c", "-e euc", "-c -e euc"}) {
            const std::string cmd = std::string(BIN_DIR) + "/doraku " + form + " " +
                                    entry.path().string() + " >" + (root / "out.ps").string() +
                                    " 2>/dev/null";
            if (sh(cmd) != 0) {
                EXPECT_EQ(std::filesystem::file_size(root / "out.ps"), 0u) << entry.path() << form;
                continue;
            }
            std::string log;
            render(root / "out.ps", 100, 100, &log);
            EXPECT_FALSE(HasFatalFailure()) << entry.path() << " " << form;
            ++printed;
        }
    }
    EXPECT_GT(printed, 10);
}

TEST_F(DorakuGhostscript, LongFontNamesAndOddBytes) {
    // A name longer than 20 characters, and a string whose odd last byte
    // prints as the substitute.
    const std::string name = "dot16-a-rather-long-font-name";
    font(name, 16);
    const std::vector<Page> pages = {{{
        {name, 64, 10, 100, "\xb4\xc1\xbb\xfa\xb4", {0xB4C1, 0xBBFA, 0xA2AE}},
    }}};
    std::string log;
    ASSERT_NO_FATAL_FAILURE(print(document(pages, name, ""), 260, 200, &log, "-e euc"));
    EXPECT_EQ(mismatches(pages[0], 1, kanji), 0);
}

TEST_F(DorakuGhostscript, OutlineFontsDrawTheirProcedures) {
    // The glyph procedure of 漢 fills the square 100..900 of its 1000 units.
    const std::string doc =
        "%!PS-Adobe-2.0\n%%Page: 1 1\n"
        "$doraku begin /outl newoutlinefont end\n"
        "$kdata begin /kB4C1outl { 100 100 moveto 900 100 lineto 900 900 lineto 100 900 lineto "
        "closepath fill }"
        " def end\n"
        "/outl findfont 100 scalefont setfont 0 0 moveto (\xb4\xc1\xb4\xc1) show\n"
        "currentpoint exch == ==\nshowpage\n";
    std::string log;
    ASSERT_NO_FATAL_FAILURE(print(doc, 200, 100, &log));
    EXPECT_NE(log.find("200.0\n0.0\n"), std::string::npos) << log;
    EXPECT_EQ(inkin(1, 12, 12, 88, 88), 76 * 76);
    EXPECT_EQ(inkin(1, 112, 12, 188, 88), 76 * 76);
    EXPECT_EQ(inkin(1, 0, 0, 200, 8), 0);
    EXPECT_EQ(inkin(1, 92, 0, 108, 100), 0);
}

TEST_F(DorakuGhostscript, DriveFontsPrint) {
    const std::filesystem::path drive = DRIVE_DIR;
    for (const char* f : {"dot16", "dot24", "jis12", "jis14", "jis16"})
        if (!std::filesystem::exists(drive / "kanji" / f))
            GTEST_SKIP() << "the drive has no dot fonts; make drive builds them";
    setenv("DOSROOT", drive.c_str(), 1);
    const std::vector<Page> pages = {{{
        {"dot24",
         96,
         10,
         480,
         "\xb4\xc1\xbb\xfa\xa4\xab\xa4\xca",
         {0xB4C1, 0xBBFA, 0xA4AB, 0xA4CA}},
        {"jis14", 56, 10, 380, "\xc6\xfc\xcb\xdc\xb8\xec", {0xC6FC, 0xCBDC, 0xB8EC}},
        {"jis12", 48, 10, 300, "\x8e\xb6\x8e\xc5", {0xA5AB, 0xA5CA}},
        {"dot16", 64, 10, 200, "\x1b$B4A;z\x1b(B", {0xB4C1, 0xBBFA}},
        {"jis16", 64, 10, 100, "\xa1\xa1\xa4\xa2", {0xA1A1, 0xA4A2}},
    }}};
    std::string log;
    ASSERT_NO_FATAL_FAILURE(
        print(document(pages, "dot24 jis14 jis12 dot16 jis16", ""), 600, 600, &log));
    EXPECT_EQ(mismatches(pages[0], 1, drive / "kanji"), 0);
    // The real glyphs have ink: 漢 is not an empty cell.
    EXPECT_GT(inkin(1, 10, 480, 106, 580), 500);
}

}  // namespace

// A UTF-8 document's characters with no JIS X 0208 form print from
// Unifont's bitmaps in a dot font: every dot of ① as the package's .hex file
// has it, in both forms and with outlines; 🍣 from the upper planes inked;
// a box for each without the glyph file; the text form (-t) prints them
// too, and no substitute is defined for any of them.
TEST_F(DorakuGhostscript, ExtraCharactersPrintFromUnifont) {
    if (access(kUnifontHex, R_OK) != 0 || access(kUnifontUpper, R_OK) != 0)
        GTEST_SKIP() << "unifont and fonts-unifont are not installed";
    font("dot16", 16);
    font("dot24", 24);
    ASSERT_EQ(sh(std::string(BIN_DIR) + "/kfontbuild --unifont " + kUnifontHex + " " +
                 kUnifontUpper + " " + (kanji / "unifont.fnt").string() + " >/dev/null"),
              0);
    const auto circled = unifont_hex_glyph(0x2460);
    ASSERT_EQ(circled.size(), 16u);
    // 16 dots at 32 points: two pixels a dot.
    const std::string doc =
        "%!PS-Adobe-2.0\n%%DocumentFonts: dot16\n%%EndComments\n%%Page: 1 1\n"
        "/dot16 findfont 32 scalefont setfont\n"
        "20 100 moveto (\xE2\x91\xA0\xF0\x9F\x8D\xA3) show\nshowpage\n%%EOF\n";
    for (const char* form : {"-u", "-u -c", "-u -o"}) {
        SCOPED_TRACE(form);
        std::string log;
        ASSERT_NO_FATAL_FAILURE(print(doc, 200, 200, &log, form));
        const std::string out = slurp(root / "out.ps");
        EXPECT_EQ(out.find(" 41646 <"), std::string::npos) << "the substitute is not defined";
        EXPECT_EQ(out.find("/kA2AE"), std::string::npos) << "the substitute is not defined";
        int w = 0, h = 0;
        std::vector<unsigned char> px = png(1, &w, &h);
        ASSERT_FALSE(px.empty());
        int bad = 0, inked = 0;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const int dx = static_cast<int>(std::floor(20 + (i + 0.5) * 2));
                const int dy = static_cast<int>(std::floor(h - (100 + (16 - j + 0.5) * 2)));
                const bool dark = px[static_cast<size_t>(dy) * w + dx] < 128;
                bad += dark != circled[size_t(j)][size_t(i)];
                inked += dark;
            }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(inked, 20);
        EXPECT_GT(inkin(1, 52, 100, 84, 132), 40) << "the sushi is printed";
    }
    // Without the glyph file each prints as a box: its border whole, its
    // inside not the glyph of the font.
    std::filesystem::remove(kanji / "unifont.fnt");
    {
        std::string log;
        ASSERT_NO_FATAL_FAILURE(print(doc, 200, 200, &log, "-u"));
        int w = 0, h = 0;
        std::vector<unsigned char> px = png(1, &w, &h);
        ASSERT_FALSE(px.empty());
        auto dark = [&](int i, int j) {
            const int dx = static_cast<int>(std::floor(20 + (i + 0.5) * 2));
            const int dy = static_cast<int>(std::floor(h - (100 + (16 - j + 0.5) * 2)));
            return px[static_cast<size_t>(dy) * w + dx] < 128;
        };
        int border = 0, same = 0;
        for (int k = 0; k < 16; ++k) border += dark(k, 0) + dark(k, 15) + dark(0, k) + dark(15, k);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) same += dark(i, j) == circled[size_t(j)][size_t(i)];
        EXPECT_EQ(border, 64);
        EXPECT_LT(same, 256);
    }
    ASSERT_EQ(sh(std::string(BIN_DIR) + "/kfontbuild --unifont " + kUnifontHex + " " +
                 kUnifontUpper + " " + (kanji / "unifont.fnt").string() + " >/dev/null"),
              0);
    // The text form: a page of the text, the two characters defined from
    // their bitmaps and printed.
    std::ofstream(root / "text.txt", std::ios::binary)
        << "\xE2\x91\xA0\xF0\x9F\x8D\xA3 and ASCII\n";
    ASSERT_EQ(sh(std::string(BIN_DIR) + "/doraku -t -u " + (root / "text.txt").string() + " >" +
                 (root / "text.ps").string() + " 2>" + (root / "err").string()),
              0)
        << slurp(root / "err");
    EXPECT_EQ(slurp(root / "err").find("\xe3\x80\x93"), std::string::npos) << slurp(root / "err");
    const std::string ps = slurp(root / "text.ps");
    EXPECT_EQ(ps.find(" 41646 <"), std::string::npos) << "the substitute is not defined";
    EXPECT_EQ(psfix::count(ps, "> $kG\n") >= 2, true);
    std::string log;
    ASSERT_NO_FATAL_FAILURE(render(root / "text.ps", 612, 792, &log));
}
