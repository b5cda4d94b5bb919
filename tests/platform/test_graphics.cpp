/*
 * Drives the drawing calls of graphics.h and checks them through getpixel, through PNG shots read
 * back from disk and through the codes of graphresult. The environment picks the display and the
 * adapter, so a test sets its variables first, then calls initgraph, draws, and ends with
 * closegraph or the fixture's reset. Keys come from a script, whose shot tokens save the screen
 * while getch reads on. Most tests run headless; the last two switch to the SDL display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "font8x8.h"
#include "graphics.h"
#include "kanjicode.h"
#include "test_support.h"

namespace {

// The environment belongs to the whole process and outlives a test, so SetUp clears what an
// earlier one may have left before it resets the library. The reset in TearDown also runs after a
// failed ASSERT, when a test has returned with its screen still open.
class Graphics : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BGI_DISPLAY", "headless", 1);
        unsetenv("BGI_ADAPTER");
        unsetenv("BGI_KEYS");
        unsetenv("BGI_SHOT");
        bgi_reset();
    }
    void TearDown() override { bgi_reset(); }
    // A failed ASSERT returns from this helper only, and the calling test goes on after it.
    void open_vga() {
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
};

TEST_F(Graphics, AdaptersAndTheirScreens) {
    struct Case {
        const char* adapter;  // BGI_ADAPTER, nullptr unset
        int driver, mode, maxx, maxy;
    };
    const Case cases[] = {
        {nullptr, VGA, VGAHI, 639, 479},
        {"vga", VGA, VGAHI, 639, 479},
        {"cga", CGA, CGAHI, 639, 199},
        {"ega", EGA, EGAHI, 639, 349},
        {"herc", HERCMONO, HERCMONOHI, 719, 347},
        {"att400", ATT400, ATT400HI, 639, 399},
        {"ATT400", ATT400, ATT400HI, 639, 399},
    };
    // closegraph ends each round, so every adapter is opened from a closed state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter ? c.adapter : "(unset)");
        if (c.adapter)
            setenv("BGI_ADAPTER", c.adapter, 1);
        else
            unsetenv("BGI_ADAPTER");
        // -5 is none of the expected values, so a detectgraph that wrote nothing would fail the
        // checks.
        int d = -5, m = -5;
        detectgraph(&d, &m);
        EXPECT_EQ(d, c.driver);
        EXPECT_EQ(m, c.mode);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grOk);
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(getmaxx(), c.maxx);
        EXPECT_EQ(getmaxy(), c.maxy);
        closegraph();
    }
}

TEST_F(Graphics, ExplicitDriverAndModeAreUsedOrRefused) {
    // The adapter named here differs from the driver asked for: 639 by 399 shows that the explicit
    // request wins, since herc would give 719 by 347.
    setenv("BGI_ADAPTER", "herc", 1);
    int driver = ATT400, mode = ATT400HI;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 399);
    closegraph();

    driver = 42;
    mode = 0;
    initgraph(&driver, &mode, "");
    // Kept in a variable because in BGI reading graphresult clears the code, and it is needed
    // twice.
    int r = graphresult();
    EXPECT_EQ(r, grInvalidDriver);
    EXPECT_STRNE(grapherrormsg(r), "");
    driver = HERCMONO;
    mode = 3;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
    closegraph();  // harmless when nothing is open
    closegraph();
}

TEST_F(Graphics, TextAndPixelsInAShotTakenByTheKeyScript) {
    TempDir dir;
    open_vga();
    // Default colour 15 for the first text, then colour 2 as the editor does.
    outtextxy(0, 0, "A");
    setcolor(GREEN);
    moveto(100, 40);
    outtext("Hi");
    // Two characters of 8 pixels each move the position from 100 to 116; the row stays.
    EXPECT_EQ(getx(), 116);
    EXPECT_EQ(gety(), 40);
    // A glyph drawn pixel by pixel in colour 3.
    Glyph g = {};
    // Two opposite corners fix the extent of the 16 by 16 cell, and the point (7, 3) would show up
    // at (3, 7) if the axes were swapped.
    glyph_set(g, 0, 0, true);
    glyph_set(g, 15, 15, true);
    glyph_set(g, 7, 3, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (glyph_ink(g, x, y)) putpixel(200 + x, 100 + y, CYAN);
    std::string shot = dir.file("shot.png");
    // The shot stands before the z in the script, so the file is written by the time getch
    // returns.
    bgi_set_key_script("<Shot:" + shot + ">z");
    EXPECT_EQ(getch(), 'z');

    RgbImage img;
    ASSERT_TRUE(read_png(shot, &img));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    // Every pixel of the two texts matches the font, ink in its colour.
    auto check_text = [&](int x0, int y0, const char* s, unsigned ink) {
        for (int i = 0; s[i]; ++i)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    // The high bit of a font row is its leftmost pixel: column 0 tests 0x80,
                    // column 7 tests 0x01. Background pixels must be black too, so stray ink fails
                    // as well.
                    bool on = font8x8_row((unsigned char)s[i], r) & (0x80 >> c);
                    ASSERT_EQ(img.pixel(x0 + 8 * i + c, y0 + r), on ? ink : 0u)
                        << s[i] << " row " << r << " col " << c;
                }
    };
    check_text(0, 0, "A", 0xFFFFFF);
    check_text(100, 40, "Hi", 0x00AA00);
    int glyph_ink_pixels = 0;
    // The window reaches 4 pixels beyond the cell on each side, so ink that spilled out of the
    // glyph would be counted.
    for (int y = 96; y < 120; ++y)
        for (int x = 196; x < 220; ++x)
            if (img.pixel(x, y) != 0) ++glyph_ink_pixels;
    EXPECT_EQ(glyph_ink_pixels, 3);
    EXPECT_EQ(img.pixel(200, 100), 0x00AAAAu);
    EXPECT_EQ(img.pixel(207, 103), 0x00AAAAu);
    EXPECT_EQ(img.pixel(215, 115), 0x00AAAAu);
    // A font with ink in every printable glyph but the space.
    for (int ch = 0x21; ch <= 0x7E; ++ch) {
        int ink = 0;
        for (int r = 0; r < 8; ++r) ink += font8x8_row((unsigned char)ch, r) != 0;
        EXPECT_GT(ink, 0) << char(ch);
    }
}

TEST_F(Graphics, ShotAtCloseGraph) {
    TempDir dir;
    std::string shot = dir.file("close.png");
    // With BGI_SHOT set, closegraph itself saves the screen, so the pixel has to be drawn before
    // it.
    setenv("BGI_SHOT", shot.c_str(), 1);
    open_vga();
    putpixel(639, 479, WHITE);
    closegraph();
    unsetenv("BGI_SHOT");
    RgbImage img;
    ASSERT_TRUE(read_png(shot, &img));
    EXPECT_EQ(img.pixel(639, 479), 0xFFFFFFu);
    EXPECT_EQ(img.pixel(0, 0), 0u);
    EXPECT_FALSE(bgi_save_png(shot.c_str()));  // nothing open any more
}

TEST_F(Graphics, ShotWhenTheKeyScriptRunsOut) {
    TempDir dir;
    std::string shot = dir.file("end.png");
    // EXPECT_EXIT runs the block in a child process. Its variable, screen and key script never
    // reach the parent, but the PNG does, being a file. The script holds one key, so the second
    // getch ends the child with status 120 after saving the shot.
    EXPECT_EXIT(
        {
            setenv("BGI_SHOT", shot.c_str(), 1);
            open_vga();
            putpixel(3, 4, RED);
            bgi_set_key_script("x");
            getch();
            getch();
        },
        ::testing::ExitedWithCode(120), "key script exhausted");
    RgbImage img;
    ASSERT_TRUE(read_png(shot, &img));
    EXPECT_EQ(img.pixel(3, 4), 0xAA0000u);
}

TEST_F(Graphics, PixelsOutsideTheScreenAreClipped) {
    open_vga();
    putpixel(-1, 0, WHITE);
    putpixel(640, 0, WHITE);
    putpixel(0, 480, WHITE);
    putpixel(639, 479, 0x1F);  // colours are taken modulo 16
    EXPECT_EQ(getpixel(639, 479), 15);
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(640, 479), 0);
    int ink = 0;
    // The whole screen is counted because a missed clip could land elsewhere: in a plain row by
    // row buffer (640, 0) would be (0, 1). Only the pixel at (639, 479) may be set.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ink += getpixel(x, y) != 0;
    EXPECT_EQ(ink, 1);
}

TEST_F(Graphics, BarFillsBothCornersAndRectangleDrawsAThickLine) {
    open_vga();
    setcolor(WHITE);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) putpixel(x, y, WHITE);
    setfillstyle(SOLID_FILL, BLACK);
    // Both corners belong to the bar, so it covers 11 by 11 pixels: columns 10 to 20 and rows 12
    // to 22.
    bar(10, 12, 20, 22);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x <= 20 && y >= 12 && y <= 22;
            ASSERT_EQ(getpixel(x, y), inside ? 0 : 15) << x << "," << y;
        }
    cleardevice();
    EXPECT_EQ(getpixel(0, 0), 0);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(LIGHTGRAY);
    rectangle(100, 100, 200, 150);
    for (int y = 95; y <= 155; ++y)
        for (int x = 95; x <= 205; ++x) {
            // A thick line is 3 pixels wide, one to each side of its centre. The top edge covers
            // rows 99 to 101, and it runs from x 99 to 201 so that the corners are filled squares.
            bool on_h = (std::abs(y - 100) <= 1 || std::abs(y - 150) <= 1) && x >= 99 && x <= 201;
            bool on_v = (std::abs(x - 100) <= 1 || std::abs(x - 200) <= 1) && y >= 99 && y <= 151;
            ASSERT_EQ(getpixel(x, y), (on_h || on_v) ? LIGHTGRAY : 0) << x << "," << y;
        }
}

TEST_F(Graphics, GetimagePutimageRoundTrip) {
    open_vga();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 29; ++x) putpixel(x, y, (x + y) % 16);
    // Corners are inclusive: 0 to 28 and 0 to 7 make 29 columns by 8 rows. 29 is not a multiple of
    // 8, so an image format that packs pixels by bits must cope with a partly used last byte.
    unsigned size = imagesize(0, 0, 28, 7);
    // The 16 extra bytes are a guard: they must still hold 0xEE after getimage.
    std::vector<unsigned char> buf(size + 16, 0xEE);
    getimage(0, 0, 28, 7, buf.data());
    for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << "written past imagesize";
    cleardevice();
    putimage(300, 200, buf.data(), COPY_PUT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 29; ++x) ASSERT_EQ(getpixel(300 + x, 200 + y), (x + y) % 16);
    // The first column right of the copy, 300 + 29, and below it the first row under it, 200 + 8,
    // stay black.
    EXPECT_EQ(getpixel(329, 200), 0);
    EXPECT_EQ(getpixel(300, 208), 0);
    // Put back partly off the screen: clipped, no fault.
    putimage(630, 475, buf.data(), COPY_PUT);
    // The screen corner shows image column 639 - 630 = 9 and row 479 - 475 = 4, hence colour 13.
    EXPECT_EQ(getpixel(639, 479), (9 + 4) % 16);
}

TEST_F(Graphics, CoreleftIsPositiveAndCapped) {
    unsigned long n = coreleft();
    EXPECT_GT(n, 0ul);
    // The cap is the largest 32-bit value; the check matters where unsigned long has 64 bits.
    EXPECT_LE(n, 4294967295ul);
}

TEST_F(Graphics, SdlBackendOnTheOffscreenDriver) {
    setenv("BGI_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SetUp made its reset while headless was chosen, so it is repeated after the switch to sdl.
    bgi_reset();
    bgi_set_program_name("test_platform");
    int d = 0, m = 0;
    detectgraph(&d, &m);
    EXPECT_EQ(d, VGA);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
    outtextxy(8, 8, "SDL");
    putpixel(5, 5, CYAN);
    bgi_set_key_script("<Up>k");
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 72);
    EXPECT_EQ(getch(), 'k');
    EXPECT_EQ(getpixel(5, 5), CYAN);
    closegraph();
    // SetUp does not clear this variable, so it would otherwise stay set for later tests.
    unsetenv("SDL_VIDEODRIVER");
    setenv("BGI_DISPLAY", "headless", 1);
}

TEST_F(Graphics, NoDisplayMeansNoGraphics) {
    // Without a display SDL would fall back to an invisible window; that
    // counts as no display unless SDL_VIDEODRIVER asked for it.
    setenv("BGI_DISPLAY", "sdl", 1);
    // All three have to go: the first would count as asking for a driver, the others lead SDL to
    // an X or Wayland display.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    bgi_reset();
    int d = -1, m = -1;
    detectgraph(&d, &m);
    // Driver 0 reports that nothing was found; the -1 from above shows it was really written.
    EXPECT_EQ(d, 0);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    int r = graphresult();
    EXPECT_NE(r, grOk);
    EXPECT_STRNE(grapherrormsg(r), "");
    EXPECT_EQ(getmaxx(), -1);
    setenv("BGI_DISPLAY", "headless", 1);
}

}  // namespace
