// Reading Linux console fonts. The two layouts (all numbers little-endian):
//
//   PSF1: 36 04 | mode | charsize (= height) | glyphs | Unicode table
//         mode 01h: 512 glyphs (else 256); 02h or 04h: a Unicode table follows.
//         Width 8. Table: per glyph 16-bit code points up to FFFFh; FFFEh starts
//         sequences (combinations), which we skip up to that FFFFh.
//   PSF2: 72 b5 4a 86 | version | headersize | flags | length | charsize | height |
//         width (32-bit each) | glyphs at headersize | Unicode table when flags has 1.
//         Table: per glyph UTF-8 characters up to FFh; FEh starts sequences.
#include "tools/fontconv/PsfFont.h"

#include <zlib.h>

namespace {

// Counts bytes after decompression, so a small gzip file that expands enormously is stopped too.
constexpr size_t MaxFileBytes = 16 << 20; // far beyond any console font

uint32_t Word32(std::span<const uint8_t> d, size_t at)
{
    // The caller must have checked that four bytes exist at this offset. The top byte is widened
    // to unsigned first, because 80h or more shifted by 24 does not fit a signed int.
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character of a PSF2 table entry; false when malformed.
bool NextUtf8(std::span<const uint8_t> d, size_t& at, size_t end, char32_t& out)
{
    // Needs at < end on entry. On success at stands just behind the character, ready for the next
    // table entry.
    const uint8_t b0 = d[at++];
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // character, such as a stray continuation byte.
    const int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + extra > end)
        return false;
    // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for one, two or three continuation
    // bytes. E2 96 BA starts with 2, becomes 96h after the second byte and 25BAh after the third.
    out = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // This also catches an FFh or FEh marker that cuts a character short, since neither has
        // the top bits 10.
        if ((d[at] & 0xC0) != 0x80)
            return false;
        out = (out << 6) | (d[at++] & 0x3F);
    }
    return true;
}

} // namespace

