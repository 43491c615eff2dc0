// fontconv: builds the kit font, 256 glyphs of 8 x 14 in Kamenický order, in its
// stored form (3584 bytes, BitmapFont), from a Linux console font and our own
// pixel-art glyphs for the characters the console font lacks.
//
//   fontconv CONSOLE-FONT.psf[.gz] EXTRA-GLYPHS.txt OUTPUT.bin
//
// Every byte of the code page goes through its Unicode character: the console
// font's glyph order is not the code page's. Bytes 00h and 20h are blank. The
// console font's glyph is taken unless it is no real glyph of the character:
//   - an empty cell for a visible character (it maps U+00B6 to one), or
//   - a stand-in it shares with another character of the code page (it draws the
//     triangles 1Eh/1Fh as the arrows 18h/19h and the double box-drawing lines as
//     single ones);
// then our drawing is taken. The conversion fails (exit code 1), listing the bytes,
// when a byte has no glyph at all or two different characters still look the
// same, so a change of either source cannot silently leave holes or look-alikes.
#include "platform/Kamenicky.h"
#include "platform/display/BitmapFont.h"
#include "tools/fontconv/GlyphArt.h"
#include "tools/fontconv/PsfFont.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

bool IsSpace(char32_t c)
{
    return c == 0x0020 || c == 0x00A0;
}

// The console font's glyph of a character, empty when it has none worth taking.
std::span<const uint8_t> ConsoleGlyph(const PsfFont& font, char32_t c)
{
    const auto glyph = font.Glyph(c);
    for (uint8_t row : glyph)
        if (row != 0)
            return glyph;
    return IsSpace(c) ? glyph : std::span<const uint8_t>();
}

std::string Describe(int byte, char32_t codePoint)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02Xh U+%04X", byte, static_cast<unsigned>(codePoint));
    return text;
}

// Writes beside the target and renames, so an interrupted build leaves no half font.
bool WriteAtomically(const std::string& path, const BitmapFont& font)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(font.Rows.data()), BitmapFont::Bytes);
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        std::filesystem::remove(temporary, ec);
    return !ec;
}

struct Source {
    PsfFont Console;
    GlyphArt Extra;
};

struct Assembly {
    BitmapFont Font;
    std::vector<std::string> Missing;
    std::vector<std::string> LookAlike;
    int FromExtra = 0;
};

bool SameRows(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The glyph each byte gets, and what is wrong with the result.
Assembly Assemble(const Source& source)
{
    Assembly result;
    std::array<char32_t, BitmapFont::Glyphs> codePoints{};
    std::array<std::span<const uint8_t>, BitmapFont::Glyphs> console{};
    for (int byte = 0; byte < BitmapFont::Glyphs; ++byte) {
        codePoints[byte] = KamenickyToUnicode(static_cast<uint8_t>(byte));
        if (byte != 0x00 && byte != 0x20)
            console[byte] = ConsoleGlyph(source.Console, codePoints[byte]);
    }
    auto shared = [&](int byte) {
        for (int other = 0; other < BitmapFont::Glyphs; ++other)
            if (codePoints[other] != codePoints[byte] && !console[other].empty() &&
                SameRows(console[other], console[byte]) && !(IsSpace(codePoints[other]) && IsSpace(codePoints[byte])))
                return true;
        return false;
    };
    for (int byte = 0; byte < BitmapFont::Glyphs; ++byte) {
        if (byte == 0x00 || byte == 0x20)
            continue; // blank
        const auto drawn = source.Extra.Glyphs().find(codePoints[byte]);
        const bool haveDrawing = drawn != source.Extra.Glyphs().end();
        std::span<const uint8_t> rows = console[byte];
        if ((rows.empty() || shared(byte)) && haveDrawing) {
            rows = drawn->second;
            ++result.FromExtra;
        }
        if (rows.empty())
            result.Missing.push_back(Describe(byte, codePoints[byte]));
        else
            std::copy(rows.begin(), rows.end(), result.Font.Rows.begin() + byte * BitmapFont::Height);
    }
    // Different characters must not look the same; the blank ones are the spaces.
    for (int a = 1; a < BitmapFont::Glyphs; ++a) {
        const auto glyphA = result.Font.Glyph(static_cast<uint8_t>(a));
        if (std::all_of(glyphA.begin(), glyphA.end(), [](uint8_t r) { return r == 0; }))
            continue;
        for (int b = a + 1; b < BitmapFont::Glyphs; ++b)
            if (codePoints[a] != codePoints[b] && SameRows(glyphA, result.Font.Glyph(static_cast<uint8_t>(b))))
                result.LookAlike.push_back(Describe(a, codePoints[a]) + " = " + Describe(b, codePoints[b]));
    }
    return result;
}

void Report(const char* what, const std::vector<std::string>& items)
{
    std::fprintf(stderr, "fontconv: %s (%zu):\n", what, items.size());
    for (const auto& item : items)
        std::fprintf(stderr, "  %s\n", item.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontconv CONSOLE-FONT.psf[.gz] EXTRA-GLYPHS.txt OUTPUT.bin\n");
        return 2;
    }
    std::string error;
    Source source;
    if (!source.Console.Load(argv[1], error) || !source.Extra.Load(argv[2], error)) {
        std::fprintf(stderr, "fontconv: %s\n", error.c_str());
        return 1;
    }
    if (source.Console.Width() != BitmapFont::Width || source.Console.Height() != BitmapFont::Height) {
        std::fprintf(stderr, "fontconv: %s: glyphs are %dx%d, the kit font needs %dx%d\n", argv[1],
                     source.Console.Width(), source.Console.Height(), BitmapFont::Width, BitmapFont::Height);
        return 1;
    }
    const Assembly result = Assemble(source);
    if (!result.Missing.empty())
        Report("no glyph in either source for", result.Missing);
    if (!result.LookAlike.empty())
        Report("different characters with the same glyph; draw one of each", result.LookAlike);
    if (!result.Missing.empty() || !result.LookAlike.empty())
        return 1;
    if (!WriteAtomically(argv[3], result.Font)) {
        std::fprintf(stderr, "fontconv: %s: cannot write\n", argv[3]);
        return 1;
    }
    std::printf("fontconv: %s: 256 glyphs, %d of them drawn by us\n", argv[3], result.FromExtra);
    return 0;
}
