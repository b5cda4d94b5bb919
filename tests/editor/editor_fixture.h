// Helpers of the editor tests: a private drive with small font files, an
// in-process editor started on it with a key script, screen checks against
// the font files, and running the kobri binary as a subprocess.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "display.h"
#include "edit.h"
#include "files.h"
#include "font8x8.h"
#include "fonts.h"
#include "graphics.h"
#include "kanjicode.h"
#include "linestore.h"
#include "mainloop.h"
#include "notice.h"
#include "prompt.h"
#include "romaji.h"
#include "search.h"
#include "startup.h"
#include "state.h"
#include "testfiles.h"
#include "window_screen.h"

// Thrown by the exit hook instead of ending the test program.
struct Left {
    int status;
};
inline void throw_on_exit(int status) { throw Left{status}; }

// Glyph g of the fixture fonts: a pattern that differs for every glyph number.
inline void fixture_glyph(int g, uint8_t out[32]) {
    for (int i = 0; i < 16; ++i) {
        uint32_t w = (static_cast<uint32_t>(g) * 2654435761u) >> (i % 13);
        w ^= 0x8001u | (static_cast<uint32_t>(i) << 4) | (static_cast<uint32_t>(g & 0xFF) << 8);
        out[2 * i] = static_cast<uint8_t>(w);
        out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
    }
}

inline void write_fixture_fonts(const std::string& kanji_dir,
                                const char* first_name = "k16jis1.fnt") {
    std::string a, b;
    uint8_t g[32];
    for (int i = 0; i < kFont1Glyphs; ++i) {
        fixture_glyph(i, g);
        a.append(reinterpret_cast<char*>(g), 32);
    }
    for (int i = 0; i < kFont2Glyphs; ++i) {
        fixture_glyph(kLevel2FirstGlyph + i, g);
        b.append(reinterpret_cast<char*>(g), 32);
    }
    write_file(kanji_dir + "/" + first_name, a);
    write_file(kanji_dir + "/k16jis2.fnt", b);
}

// Empty main dictionaries with all-zero index files and an empty reverse
// table, each written only where the test has not put its own: enough for
// the start-up to open them; lookups find nothing.  No token index is
// written, so settings.have_token_index is 0 after start-up.
inline void write_fixture_dictionaries(const std::string& kanji_dir) {
    const std::string zero_index(255 * 4, '\0');
    auto missing = [&](const char* f) { return access((kanji_dir + "/" + f).c_str(), F_OK) != 0; };
    for (const char* f : {"wnndict", "skkjis", "revtab"})
        if (missing(f)) write_file(kanji_dir + "/" + f, "");
    for (const char* f : {"wnndict.ind", "skkjis.ind"})
        if (missing(f)) write_file(kanji_dir + "/" + f, zero_index);
}

// A screen saved by <Shot:FILE>, read back: a pixel is ink when it is not black.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::string& path) {
        png_image im = {};
        im.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
        im.format = PNG_FORMAT_RGB;
        width = static_cast<int>(im.width);
        height = static_cast<int>(im.height);
        rgb.assign(PNG_IMAGE_SIZE(im), 0);
        bool ok = png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr) != 0;
        png_image_free(&im);
        return ok;
    }
    bool ink(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    }
    bool char_at(int x, int y, char c) const {
        for (int r = 0; r < 8; ++r) {
            unsigned bits = font8x8_row(static_cast<unsigned char>(c), r);
            for (int j = 0; j < 8; ++j)
                if (ink(x + j, y + r) != (((bits >> (7 - j)) & 1u) != 0)) return false;
        }
        return true;
    }
    bool text_at(int x, int y, const std::string& text) const {
        for (size_t i = 0; i < text.size(); ++i)
            if (!char_at(x + 8 * static_cast<int>(i), y, text[i])) return false;
        return true;
    }
};

class EditorTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string kanji;

    void SetUp() override {
        kanji = dir.file("kanji");
        mkdir(kanji.c_str(), 0755);
        write_fixture_fonts(kanji);
        setenv("DOSROOT", dir.path.c_str(), 1);
        setenv("BGI_DISPLAY", "headless", 1);
        unsetenv("KANJI");
        unsetenv("BGI_KEYS");
        unsetenv("BGI_ADAPTER");
        if (chdir(dir.path.c_str()) != 0) ADD_FAILURE() << "chdir";
        reset_all();
        set_exit_hook(throw_on_exit);
    }

    void TearDown() override {
        closegraph();
        reset_all();
        set_exit_hook(nullptr);
        if (chdir("/") != 0) ADD_FAILURE() << "chdir /";
    }

    void reset_all() {
        bgi_reset();
        kobri_reset();
    }

    // Starts the editor with arguments (the program name is added) and a key script.
    void start(std::vector<std::string> args = {}, const std::string& script = "") {
        args.insert(args.begin(), "kobri");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        write_fixture_dictionaries(kanji);
        bgi_set_key_script(script);
        kobri_start(static_cast<int>(args.size()), argv.data());
    }

    void keys(const std::string& script) { bgi_set_key_script(script); }

    // Runs main loop steps until the editor leaves; returns the exit status.
    int run_until_leave() {
        try {
            for (;;) main_loop_step();
        } catch (const Left& l) {
            return l.status;
        }
    }

    // Runs the cursor-mode keys of the script (which must end by entering
    // insert mode, e.g. with "i").
    void cursor_keys(const std::string& script) {
        keys(script);
        cursor_mode();
    }

    // Runs cursor-mode keys up to the unbound key "#" (which ends the script
    // part that is run), each followed by what follows every command.
    void press(const std::string& script) {
        keys(script);
        set_cmd_row(pos.cursor_row);
        for (;;) {
            int key = getkey_full();
            if (key == '#') break;
            run_command_key(key);
            after_command();
        }
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        for (int32_t n = 0; n < store_lines(); ++n) v.emplace_back(line_view(n));
        return v;
    }

    // True when the 16 x 16 cell at (x, y) shows exactly the fixture glyph of
    // the JIS code (ink colour 3, the rest colour 0).
    static bool cell_is_glyph(int x, int y, unsigned code) {
        uint8_t g[32];
        fixture_glyph(jis2index(code), g);
        for (int i = 0; i < 16; ++i) {
            unsigned w = g[2 * i] | (unsigned(g[2 * i + 1]) << 8);
            for (int j = 0; j < 16; ++j) {
                int want = (w >> j) & 1u ? 3 : 0;
                if (getpixel(x + j, y + i) != want) return false;
            }
        }
        return true;
    }

    // True when the 8 x 8 cell at (x, y) shows character c in some non-zero
    // colour over colour 0.
    static bool cell_is_char(int x, int y, char c) {
        for (int r = 0; r < 8; ++r) {
            unsigned bits = font8x8_row(static_cast<unsigned char>(c), r);
            for (int j = 0; j < 8; ++j) {
                bool ink = (bits >> (7 - j)) & 1u;
                if ((getpixel(x + j, y + r) != 0) != ink) return false;
            }
        }
        return true;
    }

    // True when the caret "^" stands at x under row (its part inside the caret band).
    static bool caret_at(int x, int row) {
        int y = row * row_pitch + glyph_size;
        for (int r = 0; r < 4; ++r) {
            unsigned bits = font8x8_row('^', r);
            for (int j = 0; j < 8; ++j)
                if ((getpixel(x + j, y + r) != 0) != (((bits >> (7 - j)) & 1u) != 0)) return false;
        }
        return true;
    }

    // True when text starts at (x, y) as 8 x 8 characters advancing by step.
    static bool text_at(int x, int y, const std::string& text, int step = 8) {
        for (size_t i = 0; i < text.size(); ++i)
            if (!cell_is_char(x + static_cast<int>(i) * step, y, text[i])) return false;
        return true;
    }

    // True when the message posted by a command starts with text once the
    // main loop has drawn it.
    static bool message_shown(const std::string& text) {
        notice_after_key();
        return text_at(0, layout.prompt_y, text);
    }

    // True when no pixel of the rectangle is set.
    static bool blank(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(x, y) != 0) return false;
        return true;
    }
};

// An EditorTest whose clipboard (BGI_CLIPBOARD) is the file clip of the
// test's directory.
class ClipboardEditorTest : public EditorTest {
  protected:
    std::string clip;
    void SetUp() override {
        EditorTest::SetUp();
        clip = dir.file("clipboard.txt");
        setenv("BGI_CLIPBOARD", clip.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("BGI_CLIPBOARD");
        EditorTest::TearDown();
    }
};
