// Motorola S-records: reading with the check's line and cause, the strict rules,
// data beyond the buffer, telling them by their look, and the file written.
#include "buffer/SRecordFile.h"
#include "buffer/Buffer.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Tests S-record reading and writing from both sides. SRec builds records with the right count and
// checksum, Lines joins them into a text, and LoadSRecordText reads that text into an image under
// a given strictness, handing back the problem found or the lowest address beyond the buffer. A
// table of ReadCase rows drives the error checks, while Load serves the tests that look at the
// resulting bytes. SRecordText is held against fixed lines and loaded again, and the save tests
// then compare the file on disk with it.
int AddressBytesOf(int type)
{
    // The types not listed (0, 1, 4, 5 and 9) get 2 bytes. For S5 and S6 the field holds the
    // number of data records rather than an address.
    return type == 2 || type == 6 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 2;
}

// An S-record of its type's address size with `data`, its checksum right.
std::string SRec(int type, uint32_t address, const std::vector<int>& data = {})
{
    char buf[8];
    std::string record = "S" + std::to_string(type);
    int sum = 0;
    // Count, address and data all pass through here, because each of them belongs to the checksum
    // as well as to the text.
    auto hex2 = [&](int v) {
        std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
        record += buf;
        sum += v & 0xFF;
    };
    const int addressBytes = AddressBytesOf(type);
    // The count covers the address, the data and the checksum byte. An S1 record can so hold at
    // most 252 data bytes: 2 + 252 + 1 is 255.
    hex2(addressBytes + static_cast<int>(data.size()) + 1);
    for (int i = addressBytes - 1; i >= 0; --i)
        hex2(static_cast<int>(address >> (8 * i)));
    for (int v : data)
        hex2(v);
    // The checksum is the low byte of the inverted sum. For SRec(1, 0x0010, {1, 2, 3, 4}) the
    // bytes 07 00 10 01 02 03 04 add up to 21h, which gives DE.
    hex2(~sum);
    return record;
}

// With the default step all bytes are equal; otherwise they count up and wrap at 256. Bytes(7,
// 0x63, 1) gives 63h to 69h.
std::vector<int> Bytes(int count, int value, int step = 0)
{
    std::vector<int> bytes;
    for (int k = 0; k < count; ++k)
        bytes.push_back((value + k * step) & 0xFF);
    return bytes;
}

// The last line gets a line end too, so a case that needs a text without one appends its last
// record by hand.
std::string Lines(std::initializer_list<std::string> lines, const char* lineEnd = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + lineEnd;
    return text;
}

const std::string Header = "S00600004844521B"; // "HDR"
const std::string End = "S9030000FC";
// Comes out as S107001001020304DE; the WrongChecksum case is this record with DF at its end.
const std::string Data = SRec(1, 0x0010, {1, 2, 3, 4});

struct ReadCase {
    const char* name;
    std::string text;
    RecordStrictness strict;
    int line; // 0: the text loads
    // Compared word for word with the problem's cause, so it must be empty when the text loads.
    std::string cause;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase; without it a failing case is printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SRecordCheckTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SRecordCheckTest, NamesTheLineAndTheCause)
{
    const ReadCase& c = GetParam();
    BufferImage image;
    image.fill(0x5A);
    const BufferImage before = image;
    std::optional<uint32_t> beyond;
    RecordProblem problem;
    EXPECT_EQ(LoadSRecordText(c.text, c.strict, image, beyond, problem), c.line == 0);
    EXPECT_EQ(problem.Line, c.line);
    EXPECT_EQ(problem.Cause, c.cause);
    if (c.line != 0) {
        EXPECT_EQ(image, before) << "a refused file changes nothing";
    }
}

