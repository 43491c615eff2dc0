// The resource container: exact layout, round trip, the trailer of an executable,
// and damaged files that must be refused without reading outside their bytes.
#include "resfile/ResourceFile.h"
#include "tests/resfile/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using Status = ResourceFile::Status;

// Wraps ResourceFile::Compose for items expected to be valid: a failure is recorded with the
// composer's error text, and an empty vector takes the place of the missing bytes.
std::vector<uint8_t> Compose(std::vector<ResourceItem> items)
{
    std::string error;
    auto bytes = ResourceFile::Compose(std::move(items), error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(std::vector<uint8_t>{});
}

Status OpenBytes(ResourceFile& file, const std::vector<uint8_t>& bytes)
{
    return file.Open(std::make_unique<MemorySource>(bytes), 0, bytes.size());
}

std::vector<ResourceItem> SmallItems()
{
    return {{"b", 7, {1, 2}}, {"Ab", 0x1234, {}}, {"a", 52, {9}}};
}

} // namespace

TEST(ResourceFileLayout, HeaderItemsAndSortedIndexAreLaidOutExactly)
{
    const std::vector<uint8_t> expected = {
        'F',  'B',  'P', 'R', 0x32, 0, 0, 0, 0x15, 0,   0,   0, // signature, size 50, index at 21
        0x34, 0x12,                                             // "Ab" at 12: type only
        0x34, 0x00, 9,                                          // "a" at 14
        0x07, 0x00, 1,   2,                                     // "b" at 17
        3,    0,    8,   0,   8,    0,                          // count 3, limit 8, delta 8
        12,   0,    0,   0,   2,    0, 0, 0, 2,    'A', 'b',    // capitals sort first
        14,   0,    0,   0,   3,    0, 0, 0, 1,    'a', 17,  0, 0, 0, 4, 0, 0, 0, 1, 'b',
    };
    EXPECT_EQ(Compose(SmallItems()), expected);
}

TEST(ResourceFileLayout, LimitGrowsInStepsOfTheDelta)
{
    std::vector<ResourceItem> items;
    // Twenty empty items put the index at 12 + 20 * 2 = 52, so two bytes of its position are
    // enough to find it. The limit is the count rounded up to a multiple of 8: 20 becomes 24.
    for (int i = 0; i < 20; ++i)
        items.push_back({"k" + std::to_string(100 + i), 1, {}});
    const auto bytes = Compose(items);
    const size_t index = bytes[8] | bytes[9] << 8;
    EXPECT_EQ(bytes[index] | bytes[index + 1] << 8, 20);
    EXPECT_EQ(bytes[index + 2] | bytes[index + 3] << 8, 24);
    EXPECT_EQ(bytes[index + 4] | bytes[index + 5] << 8, 8);
}

TEST(ResourceFileLayout, KeysCompareAsUnsignedBytes)
{
    // Capitals come before small letters and a prefix before the longer key. Compared as a signed
    // char, E6h would be negative and sort before "a". Equal keys are not less than each other,
    // which a sort needs.
    EXPECT_TRUE(ResourceFile::KeyLess("Palettes", "ic3D_7400"));
    EXPECT_TRUE(ResourceFile::KeyLess("Z", "a"));
    EXPECT_TRUE(ResourceFile::KeyLess("a", "\xE6"));
    EXPECT_TRUE(ResourceFile::KeyLess("ic", "icCOM"));
    EXPECT_FALSE(ResourceFile::KeyLess("icCOM", "icCOM"));
}

TEST(ResourceFileLayout, ComposeRefusesDuplicateAndOverlongKeys)
{
    std::string error;
    // The two items differ in type, yet the key alone decides. An index entry stores the key
    // length in one byte: 255 fits, 256 does not.
    EXPECT_FALSE(ResourceFile::Compose({{"x", 1, {}}, {"x", 2, {}}}, error));
    EXPECT_NE(error.find("duplicate"), std::string::npos);
    EXPECT_FALSE(ResourceFile::Compose({{std::string(256, 'k'), 1, {}}}, error));
    EXPECT_TRUE(ResourceFile::Compose({{std::string(255, 'k'), 1, {}}}, error));
}

