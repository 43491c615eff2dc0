// How a serial number is laid out in the chip (--serial-format):
//
//   le16, be16   2 bytes binary, low / high byte first          0 .. 65535
//   le32, be32   4 bytes binary, low / high byte first (default) 0 .. 4294967295
//   bcd8         8 decimal digits packed two a byte, 4 bytes,
//                the first digits first: 12345678 -> 12 34 56 78  0 .. 99999999
//   ascii:N      N decimal digits (1-20) as ASCII, zero-padded   0 .. 10^N - 1
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SerialFormat {
public:
    enum class Kind { Le16, Be16, Le32, Be32, Bcd8, Ascii };

    // The format named by text; nullopt with a message for anything else.
    static std::optional<SerialFormat> Parse(const std::string& text, std::string& error);
    static SerialFormat Default() { return SerialFormat(Kind::Le32, 4); }

    Kind Type() const { return kind_; }
    int Width() const { return width_; } // bytes in the chip
    uint64_t Largest() const;           // the largest number it can hold
    // The bytes for this number, in address order; false (with a message) when
    // the number does not fit.
    bool Encode(uint64_t number, std::vector<uint8_t>& bytes, std::string& error) const;
    std::string Name() const;

private:
    SerialFormat(Kind kind, int width) : kind_(kind), width_(width) {}

    Kind kind_;
    int width_;
};
