// Small shared routines: hexadecimal text, the tick timer, command-line switches,
// file existence and the divisors that tile windows.
#include "platform/Utility.h"

#include "platform/TextCase.h"

#include "platform/Clock.h"
#include "platform/HexDigits.h"

#include <sys/stat.h>

#include <vector>

namespace {

std::vector<std::string>& CommandLine()
{
    static std::vector<std::string> parameters;
    return parameters;
}

} // namespace

// A character that is not a digit counts as -1 at its place, so "G" is -1 and "1G"
// is 15; callers that need valid text test the characters themselves.
int32_t HexToNumber(std::string_view text)
{
    if (text.size() > 8)
        text = text.substr(0, 8);
    uint32_t value = 0; // 32-bit arithmetic that wraps, as the result is defined
    uint32_t place = 1;
    for (size_t i = text.size(); i-- > 0;) {
        value += static_cast<uint32_t>(CapitalHexDigitValue(UpCase(text[i]))) * place;
        place *= 16;
    }
    return static_cast<int32_t>(value);
}

std::string NumberToHex(uint32_t value, int minimumWidth)
{
    // Filled from the right: eight digits hold any 32-bit value.
    char digits[8];
    size_t first = sizeof digits;
    do {
        digits[--first] = HexDigitChars[value & 15];
        value >>= 4;
    } while (value != 0);
    size_t width = minimumWidth < 0 ? 0 : minimumWidth > 8 ? 8 : static_cast<size_t>(minimumWidth);
    while (sizeof digits - first < width)
        digits[--first] = '0';
    return std::string(digits + first, sizeof digits - first);
}

void StartTicks(uint32_t& mark)
{
    bool midnight = false;
    mark = ReadBiosTicks(midnight);
}

// The count restarts at midnight: a mark from the day before then counts from 0.
uint32_t ElapsedTicks(uint32_t& mark)
{
    bool midnight = false;
    uint32_t now = ReadBiosTicks(midnight);
    if (midnight)
        mark = 0;
    return now >= mark ? now - mark : mark - now;
}

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string>& parameters = CommandLine();
    parameters.clear();
    for (int i = 1; i < argc; ++i)
        parameters.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& CommandLineParameters()
{
    return CommandLine();
}

// One leading "-" or "/" is allowed, so "--DEMO" is no switch.
bool HasSwitch(std::string_view name)
{
    std::string wanted = UpperCase(name);
    for (const std::string& parameter : CommandLine()) {
        std::string text = UpperCase(parameter);
        if (!text.empty() && (text[0] == '-' || text[0] == '/'))
            text.erase(0, 1);
        if (text == wanted)
            return true;
    }
    return false;
}

// Only a normal file with something in it counts: empty files and directories do not.
bool FileExists(const std::string& fileName)
{
    struct stat info {};
    if (fileName.empty() || stat(fileName.c_str(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && info.st_size > 0;
}

bool IsSymbolicLink(const std::string& fileName)
{
    struct stat info {};
    return !fileName.empty() && lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The product is computed in more than 16 bits, so the loop ends for every n
// (a 16-bit product wraps above 181 * 181 and would never exceed a large n).
int IntSqrt(int n)
{
    int64_t c = 1;
    while (c * c <= n)
        ++c;
    return static_cast<int>(c - 1);
}

std::pair<int, int> TileDivisors(int n, bool favourRows)
{
    if (n < 1)
        return {1, 1}; // nothing to tile; a grid of one cell keeps callers' divisions safe
    int c = IntSqrt(n);
    if (n % c != 0 && n % (c + 1) == 0)
        ++c;
    if (n / c > c)
        c = n / c;
    if (favourRows)
        return {n / c, c};
    return {c, n / c};
}
