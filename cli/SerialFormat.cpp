// Serial number layouts.
#include "cli/SerialFormat.h"

namespace {

// Turns serial numbers into the bytes a chip is given, and tells which numbers a layout can hold.
// Parse makes a format from the option's text; Encode first asks Holds, which compares with
// Largest, so a number out of range gives a message and leaves the caller's bytes untouched.
// PowerOfTen serves the ASCII limit and is called with at most 19 digits, because ten to the 20th
// exceeds 64 bits.
uint64_t PowerOfTen(int digits)
{
    uint64_t value = 1;
    for (int i = 0; i < digits; ++i)
        value *= 10;
    return value;
}

} // namespace

std::optional<SerialFormat> SerialFormat::Parse(const std::string& text, std::string& error)
{
    // The number beside each kind is its width in bytes; bcd8 packs its 8 digits into 4.
    const std::pair<const char*, SerialFormat> named[] = {{"le16", {Kind::Le16, 2}},
                                                          {"be16", {Kind::Be16, 2}},
                                                          {"le32", {Kind::Le32, 4}},
                                                          {"be32", {Kind::Be32, 4}},
                                                          {"bcd8", {Kind::Bcd8, 4}}};
    for (const auto& [name, format] : named)
        if (text == name)
            return format;
    if (text.rfind("ascii:", 0) == 0) {
        std::string digits = text.substr(6);
        // Checked before stoi, which would throw on empty or non-numeric text. Anything refused
        // here becomes width 0 and falls through to the error, as "0" does; "05" is taken as 5.
        bool numeric =
            !digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos;
        int width = numeric ? std::stoi(digits) : 0;
        if (width >= 1 && width <= 20)
            return SerialFormat(Kind::Ascii, width);
        error = "--serial-format ascii:N takes N from 1 to 20, not \"" + digits + "\"";
        return std::nullopt;
    }
    error = "--serial-format takes le16, be16, le32, be32, bcd8 or ascii:N, not \"" + text + "\"";
    return std::nullopt;
}

// One short of all ones for the binary layouts: see the header.
uint64_t SerialFormat::Largest() const
{
    switch (kind_) {
    case Kind::Le16:
    case Kind::Be16: return 0xFFFE;
    case Kind::Le32:
    case Kind::Be32: return 0xFFFFFFFE;
    case Kind::Bcd8: return 99999999;
    // Three digits hold up to 999. The largest 64-bit number has 20 digits itself, so at that
    // width every number fits.
    case Kind::Ascii: return width_ >= 20 ? UINT64_MAX : PowerOfTen(width_) - 1;
    }
    return 0;
}

bool SerialFormat::Holds(uint64_t number, std::string& error) const
{
    if (number <= Largest())
        return true;
    bool binary = kind_ != Kind::Ascii && kind_ != Kind::Bcd8;
    // Two hex digits a byte: FFFF for a width of 2.
    std::string allOnes(2 * static_cast<size_t>(width_), 'F');
    // Only the number just above the limit gets this message: in le16, 65535 does, while 65536
    // simply does not fit.
    if (binary && number == Largest() + 1)
        error = "serial number " + std::to_string(number) + " would be written " + allOnes + "h in " + Name() +
                ", as a chip never numbered reads: " + Name() + " numbers end at " + std::to_string(Largest());
    else
        error = "serial number " + std::to_string(number) + " does not fit " + Name() + " (at most " +
                std::to_string(Largest()) + ")";
    return false;
}

bool SerialFormat::Encode(uint64_t number, std::vector<uint8_t>& bytes, std::string& error) const
{
    if (!Holds(number, error))
        return false;
    // The bytes must start at zero, because the BCD branch ORs two digits into each.
    bytes.assign(static_cast<size_t>(width_), 0);
    bool bigEndian = kind_ == Kind::Be16 || kind_ == Kind::Be32;
    if (kind_ == Kind::Ascii || kind_ == Kind::Bcd8) {
        // Digits from the last one back: ASCII one a byte, BCD two a byte.
        int digits = kind_ == Kind::Ascii ? width_ : 2 * width_;
        // Runs over all places, so short numbers get leading zeros: 57 in ascii:4 is "0057". In
        // BCD an odd place is the low half of its byte: 1234 gives 00 00 12 34 in hex.
        for (int d = digits - 1; d >= 0; --d, number /= 10) {
            auto digit = static_cast<uint8_t>(number % 10);
            if (kind_ == Kind::Ascii)
                bytes[static_cast<size_t>(d)] = static_cast<uint8_t>('0' + digit);
            else
                bytes[static_cast<size_t>(d / 2)] |= static_cast<uint8_t>(d % 2 ? digit : digit << 4);
        }
        return true;
    }
    // Takes the lowest byte first and places it at the end for big-endian: 1234h is stored as 34
    // 12 in le16 and as 12 34 in be16.
    for (int i = 0; i < width_; ++i, number >>= 8)
        bytes[static_cast<size_t>(bigEndian ? width_ - 1 - i : i)] = static_cast<uint8_t>(number & 0xFF);
    return true;
}

// Gives the spelling Parse accepts, so names in messages can be typed back as the option.
std::string SerialFormat::Name() const
{
    switch (kind_) {
    case Kind::Le16: return "le16";
    case Kind::Be16: return "be16";
    case Kind::Le32: return "le32";
    case Kind::Be32: return "be32";
    case Kind::Bcd8: return "bcd8";
    case Kind::Ascii: return "ascii:" + std::to_string(width_);
    }
    return {};
}
