// Translations of the resource sources into stored forms.
#include "tools/rescomp/ResourceCompiler.h"

#include "platform/Kamenicky.h"

#include <array>
#include <cctype>
#include <charconv>
#include <set>

namespace {

// Turns the text sources of strings, palettes, adapter modes and icons into the byte layouts
// stored in the resource file, and puts a length in front of font data. Each parser splits its
// source into lines, checks them one at a time and reports the first fault with its line number
// where it has one. Results are built in local variables and moved to the caller's only at the
// end, so a failed parse leaves the output argument as it was. Numbers wider than a byte are
// written low byte first: 640 (0x0280) becomes 80 02. The methods share no changing state and can
// be called in any order.
void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Splits a source into lines without their line ends (LF or CR LF).
std::vector<std::string_view> Lines(std::string_view source)
{
    // The lines are views into the source, which must outlive them. A final line end adds no empty
    // line: "a\n" gives one line, "a\n\nb" gives three. Empty lines in between are kept, so an
    // index here matches the line number At reports.
    std::vector<std::string_view> lines;
    while (!source.empty()) {
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        source.remove_prefix(end + 1);
    }
    return lines;
}

// Blanks and tabs in any number separate words, and an empty word is never returned; callers rely
// on that when they take a word's first character.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Looks at the first word, so a comment may be indented here, unlike in the strings and icon
// sources, where '#' must be the first character.
bool IsBlankOrComment(std::string_view line)
{
    const auto words = Words(line);
    return words.empty() || words.front().front() == '#';
}

// Line indexes count from 0, messages from 1.
std::string At(size_t lineIndex)
{
    return "line " + std::to_string(lineIndex + 1) + ": ";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

template <class T>
bool Number(std::string_view word, T& value, int base = 10)
{
    // The number must fill the whole word: "12x", "+5" and an empty word fail. A value too large
    // for T fails as well, so with uint16_t 65536 is refused and not wrapped to 0.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size();
}

// Decodes one UTF-8 character at `at`; -1 for a malformed sequence.
long NextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(at);
    int extra = 0;
    long code = 0;
    if (first < 0x80) {
        ++at;
        return first;
    }
    if ((first & 0xE0) == 0xC0) {
        extra = 1;
        code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        extra = 2;
        code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        extra = 3;
        code = first & 0x07;
    } else {
        return -1;
    }
    // The last continuation byte sits at `at + extra` and must lie inside the text. On each
    // failure `at` stays where it was.
    if (at + extra >= text.size())
        return -1;
    for (int i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 0x29 = 0xE9.
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest code that needs each length, indexed by the number of extra bytes. It refuses
    // overlong forms such as C0 80, which would decode to 0; the same test refuses surrogates and
    // codes above 10FFFF.
    constexpr long Smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < Smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    at += 1 + extra;
    return code;
}

// The text between the quotes of a strings.txt line, escapes resolved and converted.
bool QuotedText(std::string_view body, std::string& text, std::string& error)
{
    size_t at = 0;
    while (at < body.size()) {
        const char c = body[at];
        // StringLine has already cut off the closing quote, so a bare quote found here stands in
        // the middle of the text.
        if (c == '"') {
            error = "unescaped '\"' inside the text (write \\\")";
            return false;
        }
        if (c == '\\') {
            if (at + 1 >= body.size()) {
                error = "'\\' at the end of the text";
                return false;
            }
            const char e = body[at + 1];
            // Steps over the backslash and the letter. Each case then continues the outer loop or
            // returns, so an escape never reaches the UTF-8 decoding below.
            at += 2;
            switch (e) {
            case 'r': text += '\r'; continue;
            case 'n': text += '\n'; continue;
            case 't': text += '\t'; continue;
            case '\\': text += '\\'; continue;
            case '"': text += '"'; continue;
            case 'x': {
                const int high = at < body.size() ? HexDigit(body[at]) : -1;
                const int low = at + 1 < body.size() ? HexDigit(body[at + 1]) : -1;
                if (high < 0 || low < 0) {
                    error = "\\x needs two hexadecimal digits";
                    return false;
                }
                // Goes in as the raw byte, without conversion to the code page: \x41 adds 4 * 16 +
                // 1 = 65. This is how a byte with no Unicode counterpart can be written.
                text += static_cast<char>(high * 16 + low);
                at += 2;
                continue;
            }
            default: error = std::string("unknown escape \\") + e; return false;
            }
        }
        // Remembered because NextCodePoint moves `at`, and the message below quotes the whole
        // character.
        const size_t start = at;
        const long code = NextCodePoint(body, at);
        if (code < 0) {
            error = "malformed UTF-8";
            return false;
        }
        if (code < 0x20 || code == 0x7F) {
            error = "control character in the text (use an escape)";
            return false;
        }
        const int byte = UnicodeToKamenicky(static_cast<char32_t>(code));
        if (byte < 0) {
            error = "'" + std::string(body.substr(start, at - start)) + "' is not in the Kamenický code page";
            return false;
        }
        text += static_cast<char>(byte);
    }
    return true;
}

// Takes a line apart from both ends: the number in front, the closing quote at the back, and only
// then the text between them through QuotedText.
bool StringLine(std::string_view line, uint16_t& number, std::string& text, std::string& error)
{
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    unsigned value = 0;
    // Two limits work together: Number refuses what does not fit an unsigned, the comparison what
    // does not fit the 16-bit string number.
    if (digits == 0 || !Number(line.substr(0, digits), value) || value > 0xFFFF) {
        error = "a line starts with a string number 0-65535";
        return false;
    }
    number = static_cast<uint16_t>(value);
    size_t at = digits;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    // at == digits means that no blank or tab followed the number, so 5"abc" is refused.
    if (at == digits || at >= line.size() || line[at] != '"') {
        error = "the number is followed by a tab and the text in double quotes";
        return false;
    }
    size_t close = line.size();
    // Stops just after the opening quote, so a line with nothing but that quote gives close == at
    // + 1 and is refused below.
    while (close > at + 1 && (line[close - 1] == ' ' || line[close - 1] == '\t'))
        --close;
    // The closing quote is the last character but blanks, and not escaped: an odd
    // number of backslashes before it would make it part of the text.
    size_t backslashes = 0;
    // Counts backwards from before the closing quote and stops short of the opening one. A text
    // ending in \\" has two backslashes, an escaped backslash, and closes; one ending in \" has
    // one and does not.
    while (close >= at + 3 + backslashes && line[close - 2 - backslashes] == '\\')
        ++backslashes;
    if (close <= at + 1 || line[close - 1] != '"' || backslashes % 2 == 1) {
        error = "the text does not end with a double quote";
        return false;
    }
    // For 7, a tab and "ab", at is 2 and close is 6: the text starts at 3 and is 6 - 2 - 2 = 2
    // long.
    if (!QuotedText(line.substr(at + 1, close - at - 2), text, error))
        return false;
    // Measured after conversion, in stored bytes, because ComposeStringList writes the length in a
    // single byte.
    if (text.size() > 255) {
        error = "text longer than 255 bytes";
        return false;
    }
    return true;
}

} // namespace

// --- strings -------------------------------------------------------------------------------

bool ResourceCompiler::ParseStrings(std::string_view source, std::map<uint16_t, std::string>& texts, std::string& error)
{
    std::map<uint16_t, std::string> parsed;
    const auto lines = Lines(source);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only truly empty lines are skipped; one made of blanks goes to StringLine and fails for
        // want of a number.
        if (lines[i].empty() || lines[i].front() == '#')
            continue;
        uint16_t number = 0;
        std::string text;
        std::string why;
        if (!StringLine(lines[i], number, text, why)) {
            error = At(i) + why;
            return false;
        }
        if (!parsed.emplace(number, std::move(text)).second) {
            error = At(i) + "string " + std::to_string(number) + " is defined twice";
            return false;
        }
    }
    texts = std::move(parsed);
    return true;
}

