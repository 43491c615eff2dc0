// The image's checksums against values from zlib's crc32 and a plain byte sum,
// and the blocks an image needs on an erased chip.
#include "cli/ImageChecksum.h"
#include "cli/ImageExtent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The values come from python3: zlib.crc32(data) and sum(data) & 0xFFFF.
TEST(ImageChecksum, MatchesTheUsualCrc32AndByteSum)
{
    EXPECT_EQ(ImageChecksum::Crc32Of(Bytes("123456789")), 0xCBF43926u) << "the CRC-32 check value";
    EXPECT_EQ(ImageChecksum::Crc32Of({}), 0u);
    EXPECT_EQ(ImageChecksum::Crc32Of(Bytes("56789"), ImageChecksum::Crc32Of(Bytes("1234"))), 0xCBF43926u)
        << "continued in pieces";

    const std::vector<uint8_t> program = {0x02, 0x00, 0x30, 0x75, 0x90};
    std::vector<uint8_t> counting(1024);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);
    struct Case {
        std::vector<uint8_t> image;
        size_t chipSize;
        uint32_t crc;
        uint16_t sum;
    } cases[] = {
        {{}, 8192, 0xB4293435, 0xE000}, // an empty image: an erased AT89C52
        {{}, 4096, 0xF154670A, 0xF000},
        {program, 8192, 0x9ADFC66C, 0xDC3C}, // FF-padded to the chip
        {counting, 2048, 0x906F6E8A, 0xFA00},
    };
    for (const Case& c : cases) {
        ImageChecksum checksum = ImageChecksum::Of(c.image, c.chipSize);
        EXPECT_EQ(checksum.Crc32, c.crc) << c.chipSize;
        EXPECT_EQ(checksum.ByteSum, c.sum) << c.chipSize;
    }
    std::vector<uint8_t> longer = program;
    longer.resize(9000, 0x00);
    EXPECT_EQ(ImageChecksum::Of(longer, 5).Crc32, ImageChecksum::Crc32Of(program)) << "cut to the chip's size";
    EXPECT_EQ(ImageChecksum::Of(program, 8192).Text(), "CRC-32 9ADFC66C, sum DC3C");
}

TEST(ImageExtent, OnlyTheTrailingBlankBlocksAreLeftOut)
{
    std::vector<uint8_t> chip(8192, 0xFF);
    EXPECT_EQ(ImageExtent::BlocksToWrite(chip, 8192), 0) << "nothing to write";
    EXPECT_EQ(ImageExtent::BlocksOfChip(8192), 128);
    EXPECT_EQ(ImageExtent::BlocksOfChip(1024), 16);

    struct Case {
        size_t lastUsed; // the one byte not FFh
        int blocks;
    } cases[] = {{0, 1}, {63, 1}, {64, 2}, {173, 3}, {8191, 128}, {4095, 64}};
    for (const Case& c : cases) {
        std::vector<uint8_t> image(8192, 0xFF);
        image[c.lastUsed] = 0x00;
        EXPECT_EQ(ImageExtent::BlocksToWrite(image, 8192), c.blocks) << c.lastUsed;
    }

    std::vector<uint8_t> gap(8192, 0xFF);
    gap[0] = 0x02;
    gap[0x1000] = 0x22; // a blank middle stays in: writes go in succession
    EXPECT_EQ(ImageExtent::BlocksToWrite(gap, 8192), 65);
    EXPECT_EQ(ImageExtent::BlocksToWrite(gap, 4096), 1) << "bytes past the chip are not looked at";
    std::vector<uint8_t> shortImage(174, 0x11); // a 174-byte program
    EXPECT_EQ(ImageExtent::BlocksToWrite(shortImage, 8192), 3);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
