// Letter case of ASCII text, the one home of it: only A-Z and a-z change, so the
// code page's own letters (and the bytes of UTF-8 names) pass through whatever
// the locale. Header-only, so that the simulator uses it without the platform.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

inline char UpCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), UpCase);
    return result;
}

inline std::string LowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), LowCase);
    return result;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return UpCase(x) == UpCase(y); });
}
