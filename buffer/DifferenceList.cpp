// COMP.TMP: the differences found by comparing the processor with the buffer.
#include "buffer/DifferenceList.h"

#include "platform/HexDigits.h"
#include "platform/WorkFile.h"
#include "userport/UserInterface.h"

namespace {

constexpr char RuleChar = static_cast<char>(0xC4); // a horizontal line

} // namespace

std::string DifferenceLine(int address, uint8_t bufferByte, std::string_view twoChars)
{
    std::string line;
    // 4 address digits + 6 spaces + 2 digits + 8 spaces + 2 characters = 22.
    line.reserve(DifferenceLineLength);
    AppendHexDigits(line, static_cast<uint32_t>(address), 4);
    line += "      ";
    AppendHexDigits(line, bufferByte, 2);
    line += "        ";
    // Two characters are appended whatever came in, so the line keeps its length: "A" becomes "A"
    // and a space, and a third character is dropped.
    for (size_t i = 0; i < 2; ++i)
        line += i < twoChars.size() ? twoChars[i] : ' ';
    return line;
}

std::string DifferenceHeader()
{
    return User().Text(DifferenceHeaderString) + "\r\n" + std::string(DifferenceRuleLength, RuleChar) + "\r\n";
}

// The header text is fetched here, so User() must be able to supply strings before a list is
// built.
DifferenceList::DifferenceList() : text_(DifferenceHeader()) {}

void DifferenceList::Add(int address, uint8_t bufferByte, std::string_view twoChars)
{
    text_ += DifferenceLine(address, bufferByte, twoChars);
    text_ += "\r\n";
    // Counts differences only; the header and rule lines in the text are left out.
    ++count_;
}

bool DifferenceList::Write(const std::string& fileName) const
{
    return WriteWorkFile(fileName, text_);
}
