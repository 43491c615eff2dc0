// Fuzzes the Motorola S-record reader. Whatever the text holds:
//  - a refused text names a line (from 1) and a cause, and leaves the image and
//    the first address beyond as they were; reading never leaves the buffer or
//    the text (ASan watches);
//  - what the strict check accepts the lenient one accepts too, with the same
//    image and the same first address beyond;
//  - a text the lenient check accepts loads exactly what a plain reference
//    reading of its records gives;
//  - the image written back as S-records looks like S-records and reads back,
//    strictly, as the same image.
#include "buffer/Buffer.h"
#include "buffer/RecordCheck.h"
#include "buffer/SRecordFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

const BufferImage& StartImage()
{
    static const BufferImage start = [] {
        BufferImage image;
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 13);
        return image;
    }();
    return start;
}

int Nibble(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Reference reading of an accepted text: split at CR, LF or CR LF, empty lines
// skipped; every other line is a well-formed record. S1/S2/S3 carry data at a
// 2-, 3- or 4-byte address.
void ReferenceLoad(std::string_view text, BufferImage& image, std::optional<uint32_t>& beyond)
{
    text = SkipByteOrderMark(text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        if (line.empty())
            continue;
        if (line.size() < 4 || line[0] != 'S')
            std::abort(); // the check let a malformed line through
        auto byte = [&](size_t i) { return Nibble(line[2 + 2 * i]) * 16 + Nibble(line[3 + 2 * i]); };
        const int type = line[1] - '0', count = byte(0);
        if (type < 1 || type > 3)
            continue;
        const int addressBytes = type + 1;
        uint64_t address = 0;
        for (int i = 1; i <= addressBytes; ++i)
            address = address << 8 | static_cast<uint64_t>(byte(static_cast<size_t>(i)));
        for (int k = 0; k < count - addressBytes - 1; ++k, ++address) {
            if (address < BufferSize) {
                image[static_cast<size_t>(address)] =
                    static_cast<uint8_t>(byte(static_cast<size_t>(1 + addressBytes + k)));
            } else {
                auto here = static_cast<uint32_t>(address);
                beyond = beyond ? std::min(*beyond, here) : here;
                break; // the rest lies higher still
            }
        }
    }
}

struct Reading {
    bool Accepted;
    BufferImage Image;
    std::optional<uint32_t> Beyond;
};

Reading Read(std::string_view text, const RecordStrictness& strict)
{
    Reading r{false, StartImage(), 0x12345678u};
    RecordProblem problem;
    r.Accepted = LoadSRecordText(text, strict, r.Image, r.Beyond, problem);
    if (r.Accepted != (problem.Line == 0) || r.Accepted != problem.Cause.empty())
        std::abort();
    if (!r.Accepted && (r.Image != StartImage() || r.Beyond != std::optional<uint32_t>(0x12345678u)))
        std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LooksLikeSRecords(text);
    const Reading lenient = Read(text, LenientRecords), strict = Read(text, StrictRecords);
    if (strict.Accepted && (!lenient.Accepted || strict.Image != lenient.Image || strict.Beyond != lenient.Beyond))
        std::abort();
    if (!lenient.Accepted)
        return 0;

    BufferImage reference = StartImage();
    std::optional<uint32_t> referenceBeyond;
    ReferenceLoad(text, reference, referenceBeyond);
    if (lenient.Image != reference || lenient.Beyond != referenceBeyond)
        std::abort();

    const std::string written = SRecordText(lenient.Image, 0, BufferSize - 1);
    BufferImage back;
    back.fill(0);
    std::optional<uint32_t> none;
    RecordProblem problem;
    if (!LooksLikeSRecords(written) || !LoadSRecordText(written, StrictRecords, back, none, problem) ||
        back != lenient.Image || none)
        std::abort();
    return 0;
}
