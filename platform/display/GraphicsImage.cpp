// Images in the BGI planar layout of the 16-colour modes, the form the resource
// file's icons are stored in and the form windows save their backgrounds in:
//
//   +0  width - 1   (16-bit, little-endian)
//   +2  height - 1  (16-bit)
//   +4  rows from the top; each row is four plane rows of (width + 7) / 8 bytes:
//       colour bit 3 (value 8) first, then bit 2, bit 1, bit 0. Within a plane row the
//       most significant bit of the first byte is the leftmost pixel; bits past the
//       width are 0.
//   end 2 bytes, not used (0)
//
// Conversion between planes and the one-byte-a-pixel framebuffer works eight pixels
// at a time through 64-bit words, so a full-screen save or restore costs a few
// memcpy's worth.
#include "platform/display/Graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using i64 = int64_t;

static_assert(std::endian::native == std::endian::little, "the plane conversion assumes little-endian words");

constexpr i64 MaxSide = 65536; // width - 1 and height - 1 are 16-bit
constexpr size_t HeaderBytes = 4;
constexpr size_t TrailerBytes = 2;

// Plane byte -> eight pixel bytes holding its bits (leftmost pixel in the lowest byte).
constexpr std::array<uint64_t, 256> Spread = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            table[b] |= static_cast<uint64_t>((b >> (7 - i)) & 1) << (8 * i);
    return table;
}();

// Eight pixel bytes -> the plane byte of colour bit `bit`. The multiplication moves
// the low bit of pixel byte i to bit 63 - i without carries between the terms.
uint8_t Gather(uint64_t pixels, int bit)
{
    const uint64_t bits = (pixels >> bit) & 0x0101010101010101ULL;
    return static_cast<uint8_t>((bits * 0x8040201008040201ULL) >> 56);
}

uint64_t Load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Width and height of a stored image, when the data holds all its planes.
bool ImageShape(std::span<const uint8_t> image, i64& width, i64& height)
{
    if (image.size() < HeaderBytes)
        return false;
    width = (image[0] | (image[1] << 8)) + 1;
    height = (image[2] | (image[3] << 8)) + 1;
    const i64 planes = 4 * ((width + 7) / 8) * height;
    return static_cast<i64>(image.size()) >= static_cast<i64>(HeaderBytes) + planes;
}

} // namespace

unsigned Graphics::ImageSize(int x1, int y1, int x2, int y2)
{
    const i64 width = (x2 > x1 ? static_cast<i64>(x2) - x1 : static_cast<i64>(x1) - x2) + 1;
    const i64 height = (y2 > y1 ? static_cast<i64>(y2) - y1 : static_cast<i64>(y1) - y2) + 1;
    if (width > MaxSide || height > MaxSide)
        return 0; // cannot be stored in the 16-bit header
    return static_cast<unsigned>(HeaderBytes + TrailerBytes + 4 * ((width + 7) / 8) * height);
}

// Pixels outside the screen read as colour 0. An image buffer smaller than ImageSize
// of the area is left alone.
void Graphics::GetImage(int x1, int y1, int x2, int y2, std::span<uint8_t> image) const
{
    const unsigned size = ImageSize(x1, y1, x2, y2);
    if (size == 0 || image.size() < size)
        return;
    const i64 left = std::min(x1, x2), top = std::min(y1, y2);
    const i64 width = std::max(x1, x2) - left + 1, height = std::max(y1, y2) - top + 1;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    image[0] = static_cast<uint8_t>(width - 1);
    image[1] = static_cast<uint8_t>((width - 1) >> 8);
    image[2] = static_cast<uint8_t>(height - 1);
    image[3] = static_cast<uint8_t>((height - 1) >> 8);
    // The part of each row that lies on the screen.
    const i64 visibleFrom = std::clamp<i64>(-left, 0, width);
    const i64 visibleTo = std::clamp<i64>(fb_.Width - left, 0, width); // exclusive
    // Rows wholly on the screen and a whole number of bytes wide are read in place;
    // others go through a zero-padded copy.
    const bool direct = visibleFrom == 0 && visibleTo == width && width % 8 == 0;
    std::vector<uint8_t> line(rowBytes * 8);
    uint8_t* out = image.data() + HeaderBytes;
    for (i64 row = 0; row < height; ++row, out += 4 * rowBytes) {
        const i64 y = top + row;
        const bool onScreen = y >= 0 && y < fb_.Height && visibleFrom < visibleTo;
        const uint8_t* pixels = line.data();
        if (onScreen && direct) {
            pixels = &fb_.Pixels[static_cast<size_t>(y) * fb_.Width + static_cast<size_t>(left)];
        } else {
            std::fill(line.begin(), line.end(), 0);
            if (onScreen)
                std::memcpy(&line[static_cast<size_t>(visibleFrom)],
                            &fb_.Pixels[static_cast<size_t>(y) * fb_.Width + static_cast<size_t>(left + visibleFrom)],
                            static_cast<size_t>(visibleTo - visibleFrom));
        }
        for (size_t j = 0; j < rowBytes; ++j) {
            const uint64_t eight = Load8(pixels + 8 * j);
            for (int plane = 0; plane < 4; ++plane)
                out[plane * rowBytes + j] = Gather(eight, 3 - plane);
        }
    }
    image[size - 2] = 0;
    image[size - 1] = 0;
}

