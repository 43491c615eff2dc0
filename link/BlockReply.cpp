// Block commands and read replies.
#include "link/BlockReply.h"

#include "link/Processor.h"
#include "platform/Utility.h"

#include <cctype>

std::string ReadCommand(int address)
{
    return "OR" + ProcessorParam() + NumberToHex(static_cast<uint32_t>(address), 4);
}

std::string WriteCommand(const uint8_t* block, int address)
{
    std::string text = "OW" + ProcessorParam() + NumberToHex(static_cast<uint32_t>(address), 4);
    for (int j = 0; j < BlockBytes; ++j)
        text += NumberToHex(block[j], 2);
    return text;
}

ReadReplyCheck CheckReadReply(const std::string& reply, int expectedAddress)
{
    if (reply.size() < 6)
        return ReadReplyCheck::BadAddress;
    std::string field = reply.substr(2, 4);
    for (char& c : field) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return ReadReplyCheck::BadAddress;
    }
    if (HexToNumber(field) != expectedAddress)
        return ReadReplyCheck::BadAddress;
    if (reply.size() != ReadReplyLength)
        return ReadReplyCheck::BadLength;
    return ReadReplyCheck::Good;
}

std::string ReadReplyChars(const std::string& reply, int j)
{
    size_t at = 6 + 2 * static_cast<size_t>(j);
    return at < reply.size() ? reply.substr(at, 2) : std::string();
}

int32_t ReadReplyValue(const std::string& reply, int j)
{
    return HexToNumber(ReadReplyChars(reply, j));
}
