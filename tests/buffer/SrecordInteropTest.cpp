// Intel HEX and Motorola S-records against an independent implementation:
// srec_cat reads what we save, and we load what srec_cat writes, for random
// images in several record sizes.
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/SRecordFile.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Runs a program with arguments (no shell); its exit code, or -1.
int RunProgram(const std::vector<std::string>& args)
{
    return testsupport::RunToEnd(args);
}

bool HaveSrecCat()
{
    // The search of the path runs once per process; later tests use the stored answer.
    static const bool have = testsupport::FindOnPath("srec_cat").has_value();
    return have;
}

// The standard fixes the output of mt19937 for a given seed, so a failing image comes back the
// same on every run and platform.
std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The 0x prefix lets srec_cat read the number as hexadecimal; callers put a minus sign before it
// for a downward offset.
std::string Hex(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", value);
    return buf;
}

class SrecordInteropTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so the base class's SetUp is not run and the test
        // body is left out. GoogleTest still calls TearDown.
        if (!HaveSrecCat())
            GTEST_SKIP() << "srec_cat is not installed";
        ScratchDirTest::SetUp();
    }
    ScriptedUser user;
};

TEST_F(SrecordInteropTest, SrecCatReadsWhatWeSave)
{
    std::string image = RandomBytes(BufferSize, 1);
    std::copy(image.begin(), image.end(), TheBuffer().begin());
    struct Range {
        int first, last;
    };
    // The whole buffer, a range with both ends off any record boundary, the single last byte, and
    // 16 bytes.
    for (Range r : {Range{0, 0x1FFF}, Range{0x0123, 0x1ABC}, Range{0x1FFF, 0x1FFF}, Range{0x0010, 0x001F}}) {
        std::string hex = Path("OUT.HEX"), bin = Path("OUT.BIN");
        ASSERT_TRUE(SaveHex(hex, r.first, r.last, TheBuffer(), User()));
        // A binary file written by srec_cat begins at address 0, so without the negative offset
        // the output would have a filler of r.first bytes in front. Moving the data down to 0
        // leaves just the saved range.
        ASSERT_EQ(RunProgram({"srec_cat", hex, "-intel", "-offset", "-" + Hex(r.first), "-o", bin, "-binary"}), 0);
        EXPECT_EQ(ReadWholeFile(bin),
                  image.substr(static_cast<size_t>(r.first), static_cast<size_t>(r.last - r.first + 1)))
            << Hex(r.first) << "-" << Hex(r.last);
    }
}

TEST_F(SrecordInteropTest, WeLoadWhatSrecCatWrites)
{
    // Three pieces with gaps between them, one ending at the buffer's last byte.
    struct Piece {
        int address;
        size_t size;
    };
    // The last piece ends at 1C01h + 3FFh - 1 = 1FFFh. The sizes are odd, so in the variants with
    // larger records each piece ends in a short one.
    const Piece pieces[] = {{0x0000, 0x0345}, {0x0800, 0x0011}, {0x1C01, 0x03FF}};
    std::vector<std::string> common;
    BufferImage expected;
    // Gaps must read FF after loading, which is also what EraseBuffer has to leave in the buffer.
    expected.fill(0xFF);
    for (size_t i = 0; i < std::size(pieces); ++i) {
        // A seed of its own for each piece, so that pieces loaded at each other's addresses would
        // be noticed.
        std::string data = RandomBytes(pieces[i].size, 10 + static_cast<unsigned>(i));
        std::string name = Path("piece" + std::to_string(i) + ".bin");
        WriteWholeFile(name, data);
        // srec_cat applies a format and an offset to the input file named before them, so these
        // four arguments must stay together and in this order.
        common.insert(common.end(), {name, "-binary", "-offset", Hex(pieces[i].address)});
        std::copy(data.begin(), data.end(), expected.begin() + pieces[i].address);
    }
    struct Variant {
        const char* name;
        std::vector<std::string> options;
    };
    // All but the last variant hold the output to 2 address bytes; leaving that option out is what
    // brings in the type 04 record.
    const Variant variants[] = {
        {"1-byte records", {"-address-length=2", "-output_block_size=1"}},
        {"8-byte records", {"-address-length=2", "-output_block_size=8"}},
        {"16-byte records", {"-address-length=2", "-output_block_size=16"}},
        {"32-byte records", {"-address-length=2", "-output_block_size=32"}},
        {"122-byte records", {"-address-length=2", "-output_block_size=122"}},
        {"with a type 04 record", {"-output_block_size=16"}},
    };
    for (const Variant& v : variants) {
        std::vector<std::string> args = {"srec_cat"};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), {"-o", Path("IN.HEX"), "-intel"});
        // The options shape the output, so they follow the output file and its format.
        args.insert(args.end(), v.options.begin(), v.options.end());
        ASSERT_EQ(RunProgram(args), 0) << v.name;
        // The buffer and the recorded messages outlive a round. Without clearing both, bytes from
        // the variant before could hide ones this load missed, and an old message would count
        // against it.
        EraseBuffer();
        user.ClearRecord();
        EXPECT_TRUE(LoadHex(Path("IN.HEX"), TheBuffer(), User())) << v.name;
        EXPECT_TRUE(user.messages.empty()) << v.name;
        EXPECT_EQ(TheBuffer(), expected) << v.name;
    }
}

