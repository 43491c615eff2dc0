// A Linux console font (PSF1 or PSF2, optionally gzip-compressed) with its Unicode
// table: the glyph a character is drawn with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class PsfFont {
public:
    // Reads and parses a font file (gzip or plain). False with a message on failure.
    bool Load(const std::string& path, std::string& error);
    // Parses the file's bytes, already decompressed.
    bool Parse(std::span<const uint8_t> data, std::string& error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int GlyphCount() const { return count_; }
    bool Has(char32_t codePoint) const { return unicode_.count(codePoint) != 0; }
    // The rows of the glyph of a character the font has, (Width+7)/8 bytes a row,
    // most significant bit leftmost; empty when the font lacks the character.
    std::span<const uint8_t> Glyph(char32_t codePoint) const;

private:
    bool ParsePsf1(std::span<const uint8_t> data, std::string& error);
    bool ParsePsf2(std::span<const uint8_t> data, std::string& error);
    void Map(char32_t codePoint, int glyph);

    int width_ = 0;
    int height_ = 0;
    int count_ = 0;
    size_t glyphBytes_ = 0;
    std::vector<uint8_t> glyphs_;
    std::unordered_map<char32_t, int> unicode_; // the first glyph listed for a character
};
