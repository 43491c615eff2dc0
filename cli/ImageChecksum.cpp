// CRC-32 and byte sum of an image over the chip's size.
#include "cli/ImageChecksum.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The table of the byte-wise reflected CRC-32, computed at compile time.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Entry i is what eight shifts make of i alone, so one lookup replaces eight bit steps for
        // each byte.
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

uint32_t CrcStep(uint32_t crc, uint8_t byte)
{
    return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

} // namespace

uint32_t ImageChecksum::Crc32Of(std::span<const uint8_t> bytes, uint32_t previous)
{
    // The inversion here undoes the one at the return, so a CRC over two pieces chains: Crc32Of(b,
    // Crc32Of(a)) equals the CRC of a followed by b. A previous of 0 gives the starting register
    // FFFFFFFFh.
    uint32_t crc = ~previous;
    for (uint8_t byte : bytes)
        crc = CrcStep(crc, byte);
    return ~crc;
}

ImageChecksum ImageChecksum::Of(std::span<const uint8_t> image, size_t chipSize)
{
    std::span<const uint8_t> held = image.first(std::min(image.size(), chipSize));
    ImageChecksum result;
    // Inverted back to the raw register, so the padding can be fed in byte by byte without
    // building a chip-sized copy.
    uint32_t crc = ~Crc32Of(held);
    // Overflow is harmless, since only the low 16 bits are kept. A two-byte chip with the image 01
    // sums 01 + FF = 0100h.
    unsigned sum = 0;
    for (uint8_t byte : held)
        sum += byte;
    for (size_t i = held.size(); i < chipSize; ++i) {
        crc = CrcStep(crc, 0xFF);
        sum += 0xFF;
    }
    result.Crc32 = ~crc;
    result.ByteSum = static_cast<uint16_t>(sum & 0xFFFF);
    return result;
}

std::string ImageChecksum::Text() const
{
    char text[40];
    std::snprintf(text, sizeof text, "CRC-32 %08X, sum %04X", static_cast<unsigned>(Crc32),
                  static_cast<unsigned>(ByteSum));
    return text;
}