TEST_F(SrecordInteropTest, DataBeyondTheBufferFromSrecCatIsReportedAndDropped)
{
    std::string data = RandomBytes(0x200, 7);
    // Placed at 1F00h, the 200h bytes reach 20FFh: the first 100h fit and the other 100h lie
    // beyond the buffer.
    WriteWholeFile(Path("top.bin"), data);
    ASSERT_EQ(RunProgram({"srec_cat", Path("top.bin"), "-binary", "-offset", "0x1F00", "-o", Path("TOP.HEX"), "-intel",
                          "-address-length=2", "-output_block_size=32"}),
              0);
    // Dropping data is no failure: the load returns true and gives exactly one message.
    EXPECT_TRUE(LoadHex(Path("TOP.HEX"), TheBuffer(), User()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(13062)});
    // char may be signed, so a byte FFh could compare as -1 with 255; the cast puts both sides in
    // the same range.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x100, TheBuffer().begin() + 0x1F00,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    // The first dropped byte, at 2000h, would land here if addresses wrapped. The test does not
    // erase the buffer itself, so it needs FF there from the start.
    EXPECT_EQ(TheBuffer()[0], 0xFF);
}

// ---- Motorola S-records

std::string Part(const std::string& image, int first, int last)
{
    // Both ends are included, hence the + 1: 0010h to 002Fh gives 32 bytes.
    return image.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

struct SaveRange {
    int first, last;
};
// The last range is 33 bytes, one more than a full record, so a record with a single byte follows.
// The one before it fills exactly one record that starts off a multiple of 32.
const SaveRange SaveRanges[] = {{0, 0x1FFF}, {0x0123, 0x1ABC}, {0x1FFF, 0x1FFF}, {0x0010, 0x002F}, {0x0000, 0x0020}};

TEST_F(SrecordInteropTest, SrecCatReadsTheSRecordsWeSave)
{
    std::string image = RandomBytes(BufferSize, 2);
    std::copy(image.begin(), image.end(), TheBuffer().begin());
    for (SaveRange r : SaveRanges) {
        std::string srec = Path("OUT.S19"), bin = Path("OUT.BIN");
        ASSERT_TRUE(SaveSRecords(srec, r.first, r.last, TheBuffer(), User()));
        ASSERT_EQ(RunProgram({"srec_cat", srec, "-motorola", "-offset", "-" + Hex(r.first), "-o", bin, "-binary"}), 0);
        EXPECT_EQ(ReadWholeFile(bin), Part(image, r.first, r.last)) << Hex(r.first) << "-" << Hex(r.last);
    }
}

// Given our header text and a start address, srec_cat writes our file byte for
// byte: the same record size, the same count and end records. (From a first
// address off a multiple of 32 it later moves its records onto multiples of 32.)
TEST_F(SrecordInteropTest, WeWriteWhatSrecCatWrites)
{
    std::string image = RandomBytes(BufferSize, 3);
    BufferImage buffer;
    std::copy(image.begin(), image.end(), buffer.begin());
    // The ranges from 1FFFh and 0010h start off a multiple of 32 but fit in one record, so there
    // is no later record for srec_cat to move. The range to 1ABCh ends in a short record of 29
    // bytes.
    const SaveRange ranges[] = {{0, 0x1FFF}, {0x0020, 0x1ABC}, {0x1FE0, 0x1FFF}, {0x1FFF, 0x1FFF}, {0x0010, 0x002F}};
    for (SaveRange r : ranges) {
        // The file holds only the range and begins at its first byte, so the offset below moves it
        // up to r.first.
        WriteWholeFile(Path("in.bin"), Part(image, r.first, r.last));
        // The start address is given because srec_cat writes no end record by default, while
        // SRecordText ends with one.
        ASSERT_EQ(RunProgram({"srec_cat", Path("in.bin"), "-binary", "-offset", Hex(r.first), "-header", "VEL52",
                              "-execution-start-address=0", "-o", Path("REF.S19"), "-motorola"}),
                  0);
        EXPECT_EQ(SRecordText(buffer, r.first, r.last), ReadWholeFile(Path("REF.S19")))
            << Hex(r.first) << "-" << Hex(r.last);
    }
}

TEST_F(SrecordInteropTest, WeLoadTheSRecordsSrecCatWrites)
{
    // Three pieces with gaps between them, one ending at the buffer's last byte.
    struct Piece {
        int address;
        size_t size;
    };
    const Piece pieces[] = {{0x0000, 0x0345}, {0x0800, 0x0011}, {0x1C01, 0x03FF}};
    std::vector<std::string> common;
    BufferImage expected;
    expected.fill(0xFF);
    for (size_t i = 0; i < std::size(pieces); ++i) {
        std::string data = RandomBytes(pieces[i].size, 20 + static_cast<unsigned>(i));
        std::string name = Path("piece" + std::to_string(i) + ".bin");
        WriteWholeFile(name, data);
        common.insert(common.end(), {name, "-binary", "-offset", Hex(pieces[i].address)});
        std::copy(data.begin(), data.end(), expected.begin() + pieces[i].address);
    }
    struct Variant {
        const char* name;
        std::vector<std::string> options;
    };
    // The first variant passes the strict rules because a closing count stands in for the end
    // record. The start address 0x30 belongs to the end record and is no data, so the same image
    // is expected.
    const Variant variants[] = {
        {"srec_cat's defaults: no end record, a count last", {}},
        {"S2 records", {"-address-length=3"}},
        {"S3 records and an S7 end", {"-address-length=4", "-execution-start-address=0"}},
        {"1-byte records", {"-output_block_size=1"}},
        {"16-byte records and an S9 end", {"-output_block_size=16", "-execution-start-address=0x30"}},
        {"250-byte records", {"-output_block_size=250"}},
        {"CR LF line ends", {"-crlf"}},
    };
    for (const Variant& v : variants) {
        std::vector<std::string> args = {"srec_cat"};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), {"-o", Path("IN.S19"), "-motorola"});
        args.insert(args.end(), v.options.begin(), v.options.end());
        ASSERT_EQ(RunProgram(args), 0) << v.name;
        std::string text = ReadWholeFile(Path("IN.S19"));
        EXPECT_TRUE(LooksLikeSRecords(text)) << v.name;
        // A fresh image for each variant, so nothing is carried over from the round before.
        BufferImage image;
        image.fill(0xFF);
        std::optional<uint32_t> beyond;
        RecordProblem problem;
        EXPECT_TRUE(LoadSRecordText(text, StrictRecords, image, beyond, problem))
            << v.name << ": " << RecordProblemText(problem);
        EXPECT_EQ(image, expected) << v.name;
        // The highest piece ends at 1FFFh, so no address may be reported in any record size.
        EXPECT_FALSE(beyond.has_value()) << v.name;
    }
}

TEST_F(SrecordInteropTest, SRecordDataBeyondTheBufferFromSrecCatAreReported)
{
    std::string data = RandomBytes(0x200, 8);
    WriteWholeFile(Path("top.bin"), data);
    ASSERT_EQ(
        RunProgram({"srec_cat", Path("top.bin"), "-binary", "-offset", "0x1F00", "-o", Path("TOP.S19"), "-motorola"}),
        0);
    BufferImage image;
    image.fill(0xFF);
    std::optional<uint32_t> beyond;
    RecordProblem problem;
    // Loads the text directly, so the dropped part shows as an address in beyond and not as a
    // message to the user.
    ASSERT_TRUE(LoadSRecordText(ReadWholeFile(Path("TOP.S19")), StrictRecords, image, beyond, problem));
    // The data start at 1F00h and 100h bytes fit, so the first one left out is at 2000h.
    EXPECT_EQ(beyond, std::optional<uint32_t>(0x2000));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x100, image.begin() + 0x1F00,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    EXPECT_EQ(image[0], 0xFF);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
