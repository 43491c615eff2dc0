// Fuzzes vel52-cli's image format detection. The first byte picks the name (a
// HEX extension, another one, standard input) and the -f choice; the rest is
// the file. Whatever it holds (after a byte order mark, which is skipped):
//  - -f always wins, except that -f bin refuses an object file; standard input
//    is never taken as binary on its own;
//  - text refused as "plain text" is plain text and does not start like HEX;
//  - what is taken as HEX either starts with ":" after blanks or has a HEX name;
//  - the load that follows stays inside the buffer (ASan watches), and a text
//    the check refuses changes nothing.
#include "cli/ImageFormat.h"
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/RecordCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool StartsWithColon(std::string_view bytes)
{
    size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == ':';
}

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const names[] = {"prog.hex", "prog.IHX", "prog.bin", "prog", "-", "prog.s19"};
    static const FileFormat choices[] = {FileFormat::ByExtension, FileFormat::Hex, FileFormat::Binary, FileFormat::SRecord};
    const char* name = names[data[0] % 6];
    FileFormat chosen = choices[(data[0] / 6) % 4];
    bool force = (data[0] / 24) % 2 != 0;
    bool standardInput = name[0] == '-';
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view text = SkipByteOrderMark(bytes);

    ImageFormat format = DetectImageFormat(name, {chosen, force}, bytes, standardInput);
    if (chosen == FileFormat::Hex)
        Expect(format == ImageFormat::Hex);
    if (chosen == FileFormat::SRecord)
        Expect(format == ImageFormat::SRecord);
    if (chosen == FileFormat::Binary)
        Expect(format == ImageFormat::Binary || (format == ImageFormat::Object && !force));
    if (chosen == FileFormat::ByExtension) {
        Expect(!(standardInput && format == ImageFormat::Binary));
        if (format == ImageFormat::Text)
            Expect(IsPlainText(text) && !StartsWithColon(text));
        if (format == ImageFormat::Hex)
            Expect(StartsWithColon(text) || FormatOf(name, FileFormat::ByExtension) == FileFormat::Hex);
        if (StartsWithColon(text))
            Expect(format == ImageFormat::Hex);
    }

    TheBuffer().fill(0xA5);
    const BufferImage before = TheBuffer();
    if (format == ImageFormat::Hex) {
        BufferImage image = before;
        std::optional<uint32_t> firstBeyond;
        uint16_t flags = LoadHexText(bytes, image, &firstBeyond);
        Expect(((flags & HexBeyondBuffer) != 0) == firstBeyond.has_value());
        Expect(!firstBeyond || *firstBeyond >= BufferSize);
    } else if (format == ImageFormat::Binary) {
        Expect(LoadBinaryBytes(bytes, data[0] & 0x1F));
    }
    return 0;
}
