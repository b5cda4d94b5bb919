// Screen shots as PNG files in the real palette colours.
#include <png.h>

#include <cstdio>

#include "atomicfile.h"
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
    // libpng reports an error by jumping back here, so this stands before the first call that
    // writes; a failure in any later step frees both structs and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    // At 8 bits a pixel, one framebuffer byte is one palette index, so rows go out without
    // conversion.
    png_set_IHDR(png, info, png_uint_32(g_screen.width), png_uint_32(g_screen.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i)
        palette[i] = png_color{kPalette[i].r, kPalette[i].g, kPalette[i].b};
    // The palette must be set before png_write_info, which writes it ahead of the image data.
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
    AtomicFile f;
    if (!atomic_open(f, path, nullptr)) return false;
    // Commit is reached only after the whole image is written; a failed write aborts instead, and
    // a failed commit also gives false.
    if (!write_png(f.fp)) {
        atomic_abort(f);
        return false;
    }
    return atomic_commit(f, nullptr);
}
