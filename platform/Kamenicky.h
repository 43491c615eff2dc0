// Conversion between the Kamenický code page of the program's texts and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character a byte stands for; 01h-1Fh and 7Fh give the code page 437 glyphs.
char32_t KamenickyToUnicode(uint8_t byte);
// The byte of a character, or -1 when the code page has none. Code points below
// 20h map to themselves (CR, LF and the other controls).
int UnicodeToKamenicky(char32_t codePoint);
// Converts UTF-8 text; characters without a byte become '?' and make it return false.
bool Utf8ToKamenicky(std::string_view utf8, std::string& out);
// For terminals and logs: control bytes stay controls.
std::string KamenickyToUtf8(std::string_view text);
