// Screenshots: the framebuffer as an 8-bit palette PNG of its 16 colours.
// The file is written beside its final name and renamed into place, so a failed
// write never leaves a half-written picture or destroys the previous one.
#include "platform/display/PngWriter.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Encodes the picture into `file`. Kept free of objects with destructors, because
// libpng reports errors by longjmp.
bool Encode(FILE* file, int width, int height, png_bytepp rows, const std::array<uint32_t, 16>& colours,
            int transparent)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = static_cast<png_byte>(colours[static_cast<size_t>(i)] >> 16);
        palette[i].green = static_cast<png_byte>(colours[static_cast<size_t>(i)] >> 8);
        palette[i].blue = static_cast<png_byte>(colours[static_cast<size_t>(i)]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_byte alpha[16];
    for (int i = 0; i < 16; ++i)
        alpha[i] = i == transparent ? 0 : 255;
    if (transparent >= 0 && transparent < 16)
        png_set_tRNS(png, info, alpha, 16, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const Framebuffer& screen, const std::string& path, int transparent)
{
    const int width = screen.Width, height = screen.Height;
    if (width <= 0 || height <= 0 || path.empty() ||
        screen.Pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    // Colour numbers outside 0-15 would make an invalid palette index.
    std::vector<png_byte> pixels(screen.Pixels.begin(), screen.Pixels.begin() + static_cast<ptrdiff_t>(width) * height);
    for (png_byte& p : pixels)
        p &= 15;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * width;

    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = Encode(file, width, height, rows.data(), screen.Palette, transparent);
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