// Puts the image with its top-left at (x, y), clipped to the screen. Copy replaces,
// xor/or/and combine with the screen, not puts the complement of the image's colours.
// A truncated image or an unknown operation draws nothing.
void Graphics::PutImage(int x, int y, std::span<const uint8_t> image, int op)
{
    i64 width = 0, height = 0;
    if (op < Bgi::CopyPut || op > Bgi::NotPut || !ImageShape(image, width, height))
        return;
    const i64 firstRow = std::max<i64>(0, -static_cast<i64>(y));
    const i64 lastRow = std::min<i64>(height - 1, static_cast<i64>(fb_.Height) - 1 - y);
    const i64 firstCol = std::max<i64>(0, -static_cast<i64>(x));
    const i64 lastCol = std::min<i64>(width - 1, static_cast<i64>(fb_.Width) - 1 - x);
    if (firstRow > lastRow || firstCol > lastCol)
        return;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    const size_t firstByte = static_cast<size_t>(firstCol / 8);
    const size_t lastByte = static_cast<size_t>(lastCol / 8);
    const size_t count = static_cast<size_t>(lastCol - firstCol + 1);
    const size_t skip = static_cast<size_t>(firstCol) - 8 * firstByte;
    std::vector<uint8_t> line((lastByte - firstByte + 1) * 8);
    for (i64 row = firstRow; row <= lastRow; ++row) {
        const uint8_t* planes = image.data() + HeaderBytes + static_cast<size_t>(row) * 4 * rowBytes;
        for (size_t j = firstByte; j <= lastByte; ++j) {
            const uint64_t pixels = (Spread[planes[j]] << 3) | (Spread[planes[rowBytes + j]] << 2) |
                                    (Spread[planes[2 * rowBytes + j]] << 1) | Spread[planes[3 * rowBytes + j]];
            std::memcpy(&line[8 * (j - firstByte)], &pixels, 8);
        }
        const uint8_t* __restrict src = line.data() + skip;
        uint8_t* __restrict dst =
            &fb_.Pixels[static_cast<size_t>(y + row) * fb_.Width + static_cast<size_t>(x + firstCol)];
        switch (op) {
        case Bgi::CopyPut: std::memcpy(dst, src, count); break;
        case Bgi::XorPut:
            for (size_t i = 0; i < count; ++i)
                dst[i] ^= src[i];
            break;
        case Bgi::OrPut:
            for (size_t i = 0; i < count; ++i)
                dst[i] |= src[i];
            break;
        case Bgi::AndPut:
            for (size_t i = 0; i < count; ++i)
                dst[i] &= src[i];
            break;
        case Bgi::NotPut:
            for (size_t i = 0; i < count; ++i)
                dst[i] = static_cast<uint8_t>(~src[i] & 15);
            break;
        }
    }
    fb_.Changed(static_cast<i64>(x) + firstCol, static_cast<i64>(y) + firstRow, static_cast<i64>(x) + lastCol,
                static_cast<i64>(y) + lastRow);
}
