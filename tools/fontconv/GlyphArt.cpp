// Parsing the pixel-art glyph file: strict, so a mistyped row is reported with its
// line rather than turning into a wrong glyph.
#include "tools/fontconv/GlyphArt.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string_view TrimRight(std::string_view s)
{
    // The '\r' matters because Load reads in binary mode, so CRLF files keep it. Only the right
    // end is trimmed: an indented row or header still fails.
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool Ignored(std::string_view line)
{
    // Asked only between glyphs. A blank or comment line among the 14 rows reaches ParseRow and is
    // an error.
    return line.empty() || line.starts_with("//");
}

// "U+XXXX" at the start of a header line, 4 to 6 hexadecimal digits.
bool ParseHeader(std::string_view line, char32_t& codePoint)
{
    if (!line.starts_with("U+"))
        return false;
    size_t i = 2;
    uint32_t value = 0;
    // Stopping at index 8 caps the number at six digits, so value cannot overflow. A seventh digit
    // is then left at line[i], where the check below rejects it for being neither a blank nor the
    // end of the line.
    while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) && i < 8) {
        const char c = line[i];
        // Setting bit 20h folds A-F to lower case: 'B' (42h) becomes 'b' (62h) and gives 11.
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        ++i;
    }
    if (i < 6 || (i < line.size() && line[i] != ' ' && line[i] != '\t') || value > 0x10FFFF)
        return false;
    codePoint = value;
    return true;
}

bool ParseRow(std::string_view line, uint8_t& bits)
{
    if (line.size() != GlyphArt::Width)
        return false;
    bits = 0;
    for (char c : line) {
        if (c != '#' && c != '.')
            return false;
        // The first character ends up in the top bit: "#......#" gives 81h.
        bits = static_cast<uint8_t>((bits << 1) | (c == '#'));
    }
    return true;
}

} // namespace

bool GlyphArt::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool GlyphArt::Parse(std::string_view text, std::string& error)
{
    glyphs_.clear();
    std::map<char32_t, Rows> glyphs;
    std::vector<std::string_view> lines;
    // With <=, text ending in a newline, or empty text, yields one last empty line. So lines is
    // never empty and lines.size() - 1 below is a valid index.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(TrimRight(text.substr(start, end - start)));
        start = end + 1;
    }
    auto fail = [&](size_t index, const std::string& what) {
        error = "line " + std::to_string(index + 1) + ": " + what;
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Ignored(lines[i]))
            continue;
        char32_t codePoint = 0;
        if (!ParseHeader(lines[i], codePoint))
            return fail(i, "expected \"U+XXXX name\" to start a glyph");
        const size_t header = i;
        Rows rows{};
        for (int r = 0; r < Height; ++r) {
            ++i;
            // When the text ends inside a glyph, i is past the end, so the last line is reported
            // instead.
            if (i >= lines.size() || !ParseRow(lines[i], rows[r]))
                return fail(i < lines.size() ? i : lines.size() - 1,
                            "glyph row " + std::to_string(r + 1) + " of 14 must be 8 of '#' and '.'");
        }
        // emplace keeps the first drawing and reports the clash, which is blamed on the header
        // line because i has moved on to the last row.
        if (!glyphs.emplace(codePoint, rows).second)
            return fail(header, "a second glyph for the same code point");
    }
    // Reached only when every glyph parsed; until then the results stay in the local map, so a
    // failure leaves glyphs_ empty.
    glyphs_ = std::move(glyphs);
    return true;
}
