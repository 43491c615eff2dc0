// The checksums a production bench compares against its release notes: the
// CRC-32 (the reflected polynomial EDB88320h of zip and the crc32 tool) and the
// 16-bit sum of the bytes, both over the chip's whole size with the cells past
// the image counted as FFh (an erased cell), so an image and the chip programmed
// from it give the same figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct ImageChecksum {
    uint32_t Crc32 = 0;
    uint16_t ByteSum = 0;

    // Over chipSize bytes: the image's first chipSize bytes, FFh past its end.
    static ImageChecksum Of(std::span<const uint8_t> image, size_t chipSize);
    // The CRC-32 of the bytes alone, continuing from an earlier result (0 to start).
    static uint32_t Crc32Of(std::span<const uint8_t> bytes, uint32_t previous = 0);

    // "CRC-32 9ADFC66C, sum DC3C".
    std::string Text() const;
};
