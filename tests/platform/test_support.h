// Helpers of the platform tests: a PNG reader (and the shared file helpers).
#pragma once
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testfiles.h"

// A PNG file read back as RGB triples.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    unsigned pixel(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

inline bool read_png(const std::string& path, RgbImage* img) {
    png_image im = {};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
    im.format = PNG_FORMAT_RGB;
    img->width = int(im.width);
    img->height = int(im.height);
    img->rgb.assign(PNG_IMAGE_SIZE(im), 0);
    bool ok = png_image_finish_read(&im, nullptr, img->rgb.data(), 0, nullptr) != 0;
    png_image_free(&im);
    return ok;
}
