// The plain-text layout of doraku -t: the line-breaking rules, tabs and form
// feeds, and the pages Ghostscript prints from it (glyphs, header, count).
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "filecode.h"
#include "layout.h"
#include "psfixture.h"

namespace {

std::string euc(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(utf8_to_euc(utf8, &out)) << utf8;
    return out;
}

struct Wrap {
    const char* what;
    int columns;
    std::string text;  // UTF-8
    std::vector<std::string> lines;
};

TEST(DorakuLayout, LinesBreakByTheRules) {
    const Wrap cases[] = {
        {"a full line", 10, "あいうえおか", {"あいうえお", "か"}},
        {"a full stop takes the last character with it", 8, "あいうえ。か", {"あいう", "え。か"}},
        {"a comma too", 8, "あいうえ、か", {"あいう", "え、か"}},
        {"a closing bracket", 8, "あいうえ」か", {"あいう", "え」か"}},
        {"a small kana", 8, "あいうえぇお", {"あいう", "えぇお"}},
        {"the prolonged sound mark", 8, "カタカナーです", {"カタカ", "ナーです"}},
        {"two marks that may not begin a line", 8, "あいうえ」。", {"あいう", "え」。"}},
        {"an opening bracket goes to the next line", 8, "あいう「えお」", {"あいう", "「えお」"}},
        {"an ASCII word stays whole", 10, "abc defghij", {"abc ", "defghij"}},
        {"a word longer than the line is cut", 10, "abcdefghijkl", {"abcdefghij", "kl"}},
        {"ASCII after kanji", 10, "漢字abcdefg", {"漢字", "abcdefg"}},
        {"an ASCII closing parenthesis", 6, "(abcd) x", {"(abcd)", "x"}},
        {"tabs to 8 columns", 40, "a\tb\tc", {"a       b       c"}},
        {"a tab at the end of a line", 10, "abcdefgh\tx", {"abcdefgh", "        x"}},
        {"an empty line", 10, "a\n\nb", {"a", "", "b"}},
        {"CR LF ends", 10, "ab\r\ncd\r\n", {"ab", "cd"}},
        {"a form feed ends the page", 10, "a\fb\n", {"a", "\f", "b"}},
    };
    for (const Wrap& c : cases) {
        std::vector<std::string> want;
        for (const std::string& l : c.lines) want.push_back(euc(l));
        EXPECT_EQ(layout_lines(euc(c.text), c.columns), want) << c.what;
    }
}

TEST(DorakuLayout, PaperNames) {
    Paper p{};
    EXPECT_TRUE(paper_parse("A4", &p));
    EXPECT_EQ(p.width, 595);
    EXPECT_TRUE(paper_parse("letter", &p));
    EXPECT_EQ(p.height, 792);
    EXPECT_FALSE(paper_parse("a9", &p));
}

class DorakuText : public psfix::Drive {
  protected:
    static constexpr double res = 288;  // four pixels a point
    // Lays out the text with doraku -t (options in args) and renders its pages.
    void print(const std::string& utf8, const std::string& args) {
        std::ofstream(root / "letter.txt", std::ios::binary) << utf8;
        ASSERT_EQ(sh(std::string(BIN_DIR) + "/doraku -t -p a4 " + args + " " +
                     (root / "letter.txt").string() + " >" + (root / "out.ps").string()),
                  0);
        ASSERT_EQ(sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r288 -g2380x3368 "
                     "-sOutputFile=" +
                     (root / "page%d.png").string() + " " + (root / "out.ps").string() + " >" +
                     (root / "gs.log").string() + " 2>&1"),
                  0)
            << slurp(root / "gs.log");
        ASSERT_EQ(slurp(root / "gs.log").find("Error"), std::string::npos)
            << slurp(root / "gs.log");
    }
    bool png(int page, std::vector<unsigned char>* px, int* w, int* h) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        std::string path = (root / ("page" + std::to_string(page) + ".png")).string();
        if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
        img.format = PNG_FORMAT_GRAY;
        px->resize(PNG_IMAGE_SIZE(img));
        *w = static_cast<int>(img.width);
        *h = static_cast<int>(img.height);
        return png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
    }
    // The dots of the kanji of an EUC-JP line printed at baseline y (points)
    // from the left margin whose pixel differs from the font's bitmap; ASCII
    // characters only take their half-width cell.
    int mismatches(int page, const std::string& line, double y) {
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        EXPECT_TRUE(png(page, &px, &w, &h));
        const int size = 24;
        const double pt = 10, d = pt / size, s = res / 72;
        int bad = 0;
        double x = 36;
        for (size_t i = 0; i < line.size();) {
            const unsigned char b = static_cast<unsigned char>(line[i]);
            if (b < 0x80) {
                x += pt / 2;
                ++i;
                continue;
            }
            const int r = b & 0x7F, c = static_cast<unsigned char>(line[i + 1]) & 0x7F;
            const std::vector<unsigned char> cell = psfix::cell(size, r, c);
            for (int j = 0; j < size; ++j)
                for (int k = 0; k < size; ++k) {
                    const bool ink = cell[j * 3 + k / 8] & (0x80 >> (k % 8));
                    const int dx = static_cast<int>(std::floor((x + (k + 0.5) * d) * s));
                    const int dy = static_cast<int>(std::floor(h - (y + (size - j + 0.5) * d) * s));
                    if (dx < 0 || dy < 0 || dx >= w || dy >= h || (px[dy * w + dx] < 128) != ink)
                        ++bad;
                }
            x += pt;
            i += 2;
        }
        return bad;
    }
    int ink(int page, double x0, double y0, double x1, double y1) {
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        if (!png(page, &px, &w, &h)) return -1;
        const double s = res / 72;
        int n = 0;
        for (int y = static_cast<int>(h - y1 * s); y < static_cast<int>(h - y0 * s); ++y)
            for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s); ++x)
                n += px[static_cast<size_t>(y) * w + x] < 128;
        return n;
    }
};

