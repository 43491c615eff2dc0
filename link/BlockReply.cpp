// Block commands and read replies.
#include "link/BlockReply.h"

#include "link/Processor.h"
#include "platform/HexDigits.h"
#include "platform/TextCase.h"
#include "platform/Utility.h"

#include <algorithm>
#include <cctype>

std::string ReadCommand(const ProcessorSelection& chip, int address)
{
    return "OR" + chip.Param() + NumberToHex(static_cast<uint32_t>(address), 4);
}

std::string WriteCommand(const ProcessorSelection& chip, const uint8_t* block, int address)
{
    std::string text = "OW" + chip.Param();
    const size_t head = text.size();
    // The string gets its final length before any digit is written, 4 for the address and 128 for
    // the data, because the loop writes through a raw pointer that a later growth of the text
    // could leave dangling.
    text.resize(head + 4 + 2 * BlockBytes);
    char* out = PutHexDigits(text.data() + head, static_cast<uint32_t>(address), 4);
    for (int j = 0; j < BlockBytes; ++j)
        out = PutHexDigits(out, block[j], 2);
    return text;
}

ReadReplyCheck CheckReadReply(const std::string& reply, int expectedAddress)
{
    // An empty or cut-off reply counts as an address fault, and the field below always has its
    // four characters.
    if (reply.size() < 6)
        return ReadReplyCheck::BadAddress;
    std::string field = reply.substr(2, 4);
    for (char& c : field) {
        c = UpCase(c);
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return ReadReplyCheck::BadAddress;
    }
    if (HexToNumber(field) != expectedAddress)
        return ReadReplyCheck::BadAddress;
    if (reply.size() != ReadReplyLength)
        return ReadReplyCheck::BadLength;
    return ReadReplyCheck::Good;
}

namespace {

constexpr size_t DataStart = 6;  // position 7, counted from 0
// The data ends where the sum begins: 6 + 2 * 64 = 134.
constexpr size_t SumStart = 134; // position 135

bool AllHex(std::string_view text)
{
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The two characters of byte j of a read reply (fewer at its end, none past it).
std::string_view ReplyPair(const std::string& reply, int j)
{
    // Clamping keeps substr from throwing on a short reply; byte 63 starts at index 132.
    size_t at = std::min(DataStart + 2 * static_cast<size_t>(j), reply.size());
    return std::string_view(reply).substr(at, 2);
}

} // namespace

std::string ReadReplyChars(const std::string& reply, int j)
{
    return std::string(ReplyPair(reply, j));
}

int32_t ReadReplyValue(const std::string& reply, int j)
{
    return HexToNumber(ReplyPair(reply, j));
}

bool ReadReplyDataIsHex(const std::string& reply)
{
    // The length is tested first, so AllHex, which accepts empty text, sees all 128 data
    // characters.
    return reply.size() >= SumStart && AllHex(std::string_view(reply).substr(DataStart, SumStart - DataStart));
}

bool ReadReplySumIsValid(const std::string& reply)
{
    if (reply.size() != ReadReplyLength)
        return false;
    std::string_view sum = std::string_view(reply).substr(SumStart);
    if (!AllHex(sum))
        return false;
    uint16_t expected = 0;
    // Characters are summed as received, so 'a' adds 97 but 'A' 65. The unsigned cast stops bytes
    // above 7Fh from counting as negative; the largest total, 134 * 255 = 34170, fits 16 bits.
    for (size_t i = 0; i < SumStart; ++i)
        expected = static_cast<uint16_t>(expected + static_cast<uint8_t>(reply[i]));
    return HexToNumber(sum) == expected;
}
