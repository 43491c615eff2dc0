// The screen: one byte per pixel holding an EGA/VGA colour number 0-15.
// The graphics layer draws into it; presenters show it; tests read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Framebuffer {
    int Width = 640;
    int Height = 480;
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(640 * 480, 0);
    // Bumped by every drawing operation, so a presenter shows only changed frames.
    uint64_t Version = 0;

    void Resize(int width, int height)
    {
        Width = width;
        Height = height;
        Pixels.assign(static_cast<size_t>(width) * height, 0);
        ++Version;
    }
    uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
};

// The standard 16 EGA/VGA colours as 0xRRGGBB (components 00/55/AA/FF).
inline constexpr uint32_t EgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
