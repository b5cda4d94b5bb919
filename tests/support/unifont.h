// GNU Unifont as the packages install it, for the tests of the glyphs
// drawn from it: its files, and a glyph of its .hex file read here on its own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";
constexpr const char* kUnifontUpper = "/usr/share/fonts/opentype/unifont/unifont_upper.otf";

// The pixels of the glyph of cp in Unifont's .hex file: rows from the top,
// each the pixels from the left (8 or 16), true for ink; empty when the
// file has no such glyph.
inline std::vector<std::vector<bool>> unifont_hex_glyph(uint32_t cp) {
    std::ifstream in(kUnifontHex);
    char key[16];
    std::snprintf(key, sizeof key, "%04X:", cp);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const std::string hex = line.substr(std::strlen(key));
        const size_t width = hex.size() / 16 * 4;  // 32 digits: 8 pixels, 64: 16
        std::vector<std::vector<bool>> rows(16, std::vector<bool>(width));
        for (size_t y = 0; y < 16; ++y)
            for (size_t x = 0; x < width; ++x) {
                const unsigned v =
                    unsigned(std::stoul(hex.substr(y * width / 4 + x / 4, 1), nullptr, 16));
                rows[y][x] = ((v >> (3 - x % 4)) & 1u) != 0;
            }
        return rows;
    }
    return {};
}
