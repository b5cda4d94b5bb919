// The built-in 8x8 text font.
#pragma once

constexpr unsigned char kFont8x8First = 0x20;
constexpr unsigned char kFont8x8Last = 0x7E;
constexpr int kFont8x8Size = 8;

// Row `row` (0 = top) of the glyph of byte ch, most significant bit the
// leftmost pixel; 0 for bytes without a glyph.
unsigned char font8x8_row(unsigned char ch, int row);
