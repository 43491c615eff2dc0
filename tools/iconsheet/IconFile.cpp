// Reader of the text pictures of the toolbar icons.
#include "tools/iconsheet/IconFile.h"

#include <filesystem>
#include <fstream>

namespace {

// Reads one icon's text file line by line into three 32 x 32 pictures of colour numbers. Load
// tracks the current section and a row count for each one; a header switches the section, and a
// line that is neither header nor comment goes to ParseRow, which checks its length and digits and
// stores its pixels. Pixels are stored as they are checked, so a failed Load can leave part of a
// picture behind and the object is usable only after Load returns true.
constexpr const char* Headers[IconFile::Schemes] = {"[mono]", "[grey]", "[colour]"};

int Digit(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The colours a scheme may use: mono is black and white, grey the four greys.
bool Allowed(int scheme, int colour)
{
    switch (scheme) {
    case 0: return colour == 0 || colour == 15;
    case 1: return colour == 0 || colour == 7 || colour == 8 || colour == 15;
    default: return true;
    }
}

// The whole line must match: "[mono] " with a blank at the end is no header and is then taken for
// a picture row.
int HeaderScheme(const std::string& line)
{
    for (int s = 0; s < IconFile::Schemes; ++s)
        if (line == Headers[s])
            return s;
    return -1;
}

} // namespace

const char* IconFile::SchemeName(int scheme)
{
    static constexpr const char* names[Schemes] = {"mono", "grey", "colour"};
    return scheme >= 0 && scheme < Schemes ? names[scheme] : "?";
}

bool IconFile::ParseRow(int scheme, int row, const std::string& text, std::string& why)
{
    if (text.size() != Size) {
        why = "a row must have 32 pixels, this one has " + std::to_string(text.size());
        return false;
    }
    for (int x = 0; x < Size; ++x) {
        int colour = Digit(text[x]);
        if (colour < 0) {
            why = std::string("pixel ") + std::to_string(x) + " is '" + text[x] + "', not a colour digit";
            return false;
        }
        if (!Allowed(scheme, colour)) {
            why = "colour " + std::to_string(colour) + " at pixel " + std::to_string(x) + " is not one of the " +
                  SchemeName(scheme) + " colours";
            return false;
        }
        // Row by row, the same index Pixel reads: row 2, x 5 is element 2 * 32 + 5 = 69.
        pictures_[scheme][row * Size + x] = static_cast<uint8_t>(colour);
    }
    return true;
}

bool IconFile::Load(const std::string& path, std::string& error)
{
    key_ = std::filesystem::path(path).stem().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::array<int, Schemes> rows{};
    std::array<bool, Schemes> seen{};
    int scheme = -1;
    int lineNumber = 0;
    std::string line;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comments are dropped before the other tests, so they may stand between picture rows. A
        // blank line is not dropped: it is taken for a picture row and fails.
        if (!line.empty() && line[0] == '#')
            continue;
        if (int s = HeaderScheme(line); s >= 0) {
            if (seen[s])
                return fail(std::string(Headers[s]) + " appears twice");
            // The next header closes a section, so its row count is checked here. The last section
            // has no header after it, which is why the loop after reading checks the counts again.
            if (scheme >= 0 && rows[scheme] != Size)
                return fail(std::string(Headers[scheme]) + " has only " + std::to_string(rows[scheme]) + " rows");
            seen[s] = true;
            scheme = s;
            continue;
        }
        if (scheme < 0)
            return fail("picture rows before the first section header");
        if (rows[scheme] == Size)
            return fail(std::string(Headers[scheme]) + " has more than 32 rows");
        std::string why;
        if (!ParseRow(scheme, rows[scheme], line, why))
            return fail(why);
        ++rows[scheme];
    }
    for (int s = 0; s < Schemes; ++s) {
        if (!seen[s])
            return fail(std::string("the section ") + Headers[s] + " is missing");
        if (rows[s] != Size)
            return fail(std::string(Headers[s]) + " has only " + std::to_string(rows[s]) + " rows");
    }
    return true;
}
