// How a serial number is laid out in the chip (--serial-format):
//
//   le16, be16   2 bytes binary, low / high byte first          0 .. 65534
//   le32, be32   4 bytes binary, low / high byte first (default) 0 .. 4294967294
//   bcd8         8 decimal digits packed two a byte, 4 bytes,
//                the first digits first: 12345678 -> 12 34 56 78  0 .. 99999999
//   ascii:N      N decimal digits (1-20) as ASCII, zero-padded   0 .. 10^N - 1
//
// A chip never numbered reads FFh where the number goes (erased flash), so a
// number written as FFh in every byte could not be told from none: the binary
// layouts leave their all-ones value out (65535, 4294967295). It is the last
// value of its width, so no number after it is lost; a run that reaches it has
// no number left. BCD digits and ASCII digits are never FFh.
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
    uint64_t Largest() const;            // the largest number a chip can carry in it
    // Whether a chip can carry the number in this layout; false with the reason
    // (too big, or written as FFh in every byte) otherwise.
    bool Holds(uint64_t number, std::string& error) const;
    // The bytes for this number, in address order; false (with the message of
    // Holds) when a chip cannot carry it.
    bool Encode(uint64_t number, std::vector<uint8_t>& bytes, std::string& error) const;
    std::string Name() const;

private:
    SerialFormat(Kind kind, int width) : kind_(kind), width_(width) {}

    Kind kind_;
    int width_;
};
