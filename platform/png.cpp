// Screen shots as PNG files in the real palette colours.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bgi_internal.h"
#include "graphics.h"

namespace {

// Writes the framebuffer to an open file; false on any failure.
bool write_png(FILE* f) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(g_screen.width), png_uint_32(g_screen.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i)
        palette[i] = png_color{kPalette[i].r, kPalette[i].g, kPalette[i].b};
    png_set_PLTE(png, info, palette, kPaletteSize);
    png_write_info(png, info);
    for (int y = 0; y < g_screen.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&g_screen.pixels[size_t(y) * g_screen.width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool bgi_save_png(const char* path) {
    if (path == nullptr || *path == '\0' || g_screen.width <= 0 || g_screen.height <= 0)
        return false;
    std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = write_png(f);
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}