bool PsfFont::Load(const std::string& path, std::string& error)
{
    // gzread passes files that are not compressed through unchanged.
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    int got = 0;
    // gzread returns 0 at the end and a negative number on error. The size test lets data grow
    // past the limit by at most one chunk, which is how the check below recognises an oversized
    // file.
    while ((got = gzread(file, chunk, sizeof chunk)) > 0 && data.size() <= MaxFileBytes)
        data.insert(data.end(), chunk, chunk + got);
    const bool failed = got < 0;
    gzclose(file);
    if (failed) {
        error = path + ": cannot read (damaged compressed data)";
        return false;
    }
    if (data.size() > MaxFileBytes) {
        error = path + ": too large for a console font";
        return false;
    }
    if (!Parse(data, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool PsfFont::Parse(std::span<const uint8_t> data, std::string& error)
{
    *this = PsfFont{};
    // The size is tested before the bytes, so an empty or very short file ends in the "not a PSF"
    // error instead of being read past its end. A failure further on can leave sizes and glyphs
    // already stored, so callers must go by the return value.
    if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
        return ParsePsf2(data, error);
    if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04)
        return ParsePsf1(data, error);
    error = "not a PSF console font";
    return false;
}

std::span<const uint8_t> PsfFont::Glyph(char32_t codePoint) const
{
    const auto it = unicode_.find(codePoint);
    if (it == unicode_.end())
        return {};
    // The result is a view into glyphs_, valid only until the next Load or Parse or the end of
    // this object. With 14 bytes a glyph, glyph 3 covers bytes 42 to 55. The index is in range
    // because the parsers map only glyphs below count_.
    return std::span<const uint8_t>(glyphs_).subspan(static_cast<size_t>(it->second) * glyphBytes_, glyphBytes_);
}

void PsfFont::Map(char32_t codePoint, int glyph)
{
    // emplace does nothing when the character is already mapped, so the lowest glyph number wins.
    unicode_.emplace(codePoint, glyph);
}

bool PsfFont::ParsePsf1(std::span<const uint8_t> data, std::string& error)
{
    if (data.size() < 4) {
        error = "truncated PSF1 header";
        return false;
    }
    const uint8_t mode = data[2];
    width_ = 8;
    height_ = data[3];
    count_ = (mode & 0x01) ? 512 : 256;
    glyphBytes_ = static_cast<size_t>(height_);
    // For 512 glyphs of height 14 this is 4 + 7168 = 7172, which is also where the Unicode table
    // starts.
    const size_t glyphEnd = 4 + glyphBytes_ * count_;
    if (height_ == 0 || data.size() < glyphEnd) {
        error = "truncated PSF1 glyphs";
        return false;
    }
    glyphs_.assign(data.begin() + 4, data.begin() + static_cast<ptrdiff_t>(glyphEnd));
    // Without a table no character could be looked up, so such a font is refused even though its
    // glyphs are intact.
    if (!(mode & 0x06)) {
        error = "the font has no Unicode table";
        return false;
    }
    size_t at = glyphEnd;
    for (int glyph = 0; glyph < count_; ++glyph) {
        // Reset for each glyph: a sequence marker affects only the rest of its own entry.
        bool sequences = false;
        for (;;) {
            // Every glyph needs its FFFFh terminator, even one with no characters, so running out
            // of data here is an error. Bytes after the last entry are ignored.
            if (at + 2 > data.size()) {
                error = "truncated PSF1 Unicode table";
                return false;
            }
            const char32_t value = data[at] | (data[at + 1] << 8);
            at += 2;
            if (value == 0xFFFF)
                break;
            if (value == 0xFFFE)
                sequences = true;
            else if (!sequences)
                Map(value, glyph);
        }
    }
    return true;
}

bool PsfFont::ParsePsf2(std::span<const uint8_t> data, std::string& error)
{
    if (data.size() < 32) {
        error = "truncated PSF2 header";
        return false;
    }
    const uint32_t headerSize = Word32(data, 8), flags = Word32(data, 12), length = Word32(data, 16);
    const uint32_t charSize = Word32(data, 20), height = Word32(data, 24), width = Word32(data, 28);
    // These limits keep the later arithmetic small: a glyph has at most 512 bytes and all glyphs
    // together at most 32 MiB. charsize must match the dimensions exactly, as Glyph's callers rely
    // on (Width+7)/8 bytes a row: 8 x 14 needs 14, 9 x 14 needs 28.
    if (width == 0 || height == 0 || width > 64 || height > 64 || length == 0 || length > 65536 ||
        charSize != height * ((width + 7) / 8) || headerSize < 32) {
        error = "PSF2 header out of range";
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    count_ = static_cast<int>(length);
    glyphBytes_ = charSize;
    // Glyphs start at headersize, which may exceed the 32 bytes read above. The sum is made in
    // size_t and compared with the data before anything is copied.
    const size_t glyphEnd = static_cast<size_t>(headerSize) + static_cast<size_t>(charSize) * length;
    if (data.size() < glyphEnd) {
        error = "truncated PSF2 glyphs";
        return false;
    }
    glyphs_.assign(data.begin() + headerSize, data.begin() + static_cast<ptrdiff_t>(glyphEnd));
    if (!(flags & 1)) {
        error = "the font has no Unicode table";
        return false;
    }
    size_t at = glyphEnd;
    for (int glyph = 0; glyph < count_; ++glyph) {
        bool sequences = false;
        for (;;) {
            if (at >= data.size()) {
                error = "truncated PSF2 Unicode table";
                return false;
            }
            // FFh and FEh never occur in UTF-8, so testing one byte is enough to tell a marker
            // from a character.
            if (data[at] == 0xFF) {
                ++at;
                break;
            }
            if (data[at] == 0xFE) {
                ++at;
                sequences = true;
                continue;
            }
            char32_t codePoint = 0;
            // Characters inside sequences are decoded as well, though not mapped, because that is
            // what moves at past them; a malformed one still fails the font.
            if (!NextUtf8(data, at, data.size(), codePoint)) {
                error = "malformed UTF-8 in the PSF2 Unicode table";
                return false;
            }
            if (!sequences)
                Map(codePoint, glyph);
        }
    }
    return true;
}
