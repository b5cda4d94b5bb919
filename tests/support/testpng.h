// A PNG file read back whole as RGB triples, for the tests that look at the
// pictures the programs draw.
#pragma once
#include <png.h>

#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    unsigned pixel(int x, int y) const {
        const unsigned char* p = at(x, y);
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

// False, with *img empty, when the file cannot be read as a PNG.
inline bool read_png(const std::string& path, RgbImage* img) {
    *img = RgbImage();
    png_image im = {};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
    im.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(im), 0);
    bool ok = png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&im);
    if (!ok) return false;
    img->width = int(im.width);
    img->height = int(im.height);
    img->rgb = std::move(rgb);
    return true;
}
