// Glyphs drawn as text pixel art, 8 x 14 each (resources/font/extra-glyphs.txt):
//
//   // comment lines and blank lines are ignored
//   U+25BA black right-pointing pointer      <- code point, then any description
//   ........                                 <- 14 rows of 8: '#' set, '.' clear
//   #.......
//   ...
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class GlyphArt {
public:
    static constexpr int Width = 8;
    static constexpr int Height = 14;
    using Rows = std::array<uint8_t, Height>; // most significant bit leftmost

    bool Load(const std::string& path, std::string& error);
    // False with "line N: ..." for the first fault; nothing is kept then.
    bool Parse(std::string_view text, std::string& error);
    const std::map<char32_t, Rows>& Glyphs() const { return glyphs_; }

private:
    std::map<char32_t, Rows> glyphs_;
};