TEST(ResourceFileReading, RoundTripGivesEveryItemBack)
{
    // The fixed seed gives the same items on each run. 7919 shares no factor with 1000, so the 40
    // keys differ (key0, key919, key838 and so on), as Compose refuses duplicates. Data runs from
    // 0 to 599 bytes.
    std::mt19937 random(52);
    std::vector<ResourceItem> items;
    for (int i = 0; i < 40; ++i) {
        ResourceItem item{"key" + std::to_string(i * 7919 % 1000), static_cast<uint16_t>(random()), {}};
        item.Data.resize(random() % 600);
        for (uint8_t& b : item.Data)
            b = static_cast<uint8_t>(random());
        items.push_back(item);
    }
    ResourceFile file;
    ASSERT_EQ(OpenBytes(file, Compose(items)), Status::Ok);
    ASSERT_EQ(file.Index().size(), items.size());
    for (const ResourceItem& item : items) {
        const auto read = file.Read(item.Key);
        ASSERT_TRUE(read) << item.Key;
        EXPECT_EQ(read->Type, item.Type);
        EXPECT_EQ(read->Data, item.Data);
    }
    EXPECT_FALSE(file.Read("missing"));
    EXPECT_FALSE(file.Read("KEY0")) << "keys are compared exactly";
}

TEST(ResourceFileReading, FindsItemsOfAnIndexThatIsNotSorted)
{
    auto bytes = Compose({{"a", 1, {10}}, {"b", 2, {20}}});
    // Swap the two entries: "a" (position 12) and "b" (position 15) exchange places.
    const size_t index = bytes[8] | bytes[9] << 8;
    // Each entry is 10 bytes: position 4, size 4, key length 1, key 1. Behind the 6-byte index
    // header they lie at 6 to 15 and 16 to 25. Both are copied out first, since writing one back
    // overwrites the other.
    std::vector<uint8_t> first(bytes.begin() + index + 6, bytes.begin() + index + 16);
    std::vector<uint8_t> second(bytes.begin() + index + 16, bytes.begin() + index + 26);
    std::copy(second.begin(), second.end(), bytes.begin() + index + 6);
    std::copy(first.begin(), first.end(), bytes.begin() + index + 16);
    ResourceFile file;
    ASSERT_EQ(OpenBytes(file, bytes), Status::Ok);
    EXPECT_EQ(file.Index()[0].Key, "b");
    ASSERT_TRUE(file.Read("a"));
    EXPECT_EQ(file.Read("a")->Data, std::vector<uint8_t>{10});
    EXPECT_EQ(file.Read("b")->Data, std::vector<uint8_t>{20});
}

TEST(ResourceFileReading, FileWithoutSignatureOpensWithAnEmptyIndex)
{
    ResourceFile file;
    // These 14 bytes are longer than a container header, so the missing signature decides and not
    // the length. Such a source still counts as open, with no items.
    EXPECT_EQ(OpenBytes(file, {'M', 'Z', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Status::NoSignature);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Index().empty());
    EXPECT_FALSE(file.Read("Strings"));
    EXPECT_EQ(OpenBytes(file, {}), Status::NoSignature);
}

TEST(ResourceFileReading, BytesAfterTheContainerAreIgnored)
{
    auto bytes = Compose(SmallItems());
    bytes.insert(bytes.end(), 100, 0xEE);
    ResourceFile file;
    ASSERT_EQ(OpenBytes(file, bytes), Status::Ok);
    EXPECT_EQ(file.Read("b")->Data, (std::vector<uint8_t>{1, 2}));
}

TEST(ResourceFileDamage, EveryTruncationIsRefused)
{
    const auto whole = Compose(SmallItems());
    // Fewer than four bytes cannot hold the signature. From four on it is there and the rest falls
    // short: at length 57 the size field still asks for 50 + 8 = 58.
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        ResourceFile file;
        const Status status = OpenBytes(file, cut);
        EXPECT_NE(status, Status::Ok) << "length " << length;
        EXPECT_EQ(status, length < 4 ? Status::NoSignature : Status::Damaged) << "length " << length;
        EXPECT_FALSE(file.Read("a"));
    }
}

