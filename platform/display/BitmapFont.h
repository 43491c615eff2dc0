// The kit's screen font: 256 glyphs of 8 x 14 pixels in Kamenický order.
// Row r of glyph c is Rows[c * 14 + r]; the most significant bit is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct BitmapFont {
    static constexpr int Width = 8;
    static constexpr int Height = 14;
    static constexpr int Glyphs = 256;
    static constexpr int Bytes = Glyphs * Height; // 3584: the stored form
    std::array<uint8_t, Bytes> Rows{};

    std::span<const uint8_t, Height> Glyph(uint8_t c) const
    {
        return std::span<const uint8_t, Height>(Rows.data() + c * Height, Height);
    }
    // Builds the font from its stored form (exactly Bytes bytes); false when the size is wrong.
    bool Load(std::span<const uint8_t> data)
    {
        if (data.size() != Bytes)
            return false;
        for (int i = 0; i < Bytes; ++i)
            Rows[i] = data[i];
        return true;
    }
};
