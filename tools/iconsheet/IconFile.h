// One toolbar icon as drawn in resources/icons/<key>.txt: a 32 x 32 picture for each
// of the three colour schemes, one colour number 0-15 per pixel.
//
//   # comment lines anywhere
//   [mono]      32 lines of 32 characters: 0 and F only ('.' is 0)
//   [grey]      32 lines of 32 characters: 0, 7, 8 and F only
//   [colour]    32 lines of 32 characters: any of 0-9, A-F
#pragma once

#include <array>
#include <cstdint>
#include <string>

class IconFile {
public:
    static constexpr int Size = 32;
    static constexpr int Schemes = 3; // 0 monochrome, 1 grey, 2 colour, as ColourScheme counts
    using Picture = std::array<uint8_t, Size * Size>;

    // Reads and checks one icon file. On failure `error` says where and why.
    bool Load(const std::string& path, std::string& error);

    const std::string& Key() const { return key_; } // the file name without ".txt"
    uint8_t Pixel(int scheme, int x, int y) const { return pictures_[scheme][y * Size + x]; }

    static const char* SchemeName(int scheme);

private:
    bool ParseRow(int scheme, int row, const std::string& text, std::string& why);

    std::string key_;
    std::array<Picture, Schemes> pictures_{};
};
