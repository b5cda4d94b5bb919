// Helpers of the viewer tests: EUC-JP text from UTF-8, a temporary working
// directory, marked font files and reading glyphs back off the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testfiles.h"
#include "testpng.h"

namespace vt {

// The EUC-JP bytes of a UTF-8 text.
std::string euc(const std::string& utf8);

using ::file_exists;
using ::read_file;
using ::write_file;

// Font files whose glyph g carries g in its top row (bit 0 leftmost) and a
// full row 14 as a mark: the level-1 file with glyphs 0..n1-1, the level-2
// file with glyphs 3490.. (n2 of them) when n2 > 0.
void write_fonts(const std::string& dir, int n1 = 3490, int n2 = 3388);

// Glyph indices drawn along the row whose glyphs have their top at y, from
// left to right, read from the screen (colour 7 pixels).
std::vector<int> glyphs_on_row(int y);
// The glyph index drawn with its top-left corner at (x, y), or -1.
int glyph_at(int x, int y);
// Number of pixels not of colour 0 in the rectangle.
int ink_in(int left, int top, int right, int bottom);

// A screen shot read back from its PNG file, with the same readings as the
// live screen.
struct Shot : RgbImage {
    bool ok() const { return width > 0; }
    // Palette colour number of the pixel, or -1 if none matches.
    int colour(int x, int y) const;
};
Shot read_shot(const std::string& path);
int glyph_at(const Shot& s, int x, int y);
std::vector<int> glyphs_on_row(const Shot& s, int y);
int ink_in(const Shot& s, int left, int top, int right, int bottom);

// A fresh directory that the test works in; the old working directory is
// restored and the directory removed at the end.
class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;
    std::string old_cwd;
};

}  // namespace vt
