// Dump lines of a memory area: the writer behind BUFFER.TMP and READ.TMP, and the
// parser the buffer editor gives every edited line to.
#include "buffer/DumpFile.h"

#include "buffer/Buffer.h"
#include "platform/HexDigits.h"
#include "platform/Utility.h"
#include "platform/WorkFile.h"
#include "userport/UserInterface.h"

namespace {

constexpr int BytesPerLine = 16;
constexpr int LastLineAddress = BufferSize - BytesPerLine; // 1FF0h
// The character column shows control bytes as a centred dot. 1Fh stays itself.
constexpr uint8_t DotGlyph = 0xFA;
constexpr uint8_t LastDottedByte = 0x1E;

// 0-based position of the first digit of byte k.
constexpr size_t BytePosition(int k)
{
    return static_cast<size_t>(k < 8 ? 6 + 3 * k : 8 + 3 * k);
}

void AppendDumpLine(std::string& out, const uint8_t* bytes, int address)
{
    AppendHexDigits(out, static_cast<uint32_t>(address), 4);
    out += "  ";
    for (int k = 0; k < BytesPerLine; ++k) {
        if (k == 8)
            out += "- ";
        AppendHexDigits(out, bytes[k], 2);
        out += ' ';
    }
    out += "  ";
    for (int k = 0; k < BytesPerLine; ++k)
        out += static_cast<char>(bytes[k] <= LastDottedByte ? DotGlyph : bytes[k]);
}

} // namespace

std::string DumpLine(const uint8_t* bytes, int address)
{
    std::string line;
    line.reserve(DumpLineLength);
    AppendDumpLine(line, bytes, address);
    return line;
}

bool WriteDump(const uint8_t* data, const std::string& fileName, int size, UserInterface& user)
{
    user.OpenWorking();
    std::string text;
    int lines = size > 0 ? size / BytesPerLine : 0;
    text.reserve(static_cast<size_t>(lines) * (DumpLineLength + 2));
    for (int i = 0; i < lines * BytesPerLine; i += BytesPerLine) {
        if (i % 10 == 0)
            user.SetProgress(i * 100 / size);
        AppendDumpLine(text, data + i, i);
        text += "\r\n";
    }
    bool written = WriteWorkFile(fileName, text);
    user.CloseProgress();
    return written;
}

bool ParseDumpLine(std::string_view line, BufferImage& image)
{
    // The last pair (byte 15) ends at position 55.
    if (line.size() < BytePosition(BytesPerLine - 1) + 2)
        return false;
    int32_t address = HexToNumber(line.substr(0, 4));
    if (address < 0 || address > LastLineAddress)
        return false;
    for (int k = 0; k < BytesPerLine; ++k)
        image[static_cast<size_t>(address + k)] =
            static_cast<uint8_t>(HexToNumber(line.substr(BytePosition(k), 2)) & 0xFF);
    return true;
}
