// Fuzzes vel52-cli's image format detection against the rules of
// cli/ImageFormat.h, written out again here. The first byte picks the name and
// the -f choice: below 48 a name of a fixed few (a HEX extension, another one,
// standard input), --force-binary and -f from it; from 48 on the name is taken
// from the input (its length in the second byte, then its bytes), so that any
// name meets the extension rule, and the first byte's low bits give -f,
// --force-binary and standard input. The rest is the file. Whatever it holds:
//  - the format is the one the reference gives: -f hex and -f srec win; then
//    (after a byte order mark) a first non-blank ":" is HEX and a first
//    non-blank line of "S", a digit and hex digits is S-records; -f bin is
//    binary unless the file is an object file (refused, unless --force-binary);
//    an ELF file is loaded as ELF and another object file refused (neither
//    under --force-binary); then the name's extension, case-blind: .hex .ihx
//    .ihex HEX, .s19 .s28 .s37 .srec .mot S-records (not for standard input);
//    then plain text (printable ASCII, TAB, CR and LF only) is refused, standard
//    input is refused as untold, and anything else is binary;
//  - the load that follows stays inside the buffer (ASan watches), and data a
//    HEX text holds beyond it are reported with an address beyond it.
// Which kind of object file a file is, is the object file reader's to tell (it
// has a target of its own); here only the plain marks of ELF and archives are
// checked against it.
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/ObjectFile.h"
#include "buffer/RecordCheck.h"
#include "cli/ImageFormat.h"
#include "fuzz/Oracle.h"
#include "userport/UserInterface.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

FUZZ_ORACLE bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

FUZZ_ORACLE size_t FirstNonBlank(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && Blank(text[at]))
        ++at;
    return at;
}

FUZZ_ORACLE bool StartsWithColon(std::string_view text)
{
    const size_t at = FirstNonBlank(text);
    return at < text.size() && text[at] == ':';
}

// The first line that is not blank: "S", a digit, and hex digits of either case
// to its end, the count's two at least.
FUZZ_ORACLE bool StartsAsSRecords(std::string_view text)
{
    const size_t at = FirstNonBlank(text);
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    const std::string_view line = text.substr(at, end - at);
    if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return false;
    for (size_t i = 2; i < line.size(); ++i)
        if (FuzzOracle::HexDigit(line[i]) < 0)
            return false;
    return true;
}

FUZZ_ORACLE bool PlainText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u <= 0x7E) || c == '\t' || c == '\r' || c == '\n'))
            return false;
    }
    return true;
}

// The name's extension from its last dot, when no slash follows that dot, in
// small letters (ASCII only).
FUZZ_ORACLE std::string Extension(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return {};
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

FUZZ_ORACLE ImageFormat ByName(std::string_view name)
{
    const std::string extension = Extension(name);
    if (extension == ".hex" || extension == ".ihx" || extension == ".ihex")
        return ImageFormat::Hex;
    for (const char* srec : {".s19", ".s28", ".s37", ".srec", ".mot"})
        if (extension == srec)
            return ImageFormat::SRecord;
    return ImageFormat::Binary;
}

FUZZ_ORACLE ImageFormat Reference(std::string_view name, FileFormat chosen, bool force, std::string_view bytes,
                                  bool standardInput, ObjectKind kind)
{
    if (chosen == FileFormat::Hex)
        return ImageFormat::Hex;
    if (chosen == FileFormat::SRecord)
        return ImageFormat::SRecord;
    const std::string_view text = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
    if (chosen == FileFormat::Binary)
        return kind != ObjectKind::None && !force ? ImageFormat::Object : ImageFormat::Binary;
    if (StartsWithColon(text))
        return ImageFormat::Hex;
    if (StartsAsSRecords(text))
        return ImageFormat::SRecord;
    if (kind == ObjectKind::Elf && !force)
        return ImageFormat::Elf;
    if (kind != ObjectKind::None && !force)
        return ImageFormat::Object;
    if (!standardInput && ByName(name) != ImageFormat::Binary)
        return ByName(name);
    if (PlainText(text))
        return ImageFormat::Text;
    return standardInput ? ImageFormat::Untold : ImageFormat::Binary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const names[] = {"prog.hex", "prog.IHX", "prog.bin", "prog", "-", "prog.s19"};
    static const FileFormat choices[] = {FileFormat::ByExtension, FileFormat::Hex, FileFormat::Binary,
                                         FileFormat::SRecord};
    std::string_view name;
    FileFormat chosen;
    bool force;
    bool standardInput;
    std::string_view bytes;
    if (data[0] < 48) {
        name = names[data[0] % 6];
        chosen = choices[(data[0] / 6) % 4];
        force = (data[0] / 24) % 2 != 0;
        standardInput = name == "-";
        bytes = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        chosen = choices[data[0] & 3];
        force = (data[0] & 4) != 0;
        standardInput = (data[0] & 8) != 0;
        const size_t length = size > 1 ? std::min<size_t>(data[1] % 32, size - 2) : 0;
        const size_t first = size > 1 ? 2 : 1;
        name = std::string_view(reinterpret_cast<const char*>(data) + first, length);
        bytes = std::string_view(reinterpret_cast<const char*>(data) + first + length, size - first - length);
    }
    const std::string_view text = SkipByteOrderMark(bytes);

    // The object file reader's verdict, where its marks are plain.
    const ObjectKind kind = DetectObjectFile(text);
    if (text.substr(0, 4) == "\x7F"
                             "ELF")
        Expect(kind == ObjectKind::Elf);
    if (text.substr(0, 8) == "!<arch>\n" || text.substr(0, 8) == "!<thin>\n")
        Expect(kind == ObjectKind::Archive);

    const ImageFormat format = DetectImageFormat(name, {chosen, force}, bytes, standardInput);
    Expect(format == Reference(name, chosen, force, bytes, standardInput, kind));

    BufferImage before;
    before.fill(0xA5);
    if (format == ImageFormat::Hex) {
        BufferImage image = before;
        std::optional<uint32_t> firstBeyond;
        uint16_t flags = LoadHexText(bytes, image, &firstBeyond);
        Expect(((flags & HexBeyondBuffer) != 0) == firstBeyond.has_value());
        Expect(!firstBeyond || *firstBeyond >= BufferSize);
    } else if (format == ImageFormat::Binary) {
        // A start address inside the buffer is never refused: the user is not asked.
        BufferImage image = before;
        Expect(LoadBinaryBytes(bytes, data[0] & 0x1F, image, User()));
    }
    return 0;
}
