// Capital hexadecimal digits for the file formats of the buffer (dump lines,
// difference lines, Intel HEX records), without the allocation of NumberToHex.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char HexDigitChars[] = "0123456789ABCDEF";

// Appends `value` as exactly `digits` capital hex digits (the low ones).
inline void AppendHexDigits(std::string& out, uint32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(HexDigitChars[(value >> shift) & 0xF]);
}

// 0-15 for a capital hex digit, -1 for anything else (small letters included).
inline int CapitalHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
