// Fuzzes telling object files by their content and the ELF loader. Whatever the
// bytes hold:
//  - the detection reads only them (ASan watches) and gives every kind it finds
//    a name and a hint that begins with it;
//  - the ELF loader either loads, or refuses with a reason and leaves the image
//    and the first address beyond as they were;
//  - a load puts in the image exactly what a plain reading of the program
//    header table gives, and reports the lowest address beyond the buffer.
// Inputs that do not begin with the ELF magic are also tried behind it, so that
// the fuzzer spends its time inside the header and segment table.
#include "buffer/Buffer.h"
#include "buffer/ObjectFile.h"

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

uint64_t Field(std::string_view bytes, size_t at, size_t size, bool big)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[big ? at + i : at + size - 1 - i]);
    return value;
}

// Reference reading of a file the loader accepted: every table entry and every
// loaded segment lies inside the file (or the loader was wrong to accept it).
void ReferenceLoad(std::string_view bytes, BufferImage& image, std::optional<uint32_t>& beyond)
{
    const bool wide = bytes[4] == 2, big = bytes[5] == 2;
    const size_t word = wide ? 8 : 4;
    const uint64_t phoff = Field(bytes, wide ? 32 : 28, word, big);
    const uint64_t entry = Field(bytes, wide ? 54 : 42, 2, big), count = Field(bytes, wide ? 56 : 44, 2, big);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = phoff + i * entry;
        if (at + (wide ? 56 : 32) > bytes.size())
            std::abort();
        const size_t e = static_cast<size_t>(at);
        if (Field(bytes, e, 4, big) != 1)
            continue;
        const uint64_t offset = Field(bytes, e + (wide ? 8 : 4), word, big);
        const uint64_t paddr = Field(bytes, e + (wide ? 24 : 12), word, big);
        const uint64_t filesz = Field(bytes, e + (wide ? 32 : 16), word, big);
        if (filesz == 0)
            continue;
        if (offset > bytes.size() || filesz > bytes.size() - offset || paddr + filesz - 1 > 0xFFFFFFFFu)
            std::abort();
        for (uint64_t k = 0; k < filesz; ++k) {
            const uint64_t address = paddr + k;
            if (address < BufferSize) {
                image[static_cast<size_t>(address)] = static_cast<uint8_t>(bytes[static_cast<size_t>(offset + k)]);
            } else {
                beyond = beyond ? std::min<uint32_t>(*beyond, static_cast<uint32_t>(address))
                                : static_cast<uint32_t>(address);
                break; // the rest lies higher still
            }
        }
    }
}

void CheckLoad(std::string_view bytes)
{
    BufferImage image = StartImage();
    std::optional<uint32_t> beyond = 0x12345678u; // stays when the load is refused
    std::string error;
    if (!LoadElfImage(bytes, image, beyond, error)) {
        if (error.empty() || image != StartImage() || beyond != std::optional<uint32_t>(0x12345678u))
            std::abort();
        return;
    }
    if (!error.empty())
        std::abort();
    BufferImage reference = StartImage();
    std::optional<uint32_t> referenceBeyond;
    ReferenceLoad(bytes, reference, referenceBeyond);
    if (image != reference || beyond != referenceBeyond)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ObjectKind kind = DetectObjectFile(bytes);
    if (kind != ObjectKind::None) {
        const std::string name = ObjectKindName(kind);
        if (name.empty() || ObjectKindHint(kind).compare(0, name.size(), name) != 0)
            std::abort();
    }
    if ((kind == ObjectKind::Elf) != (bytes.substr(0, 4) == "\x7F"
                                                            "ELF"))
        std::abort();
    CheckLoad(bytes);
    if (kind != ObjectKind::Elf)
        CheckLoad("\x7F"
                  "ELF" +
                  std::string(bytes));
    return 0;
}
