// fontconv: builds the kit font, 256 glyphs of 8 x 14 in Kamenický order, in its
// stored form (3584 bytes, BitmapFont), from a Linux console font and our own
// pixel-art glyphs for the characters the console font lacks.
//
//   fontconv CONSOLE-FONT.psf[.gz] EXTRA-GLYPHS.txt OUTPUT.bin
//
// Every byte of the code page goes through its Unicode character: the console
// font's glyph order is not the code page's. Bytes 00h and 20h are blank. A byte
// without a glyph in either source fails the conversion (exit code 1) with the list
// of what is missing, so a font change cannot silently leave holes.
#include "platform/BitmapFont.h"
#include "platform/Kamenicky.h"
#include "tools/fontconv/GlyphArt.h"
#include "tools/fontconv/PsfFont.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontconv CONSOLE-FONT.psf[.gz] EXTRA-GLYPHS.txt OUTPUT.bin\n");
        return 2;
    }
    std::string error;
    PsfFont console;
    if (!console.Load(argv[1], error)) {
        std::fprintf(stderr, "fontconv: %s\n", error.c_str());
        return 1;
    }
    if (console.Width() != BitmapFont::Width || console.Height() != BitmapFont::Height) {
        std::fprintf(stderr, "fontconv: %s: glyphs are %dx%d, the kit font needs %dx%d\n", argv[1],
                     console.Width(), console.Height(), BitmapFont::Width, BitmapFont::Height);
        return 1;
    }
    GlyphArt extra;
    if (!extra.Load(argv[2], error)) {
        std::fprintf(stderr, "fontconv: %s\n", error.c_str());
        return 1;
    }

    BitmapFont font;
    std::vector<std::string> missing;
    int fromExtra = 0;
    for (int byte = 0; byte < BitmapFont::Glyphs; ++byte) {
        if (byte == 0x00 || byte == 0x20)
            continue; // blank
        const char32_t codePoint = KamenickyToUnicode(static_cast<uint8_t>(byte));
        const auto glyph = console.Glyph(codePoint);
        const auto drawn = extra.Glyphs().find(codePoint);
        for (int row = 0; row < BitmapFont::Height; ++row) {
            if (!glyph.empty())
                font.Rows[byte * BitmapFont::Height + row] = glyph[row];
            else if (drawn != extra.Glyphs().end())
                font.Rows[byte * BitmapFont::Height + row] = drawn->second[row];
        }
        if (glyph.empty() && drawn == extra.Glyphs().end())
            missing.push_back(Describe(byte, codePoint));
        else if (glyph.empty())
            ++fromExtra;
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "fontconv: no glyph in %s nor in %s for %zu characters:\n", argv[1], argv[2],
                     missing.size());
        for (const auto& m : missing)
            std::fprintf(stderr, "  %s\n", m.c_str());
        return 1;
    }
    if (!WriteAtomically(argv[3], font)) {
        std::fprintf(stderr, "fontconv: %s: cannot write\n", argv[3]);
        return 1;
    }
    std::printf("fontconv: %s: 256 glyphs, %d of them drawn by us\n", argv[3], fromExtra);
    return 0;
}