// Each line's characters are printed in order with the font's glyphs, a
// line that ends before "。" is wrapped with its last character, the pages
// are as many as the lines need, and the header is on each.
TEST_F(DorakuText, PagesPrintTheLinesWithTheirGlyphs) {
    font("dot24", 24);
    // 104 columns of A4: 52 kanji; the 53rd is "。", which takes the 52nd
    // with it.
    std::string first;
    for (int i = 0; i < 52; ++i) first += i % 2 ? "字" : "漢";
    std::string text = "日本語のテキスト印刷 ASCII too\n" + first + "。次\n";
    for (int i = 0; i < 70; ++i) text += "行\n";
    ASSERT_NO_FATAL_FAILURE(print(text, ""));
    const std::string out = slurp(root / "out.ps");
    EXPECT_NE(out.find("%%Pages: 2\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(root / "page2.png"));
    EXPECT_FALSE(std::filesystem::exists(root / "page3.png"));
    const double top = 778, lh = 12;
    EXPECT_EQ(mismatches(1, euc("日本語のテキスト印刷 ASCII too"), top), 0);
    std::string cut = first.substr(0, first.size() - 3);  // 51 kanji
    EXPECT_EQ(mismatches(1, euc(cut), top - lh), 0);
    EXPECT_EQ(mismatches(1, euc("字。次"), top - 2 * lh), 0);
    EXPECT_EQ(mismatches(1, euc("行"), top - 3 * lh), 0);
    // The ASCII is Courier: ink in its cells.
    EXPECT_GT(ink(1, 36 + 5 * 21, top - 2, 36 + 5 * 26, top + 8), 20);
    // The header: the name at the left, the date in the middle, n/N at the
    // right, on both pages.
    for (int p = 1; p <= 2; ++p) {
        EXPECT_GT(ink(p, 36, 794, 200, 806), 20) << p;
        EXPECT_GT(ink(p, 250, 794, 350, 806), 20) << p;
        EXPECT_GT(ink(p, 520, 794, 559, 806), 20) << p;
    }
    EXPECT_NE(out.find("(1/2)"), std::string::npos);
    EXPECT_NE(out.find("(2/2)"), std::string::npos);
    // -H: no header, and the body begins where it was.
    ASSERT_NO_FATAL_FAILURE(print(text, "-H"));
    EXPECT_EQ(ink(1, 200, 797, 559, 810), 0) << "no date or page number";
    EXPECT_EQ(mismatches(1, euc("日本語のテキスト印刷 ASCII too"), 796), 0);
}

// A text in any of the four codes prints the same pages.
TEST_F(DorakuText, EveryCodePrintsTheSamePages) {
    font("dot24", 24);
    const std::string text = "漢字とかなの文書\nＡＢＣ and abc\n";
    std::string eucjp = euc(text);
    struct Code {
        const char* name;
        FileCode code;
    } codes[] = {{"jis", FileCode::Jis}, {"sjis", FileCode::Sjis}, {"utf8", FileCode::Utf8}};
    ASSERT_NO_FATAL_FAILURE(print(eucjp, "-H"));
    const std::string want = slurp(root / "page1.png");
    for (const Code& c : codes) {
        Encoder e;
        encoder_start(e, c.code);
        std::string bytes;
        encode_block(e, eucjp, bytes);
        encode_finish(e, bytes);
        ASSERT_NO_FATAL_FAILURE(print(bytes, "-H"));
        EXPECT_TRUE(slurp(root / "page1.png") == want) << c.name;
    }
}

}  // namespace