// Strings with consecutive numbers share one record, and a reader can step through them by their
// length bytes. For 5 "ab", 6 "c" and 9 "d" the area is 2 a b 1 c 1 d, 7 bytes, with the records
// (5, 2, 0) and (9, 1, 5).
std::vector<uint8_t> ResourceCompiler::ComposeStringList(const std::map<uint16_t, std::string>& texts)
{
    //   area size | strings (length byte + bytes) | record count | records
    struct Run {
        uint16_t First;
        uint16_t Count;
        // Where the run's first length byte lies, counted from the start of the string area and
        // not from the size word before it.
        uint16_t Offset;
    };
    std::vector<uint8_t> area;
    std::vector<Run> runs;
    for (const auto& [number, text] : texts) {
        // Relies on the map's ascending order. The sum is computed as int, so a run that ends at
        // 65535 does not wrap round to 0.
        if (!runs.empty() && runs.back().First + runs.back().Count == number)
            ++runs.back().Count;
        else
            runs.push_back({number, 1, static_cast<uint16_t>(area.size())});
        area.push_back(static_cast<uint8_t>(text.size()));
        area.insert(area.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> out;
    PutWord(out, static_cast<uint16_t>(area.size()));
    out.insert(out.end(), area.begin(), area.end());
    PutWord(out, static_cast<uint16_t>(runs.size()));
    for (const Run& run : runs) {
        PutWord(out, run.First);
        PutWord(out, run.Count);
        PutWord(out, run.Offset);
    }
    return out;
}

// --- palettes ------------------------------------------------------------------------------

bool ResourceCompiler::ParsePalettes(std::string_view source, std::vector<uint8_t>& tables, std::string& error)
{
    constexpr int FirstRow = 1000;
    constexpr int Rows = 25;
    // Each row takes 48 bytes, 16 for each of three schemes, at a place fixed by its number; rows
    // may therefore come in any order in the source.
    std::vector<uint8_t> bytes(Rows * 48, 0);
    std::array<bool, Rows> seen{};
    const auto lines = Lines(source);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsBlankOrComment(lines[i]))
            continue;
        const auto words = Words(lines[i]);
        int row = 0;
        if (!Number(words[0], row) || row < FirstRow || row >= FirstRow + Rows) {
            error = At(i) + "a row number 1000-1024 comes first";
            return false;
        }
        if (seen[row - FirstRow]) {
            error = At(i) + "row " + std::to_string(row) + " is given twice";
            return false;
        }
        seen[row - FirstRow] = true;
        // All three schemes of the row keep their zero bytes. The row still counts as seen, so
        // leaving a table empty has to be stated and cannot happen by omission.
        if (words.size() == 2 && words[1] == "empty")
            continue; // length byte 0, no colours
        // The row number, 45 colours and two separators make 48 words. Knowing the exact count
        // lets the loops below index words without further tests.
        if (words.size() != 1 + 3 * 15 + 2) {
            error = At(i) + "three groups of 15 colours separated by '|', or \"empty\"";
            return false;
        }
        size_t word = 1;
        for (int scheme = 0; scheme < 3; ++scheme) {
            // Steps over the separator before the second and third group. It must have blanks
            // around it, since Words splits only there.
            if (scheme > 0 && words[word++] != "|") {
                error = At(i) + "the groups are separated by '|'";
                return false;
            }
            // Row 1008, scheme 2 starts at 48 * 8 + 16 * 2 = 416.
            const size_t at = 48 * static_cast<size_t>(row - FirstRow) + 16 * scheme;
            // The length byte; the 15 colours follow it at offsets 1 to 15.
            bytes[at] = 15;
            for (int k = 1; k <= 15; ++k, ++word) {
                const int colour = words[word].size() == 1 ? HexDigit(words[word][0]) : -1;
                if (colour < 0) {
                    error = At(i) + "colours are single hexadecimal digits 0-F";
                    return false;
                }
                bytes[at + k] = static_cast<uint8_t>(colour);
            }
        }
    }
    for (int k = 0; k < Rows; ++k) {
        if (!seen[k]) {
            error = "row " + std::to_string(FirstRow + k) + " is missing";
            return false;
        }
    }
    tables = std::move(bytes);
    return true;
}

