// Capital hexadecimal digits, the one table of them: for the number helpers and the
// file formats of the buffer (dump lines, difference lines, Intel HEX records),
// without the allocation of NumberToHex.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char HexDigitChars[] = "0123456789ABCDEF";

// Writes `value` as exactly `digits` capital hex digits (the low ones) at `out`;
// returns the position after them.
inline char* PutHexDigits(char* out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = HexDigitChars[value & 0xF];
    return out + (digits > 0 ? digits : 0);
}

// Appends `value` as exactly `digits` capital hex digits (the low ones).
inline void AppendHexDigits(std::string& out, uint32_t value, int digits)
{
    char text[8];
    if (digits <= 0 || digits > 8)
        return;
    PutHexDigits(text, value, digits);
    out.append(text, static_cast<size_t>(digits));
}

namespace HexDigitsDetail {
struct Table {
    int8_t value[256];
    constexpr Table() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i)
            value['A' + i] = static_cast<int8_t>(10 + i);
    }
};
inline constexpr Table CapitalDigits;
} // namespace HexDigitsDetail

// 0-15 for a capital hex digit, -1 for anything else (small letters included).
inline int CapitalHexDigitValue(char c)
{
    return HexDigitsDetail::CapitalDigits.value[static_cast<uint8_t>(c)];
}
