// The extra characters of a text ("extrachars on") on the screen: drawn in
// the window from GNU Unifont's bitmaps (the package's own .hex file is the
// oracle), a character the font lacks as a box with its code, never the
// substitute; in a real terminal (tmux) as their own characters, one typed
// by code with ALT-u too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "editor_fixture.h"
#include "glyphstore.h"
#include "testfiles.h"
#include "tmux.h"
#include "unifont.h"

namespace {

// ①, 🍣, ö (a half-width glyph) and U+10FFFD, which Unifont has no glyph for.
const std::string kCircled1 = "\xE2\x91\xA0";
const std::string kSushi = "\xF0\x9F\x8D\xA3";
const std::string kOUmlaut = "\xC3\xB6";
const std::string kNoGlyph = "\xF4\x8F\xBF\xBD";

// The glyph file built once for the whole run from the installed packages,
// "" when they are missing.
const std::string& unifont_file() {
    static const std::string path = [] {
        if (!file_exists(kUnifontHex) || !file_exists(kUnifontUpper)) return std::string();
        static TempDir keep{"kanji-unifont"};
        std::string out = keep.file("unifont.fnt");
        RunResult r = run_shell(keep.path, std::string(BIN_DIR "/kfontbuild --unifont ") +
                                               kUnifontHex + " " + kUnifontUpper + " " + out);
        return r.status == 0 ? out : std::string();
    }();
    return path;
}

class ExtraGlyphs : public EditorTest {
  protected:
    void open(const std::string& utf8, bool with_font = true) {
        reset_all();
        set_exit_hook(throw_on_exit);
        write_file(kanji + "/kobri.rc", "extrachars on\n");
        if (with_font) {
            ASSERT_FALSE(unifont_file().empty()) << "unifont and fonts-unifont are needed";
            ASSERT_EQ(
                std::system(("cp '" + unifont_file() + "' '" + kanji + "/unifont.fnt'").c_str()),
                0);
        }
        write_file(dir.file("doc.txt"), utf8);
        start({"doc.txt"});
        view_draw(1, false);
    }
    // True when the 16 x 16 cell at x of the first row holds the rows of a
    // glyph at dx in it (ink colour 3) and nothing else.
    static bool cell_holds(int x, const std::vector<std::vector<bool>>& rows, int dx = 0) {
        for (int y = 0; y < 16; ++y)
            for (int i = 0; i < 16; ++i) {
                const int j = i - dx;
                const bool want =
                    j >= 0 && j < int(rows[size_t(y)].size()) && rows[size_t(y)][size_t(j)];
                if (getpixel(x + i, y) != (want ? 3 : 0)) return false;
            }
        return true;
    }
    static std::vector<std::vector<bool>> rows_of(const Glyph& g) {
        std::vector<std::vector<bool>> rows(16, std::vector<bool>(16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) rows[size_t(y)][size_t(x)] = glyph_ink(g, x, y);
        return rows;
    }
    static bool cell_inked(int x) { return !blank(x, 0, x + 15, 15); }
};

TEST_F(ExtraGlyphs, DrawnFromUnifontAndABoxForWhatItLacks) {
    open(kCircled1 + kSushi + kOUmlaut + kNoGlyph + "\n");
    ASSERT_EQ(lines().size(), 1u);
    ASSERT_EQ(lines()[0].size(), 8u);  // four pairs, none the substitute
    // ① as the package's bitmap, a full-width glyph in its cell.
    const auto circled = unifont_hex_glyph(0x2460);
    ASSERT_EQ(circled.size(), 16u);
    ASSERT_EQ(circled[0].size(), 16u);
    EXPECT_TRUE(cell_holds(0, circled));
    EXPECT_FALSE(cell_is_glyph(0, 0, 0x222E));
    // 🍣 from the upper planes: inked, not the substitute, not a box, and
    // the glyph the file holds for it.
    EXPECT_TRUE(cell_inked(16));
    EXPECT_FALSE(cell_is_glyph(16, 0, 0x222E));
    EXPECT_FALSE(cell_holds(16, rows_of(code_box_glyph(0x1F363))));
    GlyphStore store;
    store.set_unicode(std::fopen(unifont_file().c_str(), "rb"));
    const UniGlyph* sushi = store.unicode(0x1F363);
    ASSERT_NE(sushi, nullptr);
    EXPECT_EQ(sushi->width, 16);
    EXPECT_TRUE(cell_holds(16, rows_of(sushi->glyph)));
    // ö: the 8-pixel glyph of the .hex file in the middle of its cell.
    const auto o = unifont_hex_glyph(0xF6);
    ASSERT_EQ(o.size(), 16u);
    ASSERT_EQ(o[0].size(), 8u);
    EXPECT_TRUE(cell_holds(32, o, 4));
    // U+10FFFD: a box, its border whole, with ink inside it.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(getpixel(48 + i, 0), 3);
        EXPECT_EQ(getpixel(48 + i, 15), 3);
        EXPECT_EQ(getpixel(48, i), 3);
        EXPECT_EQ(getpixel(63, i), 3);
    }
    EXPECT_FALSE(blank(50, 2, 61, 13));
    EXPECT_TRUE(cell_holds(48, rows_of(code_box_glyph(0x10FFFD))));
    // The box's digits tell characters apart.
    EXPECT_FALSE(cell_holds(48, rows_of(code_box_glyph(0x10FFFC))));
}

TEST_F(ExtraGlyphs, WithoutTheGlyphFileEachIsABoxWithItsCode) {
    open(kCircled1 + kSushi + "\n", false);
    EXPECT_TRUE(cell_holds(0, rows_of(code_box_glyph(0x2460))));
    EXPECT_TRUE(cell_holds(16, rows_of(code_box_glyph(0x1F363))));
    EXPECT_FALSE(cell_is_glyph(0, 0, 0x222E));
}

// A glyph file that is none draws boxes, as a missing one does.
TEST_F(ExtraGlyphs, ADamagedGlyphFileDrawsBoxes) {
    write_file(kanji + "/unifont.fnt", "not a glyph file at all, but long enough to read a record");
    open(kCircled1 + "\n", false);
    EXPECT_TRUE(cell_holds(0, rows_of(code_box_glyph(0x2460))));
}

// The three kinds of JIS X 0213 character of two code points, as iconv
// writes them in ISO-2022-JP-3: か゚ (a kana and the combining semi-voiced
// mark), æ̀ (a letter and a combining grave) and ˩˥ (two tone letters).
const std::string kTwoPointsJis = "\x1B$(O\x24\x77\x2B\x44\x2B\x65\x1B(B\n";

// Each shares its cell: a mark drawn over its letter, the second tone
// letter beside the first, as the glyphs of the .hex file placed so.
TEST_F(ExtraGlyphs, TwoCodePointsShareTheirCell) {
    open(kTwoPointsJis);
    ASSERT_EQ(lines().size(), 1u);
    ASSERT_EQ(lines()[0].size(), 6u);
    // The rows of glyph a at dx and glyph b at dy, in one 16-pixel cell.
    auto both = [](uint32_t a, int dx, uint32_t b, int dy) {
        const auto ga = unifont_hex_glyph(a), gb = unifont_hex_glyph(b);
        std::vector<std::vector<bool>> rows(16, std::vector<bool>(16));
        for (size_t y = 0; y < 16 && !ga.empty() && !gb.empty(); ++y)
            for (int x = 0; x < 16; ++x) {
                const int i = x - dx, j = x - dy;
                rows[y][size_t(x)] = (i >= 0 && i < int(ga[y].size()) && ga[y][size_t(i)]) ||
                                     (j >= 0 && j < int(gb[y].size()) && gb[y][size_t(j)]);
            }
        return rows;
    };
    EXPECT_TRUE(cell_holds(0, both(0x304B, 0, 0x309A, 0)));
    EXPECT_FALSE(cell_holds(0, both(0x304B, 0, 0x304B, 0)));  // the mark is there
    EXPECT_TRUE(cell_holds(16, both(0xE6, 4, 0x300, 4)));
    EXPECT_TRUE(cell_holds(32, both(0x2E9, 0, 0x2E5, 8)));
}

// In a real terminal the characters are sent as their UTF-8: ① and 🍣 as
// the file has them, and a character typed with ALT-u at the cursor.
TEST_F(ExtraGlyphs, TheTerminalShowsThem) {
    if (!has_tmux()) GTEST_SKIP() << "no tmux";
    write_fixture_dictionaries(kanji);
    write_file(kanji + "/kobri.rc", "extrachars on\n");
    write_file(dir.file("doc.txt"), "A" + kCircled1 + kSushi + "B\n");
    Tmux t(dir.path, 80, 24, "HOME='" + dir.path + "' DOSROOT='" + dir.path + "'");
    ASSERT_TRUE(t.started());
    t.type_line(BIN_DIR "/kobri -t doc.txt");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
    auto first_line = [](const std::string& sc) { return sc.substr(0, sc.find('\n')); };
    // ① is one column wide in the terminal's font: a blank keeps its two.
    EXPECT_EQ(first_line(t.screen()), "A" + kCircled1 + " " + kSushi + "B") << t.screen();
    t.keys("M-u");
    ASSERT_TRUE(t.wait_text("Character code: U+")) << t.screen();
    t.keys("-l 1F35C");  // 🍜
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for([&](const std::string& sc) {
        return first_line(sc) ==
               "\xF0\x9F\x8D\x9C"
               "A" +
                   kCircled1 + " " + kSushi + "B";
    })) << t.screen();
    t.keys("M-w");
    EXPECT_TRUE(t.wait_for([&](const std::string&) {
        return read_file(dir.file("doc.txt")) ==
               "\xF0\x9F\x8D\x9C"
               "A" +
                   kCircled1 + kSushi + "B\n";
    })) << read_file(dir.file("doc.txt"));
    // A JIS X 0213 character of two code points: the mark goes with its
    // letter, a second letter into the second cell.
    t.keys("F9");
    write_file(dir.file("two.txt"), kTwoPointsJis);
    ASSERT_TRUE(t.wait_for([&](const std::string& sc) {
        return sc.find("CURSOR") == std::string::npos;
    })) << t.screen();
    t.type_line(BIN_DIR "/kobri -t two.txt");
    ASSERT_TRUE(t.wait_text("CURSOR MODE")) << t.screen();
    EXPECT_EQ(first_line(t.screen()),
              "\xE3\x81\x8B\xE3\x82\x9A"  // か゚
              "\xC3\xA6\xCC\x80 "         // æ̀ and the blank of its second cell
              "\xCB\xA9\xCB\xA5")         // ˩˥
        << t.screen();
}

}  // namespace
