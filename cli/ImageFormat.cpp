// Telling an image's format by its content.
#include "cli/ImageFormat.h"

#include "buffer/RecordCheck.h"
#include "buffer/SRecordFile.h"

#include <algorithm>
#include <string>

namespace {

// Counts CR and LF as blank as well, so leading empty lines don't hide a HEX file's first ":".
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsLikeHex(std::string_view bytes)
{
    auto first = std::find_if_not(bytes.begin(), bytes.end(), IsBlank);
    // Empty or all-blank content gives end(), which must not be dereferenced.
    return first != bytes.end() && *first == ':';
}

// What the content alone says; Binary when it says nothing. One byte order mark
// is passed over, as the loaders pass it (LooksLikeSRecords passes it itself).
ImageFormat FormatByContent(std::string_view bytes, bool forceBinary)
{
    const std::string_view text = SkipByteOrderMark(bytes);
    if (StartsLikeHex(text))
        return ImageFormat::Hex;
    if (LooksLikeSRecords(bytes))
        return ImageFormat::SRecord;
    if (forceBinary)
        return ImageFormat::Binary;
    switch (DetectObjectFile(text)) {
    case ObjectKind::None: return ImageFormat::Binary;
    case ObjectKind::Elf: return ImageFormat::Elf;
    default: return ImageFormat::Object;
    }
}

} // namespace

bool IsPlainText(std::string_view bytes)
{
    // all_of holds for an empty range, so emptiness is tested first. Empty content is not text and
    // reaches the last line of DetectImageFormat.
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || c == '\t' || c == '\r' || c == '\n';
    });
}

ImageFormat DetectImageFormat(std::string_view name, ImageFormatChoice choice, std::string_view bytes,
                              bool standardInput)
{
    if (choice.Chosen == FileFormat::Hex)
        return ImageFormat::Hex;
    if (choice.Chosen == FileFormat::SRecord)
        return ImageFormat::SRecord;
    const std::string_view text = SkipByteOrderMark(bytes);
    ImageFormat byContent = FormatByContent(bytes, choice.ForceBinary);
    if (choice.Chosen == FileFormat::Binary) {
        // The bytes as they are, unless they are an object file: its own bytes
        // are no image (--force-binary says they are wanted all the same).
        bool objectFile = byContent == ImageFormat::Elf || byContent == ImageFormat::Object;
        return objectFile ? ImageFormat::Object : ImageFormat::Binary;
    }
    if (byContent != ImageFormat::Binary)
        return byContent;
    if (!standardInput) {
        FileFormat byName = FormatOf(std::string(name), FileFormat::ByExtension);
        if (byName == FileFormat::Hex)
            return ImageFormat::Hex;
        if (byName == FileFormat::SRecord)
            return ImageFormat::SRecord;
    }
    if (IsPlainText(text))
        return ImageFormat::Text;
    return standardInput ? ImageFormat::Untold : ImageFormat::Binary;
}
