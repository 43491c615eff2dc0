// The screen: one byte per pixel holding a colour number 0-15, the palette that
// turns the numbers into colours, and the region drawn since it was last shown.
// The graphics layer draws into it; presenters show it; tests read it.
#pragma once

#include "platform/display/ChangedRegion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The standard 16 EGA/VGA colours as 0xRRGGBB (components 00/55/AA/FF).
inline constexpr uint32_t EgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Framebuffer {
    int Width = 640;
    int Height = 480;
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(640 * 480, 0);
    // Bumped by every drawing operation, so a presenter shows only changed frames.
    uint64_t Version = 0;
    // 0xRRGGBB of each colour number; a change shows on the whole screen.
    std::array<uint32_t, 16> Palette = DefaultPalette();
    // What changed since a presenter took it; the whole screen at first.
    ChangedRegion Changes;

    Framebuffer() { Changes.Reset(Width, Height); }

    void Resize(int width, int height)
    {
        Width = width;
        Height = height;
        Pixels.assign(static_cast<size_t>(width) * height, 0);
        Changes.Reset(width, height);
        ++Version;
    }
    // Drawing touched the inclusive box x1..x2, y1..y2 (clipped here).
    void Changed(long long x1, long long y1, long long x2, long long y2)
    {
        if (Changes.Add(x1, y1, x2, y2))
            ++Version;
    }
    void ChangedAll()
    {
        Changes.AddAll();
        ++Version;
    }
    uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }

    static constexpr std::array<uint32_t, 16> DefaultPalette()
    {
        std::array<uint32_t, 16> palette{};
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = EgaPalette[i];
        return palette;
    }
};