TEST(ResourceFileDamage, InconsistentHeadersAndIndexesAreRefused)
{
    const auto whole = Compose(SmallItems());
    const size_t index = 21;
    struct Case {
        const char* What;
        size_t At;
        uint32_t Value;
        int Width; // bytes
    };
    // The offsets behind index point at the first entry, "Ab": position at + 6, size at + 10, key
    // length at + 14. An index at 58 - 3 = 55 leaves 3 of its 6 header bytes, and an item size of
    // 1 is below the two-byte type word.
    const Case cases[] = {
        {"resource size beyond the file", 4, 0xFFFFFFF0u, 4},
        {"index position beyond the file", 8, 0xFFFFFFF0u, 4},
        {"index position inside the header", 8, 4, 4},
        {"index header cut by the end", 8, static_cast<uint32_t>(whole.size() - 3), 4},
        {"count larger than any collection", index, 0xFFFF, 2},
        {"count larger than the entries there", index, 500, 2},
        {"item position beyond the container", index + 6, 0x7FFFFFFF, 4},
        {"item position inside the header", index + 6, 3, 4},
        {"item size beyond the container", index + 10, 0xFFFFFFFFu, 4},
        {"item without its type word", index + 10, 1, 4},
        {"key longer than the bytes left", index + 14, 0xFF, 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one damaged field alone must cause the refusal.
        auto bytes = whole;
        for (int i = 0; i < c.Width; ++i)
            bytes[c.At + i] = static_cast<uint8_t>(c.Value >> (8 * i));
        ResourceFile file;
        EXPECT_EQ(OpenBytes(file, bytes), Status::Damaged) << c.What;
        EXPECT_TRUE(file.Index().empty()) << c.What;
        EXPECT_FALSE(file.Read("a")) << c.What;
    }
}

TEST(ResourceFileDamage, ContainerRangeOutsideTheSourceIsRefused)
{
    const auto bytes = Compose(SmallItems());
    ResourceFile file;
    // The first range ends at 10 + 58 = 68, past the 58 bytes. In the second, start plus length
    // wraps around 64 bits to 3, which a plain comparison of the sum with the size would let
    // through.
    EXPECT_EQ(file.Open(std::make_unique<MemorySource>(bytes), 10, bytes.size()), Status::Damaged);
    EXPECT_EQ(file.Open(std::make_unique<MemorySource>(bytes), UINT64_MAX - 4, 8), Status::Damaged);
    EXPECT_EQ(file.Open(nullptr, 0, 0), Status::Damaged);
}

// --- the executable's trailer -------------------------------------------------------------

TEST(ResourceTrailer, ContainerIsFoundBehindTheProgram)
{
    std::vector<uint8_t> program(1000, 0x7F);
    const auto container = Compose(SmallItems());
    const auto trailer = ResourceFile::Trailer(1000, static_cast<uint32_t>(container.size()));
    ASSERT_EQ(trailer.size(), ResourceFile::TrailerSize);
    program.insert(program.end(), container.begin(), container.end());
    program.insert(program.end(), trailer.begin(), trailer.end());

    MemorySource source(program);
    uint64_t start = 0;
    uint64_t length = 0;
    ASSERT_EQ(ResourceFile::FindTrailer(source, start, length), ResourceFile::TrailerStatus::Found);
    EXPECT_EQ(start, 1000u);
    EXPECT_EQ(length, container.size());

    ResourceTest::ScratchCurrentDirectory scratch;
    ResourceTest::WriteBytes("program", program);
    ResourceFile file;
    ASSERT_EQ(file.OpenAppended("program"), Status::Ok);
    EXPECT_EQ(file.Read("a")->Data, std::vector<uint8_t>{9});
}

TEST(ResourceTrailer, ProgramWithoutTrailerHasNoResources)
{
    ResourceTest::ScratchCurrentDirectory scratch;
    // Even a container at the very start does not count: only the trailer finds it.
    ResourceTest::WriteBytes("program", Compose(SmallItems()));
    ResourceFile file;
    EXPECT_EQ(file.OpenAppended("program"), Status::NoSignature);
    EXPECT_TRUE(file.Index().empty());
    ResourceTest::WriteBytes("tiny", {1, 2, 3});
    EXPECT_EQ(file.OpenAppended("tiny"), Status::NoSignature);
}

TEST(ResourceTrailer, TrailerThatDoesNotFitTheFileIsDamage)
{
    ResourceTest::ScratchCurrentDirectory scratch;
    const auto container = Compose(SmallItems());
    struct Case {
        uint32_t Start;
        uint32_t Length;
    };
    for (const Case c : {Case{0, 5}, Case{0xFFFFFFF0u, 0x20}, Case{200, 0xFFFFFFFFu}}) {
        std::vector<uint8_t> program(200, 0);
        program.insert(program.end(), container.begin(), container.end());
        const auto trailer = ResourceFile::Trailer(c.Start, c.Length);
        program.insert(program.end(), trailer.begin(), trailer.end());
        ResourceTest::WriteBytes("program", program);
        ResourceFile file;
        EXPECT_EQ(file.OpenAppended("program"), Status::Damaged) << c.Start << " " << c.Length;
    }
}

TEST(ResourceTrailer, MissingFilesCannotBeOpened)
{
    ResourceTest::ScratchCurrentDirectory scratch;
    ResourceFile file;
    EXPECT_EQ(file.OpenAppended("no-such-program"), Status::Damaged);
    EXPECT_EQ(file.OpenStandalone("NO-SUCH.RES"), Status::Damaged);
    EXPECT_FALSE(file.IsOpen());
}

} // namespace VEL52_UNIT
} // namespace