// --- adapters ------------------------------------------------------------------------------

bool ResourceCompiler::ParseAdapters(std::string_view source, std::vector<uint8_t>& driverSet, std::string& error)
{
    std::vector<std::array<uint16_t, 5>> rows;
    // Driver and mode together identify a row, so a driver may have many modes but no pair may
    // come twice.
    std::set<std::pair<uint16_t, uint16_t>> modes;
    const auto lines = Lines(source);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsBlankOrComment(lines[i]))
            continue;
        const auto words = Words(lines[i]);
        std::array<uint16_t, 5> row{};
        // At least two characters, so that a digit stands before the 'h'. The later tests run only
        // while ok holds, which keeps words[4] from being read on a short line.
        bool ok = words.size() == 5 && words[4].size() >= 2 && words[4].back() == 'h';
        for (size_t k = 0; ok && k < 4; ++k)
            ok = Number(words[k], row[k]);
        // Parsed as base 16 with the 'h' cut off, so 12h gives 18. A 0x prefix fails, as Number
        // would stop at the x.
        ok = ok && Number(words[4].substr(0, words[4].size() - 1), row[4], 16) && row[4] <= 0xFF;
        if (!ok) {
            error = At(i) + "a row is DRIVER MODE WIDTH HEIGHT BIOSMODEh (e.g. 9 2 640 480 12h)";
            return false;
        }
        if (!modes.insert({row[0], row[1]}).second) {
            error = At(i) + "driver " + std::to_string(row[0]) + " mode " + std::to_string(row[1]) + " is given twice";
            return false;
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        error = "no adapter modes";
        return false;
    }
    std::vector<uint8_t> out;
    // The row count, then five words a row in source order. The single row 9 2 640 480 12h gives
    // 12 bytes: 01 00 09 00 02 00 80 02 E0 01 12 00.
    PutWord(out, static_cast<uint16_t>(rows.size()));
    for (const auto& row : rows)
        for (uint16_t value : row)
            PutWord(out, value);
    driverSet = std::move(out);
    return true;
}

