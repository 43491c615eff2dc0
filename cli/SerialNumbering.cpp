// Parsing --serial and patching the number into the image.
#include "cli/SerialNumbering.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The whole text as an unsigned number of this base; false for anything else.
bool ParseUnsigned(std::string text, int base, uint64_t& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text = text.substr(2);
        base = 16;
    } else if (base == 16 && text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.pop_back();
    }
    if (text.empty() ||
        text.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (errno == ERANGE || *end != '\0')
        return false;
    value = parsed;
    return true;
}

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04llXh", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

bool SerialNumbering::Parse(const std::string& text, SerialNumbering& numbering, std::string& error)
{
    size_t first = text.find(':');
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (first == std::string::npos ||
        (second != std::string::npos && text.find(':', second + 1) != std::string::npos)) {
        error = "--serial takes ADDR:START[:STEP], not \"" + text + "\"";
        return false;
    }
    uint64_t address = 0;
    SerialNumbering parsed;
    if (!ParseUnsigned(text.substr(0, first), 16, address) || address > 0xFFFF) {
        error = "--serial: the address must be hex from 0 to FFFF, not \"" + text.substr(0, first) + "\"";
        return false;
    }
    std::string start = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!ParseUnsigned(start, 10, parsed.Start)) {
        error = "--serial: the first number must be a whole number of at most 20 digits, not \"" + start + "\"";
        return false;
    }
    if (second != std::string::npos) {
        std::string step = text.substr(second + 1);
        if (!ParseUnsigned(step, 10, parsed.Step) || parsed.Step == 0) {
            error = "--serial: the step must be a whole number from 1 up, not \"" + step + "\"";
            return false;
        }
    }
    parsed.Address = static_cast<uint32_t>(address);
    numbering = parsed;
    return true;
}

bool SerialNumbering::Fits(const SerialFormat& format, size_t chipSize, std::string& error) const
{
    if (Address + static_cast<size_t>(format.Width()) <= chipSize)
        return true;
    error = "--serial: " + std::to_string(format.Width()) + " bytes at " + Hex(Address) + " go past the chip's end (" +
            Hex(chipSize) + ")";
    return false;
}

bool SerialNumbering::Patch(std::vector<uint8_t>& image, uint64_t number, const SerialFormat& format, size_t chipSize,
                            bool overwrite, std::string& error, std::span<const uint8_t> mask) const
{
    std::vector<uint8_t> bytes;
    if (!Fits(format, chipSize, error) || !format.Encode(number, bytes, error))
        return false;
    for (size_t i = 0; i < bytes.size() && !overwrite; ++i) {
        size_t at = Address + i;
        bool data = mask.empty() ? at < image.size() && image[at] != 0xFF : at < mask.size() && mask[at] != 0;
        if (data) {
            error = "--serial: the image holds data at " + Hex(at) +
                    ", where the serial number would go (--serial-overwrite writes over it)";
            return false;
        }
    }
    if (image.size() < Address + bytes.size())
        image.resize(Address + bytes.size(), 0xFF);
    std::copy(bytes.begin(), bytes.end(), image.begin() + Address);
    return true;
}
