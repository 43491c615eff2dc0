// Fuzzes what vel52-cli reads from its serial number file (--serial-file): the
// input is the file's text. The file holds the next number in decimal and a line
// end (cli/SerialNumberFile.h); a reference reading of the whole text, written
// out here, says whether it holds a number and which:
//  - decimal digits, one at least, then nothing but line ends (CR, LF: an editor
//    may leave an empty line after it), and a value that fits 64 bits;
//  - the check and the peek accept exactly such a text and give its number, and
//    refuse any other with a reason;
//  - a reservation takes that number when a chip can carry it and the next does
//    not overflow, and then leaves the file holding the number after it (by the
//    step) in decimal and a line end; else it refuses with a reason and the file
//    keeps its text.
// The file lies in a directory of the target's own, in memory, removed at exit.
#include "cli/SerialNumberFile.h"
#include "fuzz/Oracle.h"
#include "platform/ScratchDirectory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& FileName()
{
    static const ScratchDirectory scratch("vel52-fuzz-serial", ScratchDirectory::Place::Memory);
    static const std::string name = scratch.File("SERIAL.TXT");
    return name;
}

bool WriteText(const std::string& name, std::string_view text)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

std::optional<std::string> ReadText(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string text;
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.append(chunk, n);
    std::fclose(f);
    return text;
}

// The number the text holds, or none.
FUZZ_ORACLE std::optional<uint64_t> Reference(std::string_view text)
{
    if (text.size() > 4096)
        return std::nullopt; // longer than any number file
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[digits] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt; // more than 64 bits
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] != '\r' && text[i] != '\n')
            return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string& name = FileName();
    if (!WriteText(name, text))
        return 0;
    const std::optional<uint64_t> expected = Reference(text);

    std::string error;
    Expect(SerialNumberFile::Check(name, error) == expected.has_value());
    Expect(expected.has_value() == error.empty());

    // The start is for a file that is not there: this one is.
    const uint64_t step = 1 + size % 7;
    SerialNumberFile file(name, 12345, step);
    uint64_t number = 0;
    error.clear();
    Expect(file.Peek(number, error) == expected.has_value());
    Expect(expected.has_value() == error.empty());
    Expect(!expected || number == *expected);

    // A layout of eight digits, or one that holds any number.
    const uint64_t largest = size % 2 ? UINT64_MAX : 99999999;
    const bool takes = expected && *expected <= largest && *expected <= UINT64_MAX - step;
    error.clear();
    number = 0;
    Expect(file.Reserve(largest, number, error) == takes);
    Expect(takes == error.empty());
    const std::optional<std::string> after = ReadText(name);
    Expect(after.has_value());
    if (takes)
        Expect(number == *expected && *after == std::to_string(*expected + step) + "\n");
    else
        Expect(*after == text);
    return 0; // the next input overwrites the file; the directory goes at exit
}