// --- icons ---------------------------------------------------------------------------------

std::vector<uint8_t> ResourceCompiler::IconImage(std::span<const uint8_t, 32 * 32> pixels)
{
    //   width - 1 | height - 1 | per row: 4 plane rows of 4 bytes (bit 3 first) | 2 unused
    std::vector<uint8_t> image;
    // Both sizes are stored less one, so 32 becomes 31.
    PutWord(image, 31);
    PutWord(image, 31);
    for (int y = 0; y < 32; ++y) {
        // Splits the colour number into its bits, highest plane first. A leftmost pixel of colour
        // 9 (binary 1001) sets 0x80 in the first byte of planes 3 and 0 and nothing in planes 2
        // and 1.
        for (int plane = 3; plane >= 0; --plane) {
            for (int byte = 0; byte < 4; ++byte) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (pixels[y * 32 + byte * 8 + bit] >> plane & 1)
                        bits |= static_cast<uint8_t>(0x80 >> bit);
                image.push_back(bits);
            }
        }
    }
    PutWord(image, 0);
    return image;
}

bool ResourceCompiler::ParseIcon(std::string_view source, std::vector<uint8_t>& icon, std::string& error)
{
    static const char* const Sections[3] = {"[mono]", "[grey]", "[colour]"};
    // The colours each scheme may use, as bit sets.
    constexpr uint16_t Allowed[3] = {0x8001, 0x8181, 0xFFFF};
    std::array<std::array<uint8_t, 32 * 32>, 3> pictures{};
    std::array<bool, 3> seen{};
    const auto lines = Lines(source);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '#')
            continue;
        int section = -1;
        for (int s = 0; s < 3; ++s)
            if (line == Sections[s])
                section = s;
        if (section < 0) {
            error = At(i) + "expected [mono], [grey] or [colour]";
            return false;
        }
        if (seen[section]) {
            error = At(i) + Sections[section] + " is given twice";
            return false;
        }
        seen[section] = true;
        for (int y = 0; y < 32; ++y) {
            // The 32 rows must follow the header directly. Comments and blank lines are skipped
            // only between sections; here they are checked as rows and fail.
            const size_t n = i + 1 + y;
            if (n >= lines.size() || lines[n].size() != 32) {
                // When the source ends too early there is no line n, so the message names the last
                // line that exists.
                error = At(n < lines.size() ? n : lines.size() - 1) + Sections[section] +
                        " needs 32 lines of exactly 32 pixels";
                return false;
            }
            for (int x = 0; x < 32; ++x) {
                const char c = lines[n][x];
                const int colour = c == '.' ? 0 : HexDigit(c);
                if (colour < 0) {
                    error = At(n) + "a pixel is a hexadecimal digit or '.'";
                    return false;
                }
                // The bit with the colour's number must be set: 0x8181 has bits 0, 7, 8 and 15.
                // The third set has all 16, so only the first two sections can fail here and the
                // message needs just two endings.
                if (!(Allowed[section] >> colour & 1)) {
                    error = At(n) + "colour " + c + " is not allowed in " + Sections[section] +
                            (section == 0 ? " (only 0 and F)" : " (only 0, 7, 8 and F)");
                    return false;
                }
                pictures[section][y * 32 + x] = static_cast<uint8_t>(colour);
            }
        }
        // Skips the rows just read; the loop's own step then moves past the last one. A header at
        // index 0 has rows 1 to 32, and the search goes on at 33.
        i += 32;
    }
    for (int s = 0; s < 3; ++s) {
        if (!seen[s]) {
            error = std::string(Sections[s]) + " is missing";
            return false;
        }
    }
    std::vector<uint8_t> out;
    // Equal to the length of each image IconImage returns: 4 bytes of sizes, 32 * 4 * 4 = 512 of
    // planes and 2 at the end. The three images follow in the order of Sections, whatever order
    // the source had.
    PutWord(out, 518);
    for (const auto& picture : pictures) {
        const auto image = IconImage(picture);
        out.insert(out.end(), image.begin(), image.end());
    }
    icon = std::move(out);
    return true;
}

// --- fonts ---------------------------------------------------------------------------------

bool ResourceCompiler::ComposeFont(std::span<const uint8_t> data, std::vector<uint8_t>& font, std::string& error)
{
    // The length in front is one 16-bit word, so a larger font could not be described. The font's
    // contents are not examined.
    if (data.size() > 0xFFFF) {
        error = "font data larger than 65535 bytes";
        return false;
    }
    // Cleared before data is copied, so data must not be a view of font itself.
    font.clear();
    PutWord(font, static_cast<uint16_t>(data.size()));
    font.insert(font.end(), data.begin(), data.end());
    return true;
}

// The names serve both as resource names and, with ".txt" added, as file names. iconsheet keeps
// the same 13 in its RequiredKeys, so a new icon has to be entered in both lists.
const std::vector<std::string>& ResourceCompiler::IconKeys()
{
    static const std::vector<std::string> keys = {
        "ic3D_7400", "ic7400_OP", "icCOM",  "icCONFIG",   "icEDIT_BUF", "icFILL_BUF", "icFLAG1",
        "icFLAG2",   "icFLAG3",   "icHELP", "icOPEN_BIN", "icSAVE_BIN", "icSHOW_BUF",
    };
    return keys;
}