constexpr RecordStrictness Lenient = LenientRecords;
// The table shows what this adds: a missing end, an S4 record and an overlap with other data are
// refused here but pass as Lenient. Errors in checksum, length, digits or count are expected even
// under Lenient.
constexpr RecordStrictness Strict = StrictRecords;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SRecordCheckTest, ::testing::Values(
    ReadCase{"GoodFile", Lines({Header, Data, "S5030001FB", End}), Strict, 0, ""},
    ReadCase{"CrLfLineEnds", Lines({Header, Data, End}, "\r\n"), Strict, 0, ""},
    ReadCase{"CrLineEnds", Lines({Header, Data, End}, "\r"), Strict, 0, ""},
    ReadCase{"LastLineWithoutLineEnd", Lines({Data}) + End, Strict, 0, ""},
    ReadCase{"SmallLetters", Lines({"s1070010010203"}), Lenient, 1, "no 'S' at the start"},
    ReadCase{"SmallLetterDigits", Lines({"S1130000000102030405060708090a0b0c0d0e0f74", End}), Strict, 0, ""},
    ReadCase{"EmptyLinesAnywhere", "\n" + Lines({Data, "", End, "", ""}), Strict, 0, ""},
    ReadCase{"ByteOrderMark", "\xEF\xBB\xBF" + Lines({Data, End}), Strict, 0, ""},
    ReadCase{"WrongChecksum", Lines({Header, "S107001001020304DF", End}), Lenient, 2, "checksum DF, expected DE"},
    ReadCase{"WrongHeaderChecksum", Lines({"S00600004844521C"}), Lenient, 1, "checksum 1C, expected 1B"},
    ReadCase{"NoS", Lines({Data, ":0400000001020304F2"}), Lenient, 2, "no 'S' at the start"},
    ReadCase{"TypeNoDigit", Lines({"SX030000FC"}), Lenient, 1, "not a record type 'X'"},
    ReadCase{"NotHex", Lines({"S1070010010G0304DD"}), Lenient, 1, "not a hex digit 'G'"},
    ReadCase{"TrailingSpace", Lines({Data + " "}), Lenient, 1, "not a hex digit ' '"},
    ReadCase{"ControlCharacter", Lines({"S107\x01" "0010"}), Lenient, 1, "not a hex digit (byte 01h)"},
    ReadCase{"NoCount", Lines({"S1"}), Lenient, 1, "record too short"},
    ReadCase{"ShortForItsCount", Lines({"S10700100102"}), Lenient, 1, "record too short for its count"},
    ReadCase{"LongerThanItsCount", Lines({Data + "00"}), Lenient, 1, "record longer than its count"},
    ReadCase{"NoRoomForTheAddress", Lines({"S10200FD"}), Lenient, 1, "record too short for its address"},
    ReadCase{"LongestRecord", Lines({SRec(1, 0, Bytes(252, 7)), End}), Strict, 0, ""},
    ReadCase{"LongerLine", Lines({SRec(1, 0, Bytes(252, 7)) + "0"}), Lenient, 1, "line longer than 514 characters"},

    // Counts.
    ReadCase{"CountOfTwo", Lines({Data, Data, "S5030002FA", End}), Strict, 0, ""},
    ReadCase{"WrongCount", Lines({Data, "S5030002FA", End}), Lenient, 2, "record count 2, but 1 data records before it"},
    ReadCase{"Count24Bit", Lines({Data, SRec(6, 1), End}), Strict, 0, ""},
    ReadCase{"HeaderIsNoDataRecord", Lines({Header, SRec(5, 0), End}), Strict, 0, ""},

    // The end.
    ReadCase{"S7End", Lines({SRec(3, 0x10, {1}), SRec(7, 0)}), Strict, 0, ""},
    ReadCase{"S8End", Lines({SRec(2, 0x10, {1}), SRec(8, 0)}), Strict, 0, ""},
    ReadCase{"RecordAfterTheEnd", Lines({Data, End, Data}), Lenient, 3, "line after the end record"},
    ReadCase{"NoEndLenient", Lines({Header, Data}), Lenient, 0, ""},
    ReadCase{"NoEndStrict", Lines({Header, Data}), Strict, 3, "no end record: the file stops early"},
    ReadCase{"NoEndAfterACountStrict", Lines({Header, Data, "S5030001FB", Data}), Strict, 5,
             "no end record: the file stops early"},
    // What srec_cat writes for a binary image: no end record, a count last.
    ReadCase{"CountLastStrict", Lines({Header, Data, "S5030001FB"}), Strict, 0, ""},
    ReadCase{"EmptyTextStrict", "", Strict, 1, "no end record: the file stops early"},

    // Types.
    ReadCase{"S4Lenient", Lines({SRec(4, 0), End}), Lenient, 0, ""},
    ReadCase{"S4Strict", Lines({Data, SRec(4, 0), End}), Strict, 2, "unknown record type S4"},

    // Overlaps.
    ReadCase{"OverlapStrict", Lines({Header, SRec(1, 0x10, Bytes(16, 1)), SRec(1, 0x10, Bytes(16, 2)), End}), Strict, 3,
             "writes 0010h-001Fh over line 2 with other data"},
    ReadCase{"OverlapLenient", Lines({SRec(1, 0x10, Bytes(16, 1)), SRec(1, 0x10, Bytes(16, 2)), End}), Lenient, 0, ""},
    ReadCase{"SameDataAgain", Lines({SRec(1, 0x10, Bytes(16, 1)), SRec(3, 0x18, Bytes(8, 1)), End}), Strict, 0, ""},
    ReadCase{"OverlapAcrossAddressSizes", Lines({SRec(1, 0x10, Bytes(16, 1)), SRec(2, 0x1E, Bytes(4, 3)), End}), Strict, 2,
             "writes 001Eh-001Fh over line 1 with other data"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });
