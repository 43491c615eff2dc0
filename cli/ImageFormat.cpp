// Telling an image's format by its content.
#include "cli/ImageFormat.h"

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

ImageFormat DetectImageFormat(std::string_view name, FileFormat chosen, std::string_view bytes, bool standardInput)
{
    if (chosen == FileFormat::Hex)
        return ImageFormat::Hex;
    if (chosen == FileFormat::Binary)
        return ImageFormat::Binary;
    if (StartsLikeHex(bytes))
        return ImageFormat::Hex;
    if (!standardInput && FormatOf(std::string(name), FileFormat::ByExtension) == FileFormat::Hex)
        return ImageFormat::Hex;
    // Comes after the name test, so text under a HEX name goes on as Hex.
    if (IsPlainText(bytes))
        return ImageFormat::Text;
    return standardInput ? ImageFormat::Untold : ImageFormat::Binary;
}