// clang-format on

struct Loaded {
    bool ok = false;
    BufferImage image;
    std::optional<uint32_t> beyond;
    RecordProblem problem;
};

// Returns the result of a failed load as well, so callers assert ok before they look at the image.
Loaded Load(const std::string& text, const RecordStrictness& strict = StrictRecords)
{
    Loaded result;
    // Set before loading, since bytes the text does not supply keep what the image held.
    result.image.fill(0xFF);
    result.ok = LoadSRecordText(text, strict, result.image, result.beyond, result.problem);
    return result;
}

TEST(SRecordLoad, DataGoToTheirAddressesOfEverySize)
{
    // Mixes 2, 3 and 4 byte addresses in one file that ends with S9, which the strict rules must
    // accept. 1FFFh is the buffer's last byte.
    Loaded r = Load(Lines({Header, SRec(1, 0x0010, {1, 2}), SRec(2, 0x000100, {3}), SRec(3, 0x00001FFF, {4}), End}));
    ASSERT_TRUE(r.ok) << RecordProblemText(r.problem);
    BufferImage expected;
    expected.fill(0xFF);
    expected[0x10] = 1, expected[0x11] = 2, expected[0x100] = 3, expected[0x1FFF] = 4;
    EXPECT_EQ(r.image, expected);
    EXPECT_FALSE(r.beyond.has_value());
}

TEST(SRecordLoad, BytesTheFileDoesNotSupplyStay)
{
    BufferImage image;
    image.fill(0xA5);
    std::optional<uint32_t> beyond;
    RecordProblem problem;
    // Zeros count as supplied data: 0800h must change from A5 to 00, while the neighbours on both
    // sides keep A5.
    ASSERT_TRUE(LoadSRecordText(Lines({SRec(1, 0x800, {0, 0}), End}), StrictRecords, image, beyond, problem));
    EXPECT_EQ(image[0x7FF], 0xA5);
    EXPECT_EQ(image[0x800], 0x00);
    EXPECT_EQ(image[0x802], 0xA5);
}

TEST(SRecordLoad, LaterRecordsWinWhenOverlapsAreAllowed)
{
    // The first record writes 1 to 0010h and 0011h, then the second puts 2 at 0011h. There is no
    // end record either, which Lenient lets pass.
    Loaded r = Load(Lines({SRec(1, 0x10, {1, 1}), SRec(1, 0x11, {2})}), LenientRecords);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image[0x10], 1);
    EXPECT_EQ(r.image[0x11], 2);
}

TEST(SRecordLoad, DataBeyondTheBufferAreLeftOutAndTheirFirstAddressGiven)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<uint32_t> beyond;
    };
    // The second case gives its lowest address last, so the first one met is not enough. The two
    // at the top of the 32-bit range end at 2^32, where a 32-bit end address would wrap to 0. An
    // empty record at 2000h has no byte to leave out.
    const Case cases[] = {
        {"straddling 2000h", Lines({SRec(1, 0x1FF0, Bytes(32, 0x11)), End}), 0x2000},
        {"lowest of several", Lines({SRec(3, 0x12345678, {1}), SRec(1, 0x4000, {2}), SRec(2, 0x3000, {3}), End}),
         0x3000},
        {"at the very top", Lines({SRec(3, 0xFFFFFFF0, Bytes(16, 9)), End}), 0xFFFFFFF0},
        {"last byte of all", Lines({SRec(3, 0xFFFFFFFF, {9}), End}), 0xFFFFFFFF},
        {"empty data record at 2000h", Lines({SRec(1, 0x2000), End}), std::nullopt},
        {"ending at 1FFFh", Lines({SRec(1, 0x1FF0, Bytes(16, 0x11)), End}), std::nullopt},
    };
    for (const Case& c : cases) {
        Loaded r = Load(c.text);
        ASSERT_TRUE(r.ok) << c.name << ": " << RecordProblemText(r.problem);
        EXPECT_EQ(r.beyond, c.beyond) << c.name;
    }
    // The part of a straddling record that fits is still loaded: of the 32 bytes from 1FF0h, 16
    // end at 1FFFh and the rest must not turn up at 0000h.
    Loaded r = Load(cases[0].text);
    EXPECT_EQ(r.image[0x1FF0], 0x11);
    EXPECT_EQ(r.image[0x1FFF], 0x11);
    EXPECT_EQ(r.image[0x0000], 0xFF) << "nothing wraps round";
}

TEST(SRecordLook, TellsSRecordsByTheirFirstLine)
{
    struct Case {
        std::string text;
        bool looks;
    };
    // Blank lines and a byte order mark are passed over, then the first line decides. It needs a
    // digit as type and a full count, so S903 is enough and S9 is not, and a character that is no
    // hex digit spoils it even at the end.
    const Case cases[] = {
        {Lines({Header, End}), true},
        {"\r\n  \t\n" + Data, true},
        {"\xEF\xBB\xBF" + Data, true},
        {"s1070010010203", false},
        {"S9", false},
        {"S903", true},
        {"SA030000FC", false},
        {"S1 is the first line", false},
        {"Some text\nS1070010", false},
        {":0400000001020304F2", false},
        {"", false},
        {"\n\n", false},
        {"S1070010010203040G", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeSRecords(c.text), c.looks) << c.text;
}

TEST(SRecordText, OneByteAt1FFF)
{
    BufferImage image;
    image.fill(0xFF);
    // The data record counts 2 address bytes, 1 data byte and the checksum, hence 04. Its bytes 04
    // 1F FF FF add up to 221h, and the inverted low byte is DE.
    EXPECT_EQ(SRecordText(image, 0x1FFF, 0x1FFF), "S008000056454C3532A9\nS1041FFFFFDE\nS5030001FB\nS9030000FC\n");
}

TEST(SRecordText, RecordsOf32BytesFromTheFirstAddress)
{
    BufferImage image;
    // Each byte equals the low byte of its address, so a record's data show where they were taken
    // from.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);
    // Both ends are included, which makes 71 bytes: records of 32, 32 and 7 at 0123h, 0143h and
    // 0163h. With header, count and end that is six lines.
    std::string text = SRecordText(image, 0x0123, 0x0123 + 70);
    std::vector<std::string> lines;
    // Relies on a line end after every line, the last one included: with none found, npos + 1 is 0
    // and the loop would begin again.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].substr(0, 8), "S1230123");
    EXPECT_EQ(lines[2].substr(0, 8), "S1230143");
    EXPECT_EQ(lines[3], SRec(1, 0x0163, Bytes(7, 0x63, 1)));
    EXPECT_EQ(lines[4], "S5030003F9");
    EXPECT_EQ(lines[5], End);
}

TEST(SRecordText, WholeBufferRoundTripsUnderTheStrictCheck)
{
    BufferImage image;
    // The shifted term makes bytes 256 apart differ, which the product alone would not: 0000h
    // holds 0 and 0100h holds 8. A record loaded at the wrong page therefore shows.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 131) ^ (i >> 5));
    // The 8192 bytes make 256 data records, so the count no longer fits in one byte.
    std::string text = SRecordText(image, 0, 0x1FFF);
    EXPECT_TRUE(LooksLikeSRecords(text));
    Loaded r = Load(text);
    ASSERT_TRUE(r.ok) << RecordProblemText(r.problem);
    EXPECT_EQ(r.image, image);
    EXPECT_FALSE(r.beyond.has_value());
}

class SRecordSaveTest : public ScratchDirTest {
protected:
    // Collects the messages that SaveSRecords gives through User(), so a test can check that there
    // were none or how many.
    ScriptedUser user;
};

TEST_F(SRecordSaveTest, SaveWritesTheTextOfTheBuffer)
{
    for (size_t i = 0; i < 0x40; ++i)
        TheBuffer()[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(SaveSRecords(Path("OUT.S19"), 0x0000, 0x003F, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("OUT.S19")), SRecordText(TheBuffer(), 0, 0x3F));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(SRecordSaveTest, RangeOutsideTheBufferIsRefusedBeforeWriting)
{
    WriteWholeFile(Path("OLD.S19"), "old");
    // The last address is inclusive, so 2000h is one too far. The next call has its last address
    // before its first. Each must give one message.
    EXPECT_FALSE(SaveSRecords(Path("OLD.S19"), 0, 0x2000, TheBuffer(), User()));
    EXPECT_FALSE(SaveSRecords(Path("NEW.S19"), 0x10, 0x0F, TheBuffer(), User()));
    EXPECT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(ReadWholeFile(Path("OLD.S19")), "old");
    // Shows that neither NEW.S19 nor a leftover temporary file was made.
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD.S19"});
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
