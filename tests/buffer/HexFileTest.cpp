// Intel HEX: the format check, loading records into the buffer, the messages of
// a load, and the files a save writes.
#include "buffer/HexFile.h"
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks, loads and saves Intel HEX text, using records built by hand or by DataRecord with a
// correct checksum. CheckHexText and LoadHexText work on text in memory and return flags. LoadHex
// works on a file: it checks the whole text before storing anything, then turns the flags into
// messages for the scripted user. The save tests go the other way and compare the written file
// with exact text, and one loads the result back.
const std::string End = ":00000001FF";
// The checksum makes all bytes add up to 0 modulo 256: 04 + 01 + 02 + 03 + 04 = 0E, and 100 - 0E =
// F2.
const std::string Record01020304 = ":0400000001020304F2";

// A record of `count` data bytes (all `value`) at `address`, checksum right.
std::string DataRecord(int count, int address, int value, int type = 0)
{
    char buf[8];
    std::string record = ":";
    // Appends the low byte of v as two digits. The mask lets callers pass a whole address or a
    // negative sum.
    auto hex2 = [&](int v) {
        std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
        record += buf;
    };
    hex2(count);
    hex2(address >> 8);
    hex2(address);
    hex2(type);
    // The address enters the sum as two separate bytes. DataRecord(2, 8, 0x55) adds 02 + 00 + 08 +
    // 00 + 55 + 55 = B4, so the record ends in 4C.
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    for (int k = 0; k < count; ++k) {
        hex2(value);
        sum += value;
    }
    // The low byte of the negated sum is the two's complement checksum.
    hex2(-sum);
    return record;
}

// One text and the flags the check must return for it; 0 means accepted. The name also becomes the
// test's name suffix, so it must be unique and made of letters, digits or underscores.
struct CheckCase {
    const char* name;
    std::string text;
    uint16_t flags;
};

// GoogleTest finds this overload by argument type and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(HexCheckTest, FormatRules)
{
    // The cases fix these rules: an end record may be missing, but nothing may follow it except
    // Ctrl-Z, after which the text is ignored. A line has 11 + 2 * count characters, so 122 data
    // bytes give the longest accepted line, 255, and 123 give 257, which is refused. CR, LF and CR
    // LF all end a line, and an empty line is an error.
    EXPECT_EQ(CheckHexText(GetParam().text), GetParam().flags);
}

// The command line's detailed check, without its strict rules, refuses exactly
// what the window program refuses, and says where.
TEST_P(HexCheckTest, LenientDetailedCheckAgrees)
{
    RecordProblem problem{99, "stale"};
    EXPECT_EQ(CheckHexTextDetailed(GetParam().text, LenientRecords, problem), GetParam().flags);
    if (GetParam().flags) {
        EXPECT_GE(problem.Line, 1);
        EXPECT_FALSE(problem.Cause.empty());
    } else {
        EXPECT_EQ(problem.Line, 0);
        EXPECT_EQ(problem.Cause, "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HexCheckTest, ::testing::Values(
    CheckCase{"RecordAndEnd", Record01020304 + "\r\n" + End + "\r\n", 0},
    CheckCase{"WrongChecksum", ":0400000001020304F3\r\n" + End + "\r\n", HexBadFormat},
    // 01 made 81: the sum is off by 80h, which a check of its low 7 bits misses.
    CheckCase{"ChecksumOffBy80h", ":0400000081020304F2\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"CapitalLettersInData", ":02000000ABCD86\r\n" + End + "\r\n", 0},
    CheckCase{"SmallLettersInData", ":02000000abcd86\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"SmallLetterInChecksum", ":0400000001020304f2\r\n", HexBadFormat},
    // Only the low digit of a pair is wrong, and the checksum is chosen so that
    // the sum comes to zero if that digit were read as -1: the digit alone
    // must refuse the record.
    CheckCase{"SmallLetterAsLowDigit", ":040000000a020304F4\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"NoHexDigitAsLowDigit", ":040000000G020304F4\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"SmallLetterAsLowDigitOfTheChecksum", ":0400000001020307Fg\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"EmptyFile", "", 0},
    CheckCase{"NoEndRecord", Record01020304 + "\r\n", 0},
    CheckCase{"LastLineWithoutLineEnd", Record01020304 + "\r\n" + End, 0},
    CheckCase{"EndThenEmptyLine", Record01020304 + "\r\n" + End + "\r\n\r\n", HexBadFormat},
    CheckCase{"EndThenLoneLf", End + "\r\n\n", HexBadFormat},
    CheckCase{"EndThenRecord", End + "\r\n" + Record01020304 + "\r\n", HexBadFormat},
    CheckCase{"EndThenCtrlZ", Record01020304 + "\r\n" + End + "\r\n\x1A", 0},
    CheckCase{"EndAndCtrlZOnTheSameLine", End + "\x1A", 0},
    CheckCase{"NothingCountsAfterCtrlZ", End + "\r\n\x1A" "garbage\r\n", 0},
    CheckCase{"CtrlZInsideARecord", ":04000000010\x1A" "20304F2\r\n", HexBadFormat},
    CheckCase{"OnlyAnEmptyLine", "\r\n", HexBadFormat},
    CheckCase{"EmptyLineBetweenRecords", Record01020304 + "\r\n\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"CountZeroOfTypeData", ":0000000000\r\n", HexBadFormat},
    CheckCase{"ExtendedSegmentAddress", ":020000021000EC\r\n" + End + "\r\n", 0},
    CheckCase{"ExtendedLinearAddress", ":020000040000FA\r\n" + End + "\r\n", 0},
    CheckCase{"SegmentAddressOfOneByte", ":010000021FEE\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"LinearAddressOfThreeBytes", ":03000004000100F8\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"EightCharacters", ":0000000\r\n", HexBadFormat},
    CheckCase{"NineCharactersButCountZeroNeedsEleven", ":00000001\r\n", HexBadFormat},
    CheckCase{"NoColon", "00000001FF\r\n", HexBadFormat},
    CheckCase{"OtherStartCharacter", ";0400000001020304F2\r\n", HexBadFormat},
    CheckCase{"LengthShortOfCount", ":0400000001020304\r\n", HexBadFormat},
    CheckCase{"LengthBeyondCount", ":03000000010203040506\r\n", HexBadFormat},
    CheckCase{"TrailingSpace", Record01020304 + " \r\n", HexBadFormat},
    CheckCase{"LeadingSpace", " " + Record01020304 + "\r\n", HexBadFormat},
    CheckCase{"LfLineEnds", Record01020304 + "\n" + End + "\n", 0},
    CheckCase{"CrLineEnds", Record01020304 + "\r" + End + "\r", 0},
    CheckCase{"MixedLineEnds", Record01020304 + "\n" + DataRecord(2, 8, 0x55) + "\r" + End + "\r\n", 0},
    CheckCase{"LfCrMakesAnEmptyLine", Record01020304 + "\n\r" + End + "\n", HexBadFormat},
    CheckCase{"Line255Characters", DataRecord(122, 0x100, 0x5A) + "\r\n" + End + "\r\n", 0},
    CheckCase{"Line255CharactersLast", DataRecord(122, 0x100, 0x5A), 0},
    CheckCase{"Line257Characters", DataRecord(123, 0x100, 0x5A) + "\r\n" + End + "\r\n", HexBadFormat},
    CheckCase{"Line521Characters", DataRecord(255, 0, 0x01) + "\r\n", HexBadFormat},
    CheckCase{"AThousandCharactersWithoutLineEnd", ":" + std::string(1000, '0'), HexBadFormat},
    CheckCase{"NulByte", std::string(":04000000010203\0" "04F2\r\n", 22), HexBadFormat},
    CheckCase{"ByteOrderMarkFirst", "\xEF\xBB\xBF" + Record01020304 + "\r\n" + End + "\r\n", 0},
    CheckCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", 0},
    CheckCase{"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF" + Record01020304 + "\r\n", HexBadFormat},
    CheckCase{"ByteOrderMarkOnTheSecondLine", Record01020304 + "\r\n\xEF\xBB\xBF" + End + "\r\n", HexBadFormat},
    CheckCase{"HalfAByteOrderMark", "\xEF\xBB" + Record01020304 + "\r\n", HexBadFormat}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });
// clang-format on

class HexLoadTest : public ScratchDirTest {
protected:
    // Writes the text to the scratch directory and returns its path, ready for LoadHex. A second
    // call with the same name replaces the file.
    std::string File(const std::string& text, const std::string& name = "PROG.HEX")
    {
        WriteWholeFile(Path(name), text);
        return Path(name);
    }
    ScriptedUser user;
};

TEST_F(HexLoadTest, RecordStoresItsBytesAndNothingElse)
{
    ASSERT_TRUE(LoadHex(File(Record01020304 + "\r\n" + End + "\r\n"), TheBuffer(), User()));
    BufferImage expected;
    expected.fill(0xFF);
    expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[3] = 4;
    EXPECT_EQ(TheBuffer(), expected);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(user.waitNotices, std::vector<std::string>{user.Text(13065)});
    EXPECT_FALSE(user.waitOpen);
}

// Editors on some systems put a byte order mark before the first colon: the
// window program and the command line's text load it like any other file.
TEST_F(HexLoadTest, ByteOrderMarkBeforeTheFirstRecordIsSkipped)
{
    const std::string text = "\xEF\xBB\xBF" + Record01020304 + "\r\n" + End + "\r\n";
    ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0], 0x01);
    EXPECT_EQ(TheBuffer()[3], 0x04);
    EXPECT_EQ(TheBuffer()[4], 0xFF);
    EXPECT_TRUE(user.messages.empty());
    EraseBuffer();
    ASSERT_TRUE(LoadHexFromText(text, TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[3], 0x04);
}

// The loaders work on the image and talk to the user they are given: the
// program's buffer and its installed user are not touched.
TEST_F(HexLoadTest, LoadsIntoTheImageItIsGivenAndTellsItsOwnUser)
{
    ScriptedUser own;
    SetUser(&user); // the fixture's user stays the installed one
    BufferImage image;
    image.fill(0x00);
    ASSERT_TRUE(LoadHex(File(DataRecord(2, 0x1FFF, 0x5A) + "\r\n" + End + "\r\n"), image, own));
    EXPECT_EQ(image[0x1FFF], 0x5A);
    EXPECT_EQ(image[0], 0x00) << "bytes without data keep what the image held";
    EXPECT_EQ(TheBuffer()[0x1FFF], 0xFF);
    EXPECT_EQ(own.MessageTexts(), std::vector<std::string>{own.Text(13062)});
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(user.waitNotices.empty());

    EXPECT_FALSE(LoadHexFromText(":00000001FE\r\n", image, own));
    EXPECT_EQ(own.MessageTexts().back(), own.Text(13060));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(HexLoadTest, LoadKeepsBytesTheFileDoesNotSupply)
{
    TheBuffer().fill(0xA5);
    ASSERT_TRUE(LoadHex(File(DataRecord(2, 0x0800, 0x00) + "\n"), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0x07FF], 0xA5);
    EXPECT_EQ(TheBuffer()[0x0800], 0x00);
    EXPECT_EQ(TheBuffer()[0x0801], 0x00);
    EXPECT_EQ(TheBuffer()[0x0802], 0xA5);
}

TEST_F(HexLoadTest, RecordAt1FF8StoresItsFirstHalfAndReportsTheRest)
{
    EXPECT_EQ(LoadHexText(DataRecord(16, 0x1FF8, 0x11) + "\r\n", TheBuffer()), HexBeyondBuffer);
    EraseBuffer();
    ASSERT_TRUE(LoadHex(File(DataRecord(16, 0x1FF8, 0x11) + "\r\n" + End + "\r\n"), TheBuffer(), User()));
    for (int a = 0x1FF8; a <= 0x1FFF; ++a)
        EXPECT_EQ(TheBuffer()[static_cast<size_t>(a)], 0x11);
    EXPECT_EQ(TheBuffer()[0x1FF7], 0xFF);
    EXPECT_EQ(TheBuffer()[0x0000], 0xFF); // nothing wrapped round
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, user.Text(13062));
    EXPECT_EQ(user.messages[0].flags, MfInformationOK);
}

// An image with a guard band right behind it (bytes have no padding between
// them): a store one past the buffer's end lands there, where the test sees it.
struct GuardedImage {
    BufferImage Image;
    std::array<uint8_t, 16> Guard;
};

// The buffer's last address is 1FFFh: a byte there is stored; a byte at 2000h,
// the only one beyond, is left out and told of, and nothing is stored past the end.
TEST_F(HexLoadTest, TheFirstAddressBeyondTheBufferIsLeftOutAndToldOf)
{
    struct Case {
        int address;
        bool stored;
    };
    for (const Case& c : {Case{0x1FFF, true}, Case{0x2000, false}}) {
        SCOPED_TRACE(c.address);
        const std::string text = DataRecord(1, c.address, 0x5A) + "\r\n" + End + "\r\n";
        GuardedImage guarded;
        guarded.Image.fill(0xFF);
        guarded.Guard.fill(0xA5);
        std::optional<uint32_t> firstBeyond;
        EXPECT_EQ(LoadHexText(text, guarded.Image, &firstBeyond), c.stored ? 0 : HexBeyondBuffer);
        EXPECT_EQ(firstBeyond, c.stored ? std::nullopt : std::optional<uint32_t>(0x2000));
        EXPECT_EQ(guarded.Image[0x1FFF], c.stored ? 0x5A : 0xFF);
        EXPECT_EQ(guarded.Image[0x0000], 0xFF) << "nothing wrapped round";
        EXPECT_EQ(std::count(guarded.Guard.begin(), guarded.Guard.end(), 0xA5), 16) << "stored past the buffer";

        EraseBuffer();
        user.ClearRecord();
        ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User()));
        EXPECT_EQ(TheBuffer()[0x1FFF], c.stored ? 0x5A : 0xFF);
        EXPECT_EQ(user.MessageTexts(),
                  c.stored ? std::vector<std::string>{} : std::vector<std::string>{user.Text(13062)});
    }
}

TEST_F(HexLoadTest, RecordAtFFF8WrapsToTheBufferStart)
{
    // The address wraps at 16 bits within a record. The first eight bytes, at FFF8 to FFFF, are
    // dropped and set the flag; the next eight land at 0000 to 0007.
    EXPECT_EQ(LoadHexText(DataRecord(16, 0xFFF8, 0x22) + "\r\n", TheBuffer()), HexBeyondBuffer);
    for (int a = 0; a <= 7; ++a)
        EXPECT_EQ(TheBuffer()[static_cast<size_t>(a)], 0x22);
    EXPECT_EQ(TheBuffer()[8], 0xFF);
    // Still erased, so FFF8 was not folded down to 1FF8.
    EXPECT_EQ(TheBuffer()[0x1FFF], 0xFF);
}

TEST_F(HexLoadTest, OtherRecordTypesHaveNoEffect)
{
    std::string text = ":020000021000EC\r\n:020000040000FA\r\n" + DataRecord(4, 0, 0x33, 3) + "\r\n" + End + "\r\n";
    ASSERT_EQ(CheckHexText(text), 0);
    ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User()));
    BufferImage erased;
    erased.fill(0xFF);
    EXPECT_EQ(TheBuffer(), erased);
}

// A byte at the very last address, FFFFFFFFh, is data beyond like any other:
// its address is given, never mistaken for "none".
TEST_F(HexLoadTest, DataAtTheLastAddressOfAllAreReportedWithItsAddress)
{
    BufferImage image = TheBuffer();
    std::optional<uint32_t> firstBeyond;
    // The base FFFF moves up 16 bits and the record address FFFF is added, giving FFFFFFFF.
    const std::string text = ":02000004FFFFFC\r\n:01FFFF00AB56\r\n" + End + "\r\n";
    EXPECT_EQ(CheckHexText(text), 0);
    EXPECT_EQ(LoadHexText(text, image, &firstBeyond), HexBeyondBuffer);
    EXPECT_EQ(firstBeyond, std::optional<uint32_t>(0xFFFFFFFFu));
}

// Data after a base record belong at base + address: above the buffer they are
// dropped and reported like data at 2000h-FFFFh, never laid over 0000h.
TEST_F(HexLoadTest, DataAboveANonZeroBaseAreReportedNotAliased)
{
    struct Case {
        const char* name;
        std::string baseRecord;
        uint32_t firstBeyond;
    };
    const Case cases[] = {
        {"linear 0001", ":020000040001F9", 0x10000},
        {"segment 1000", ":020000021000EC", 0x10000},
        {"segment 0100", ":020000020100FB", 0x1000},
    };
    for (const Case& c : cases) {
        user.messages.clear();
        TheBuffer().fill(0xA5);
        std::string text = c.baseRecord + "\r\n" + Record01020304 + "\r\n" + End + "\r\n";
        BufferImage image = TheBuffer();
        std::optional<uint32_t> firstBeyond;
        uint16_t flags = LoadHexText(text, image, &firstBeyond);
        if (c.firstBeyond >= BufferSize) {
            EXPECT_EQ(flags, HexBeyondBuffer) << c.name;
            EXPECT_EQ(firstBeyond, std::optional<uint32_t>(c.firstBeyond)) << c.name;
            ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User())) << c.name;
            EXPECT_EQ(TheBuffer()[0], 0xA5) << c.name << ": 0000h untouched";
            EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(13062)}) << c.name;
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_EQ(user.messages[0].flags, MfInformationOK);
        } else {
            EXPECT_EQ(flags, 0) << c.name;
            EXPECT_FALSE(firstBeyond.has_value()) << c.name;
            EXPECT_EQ(image[c.firstBeyond], 0x01) << c.name;
            EXPECT_EQ(image[0], 0xA5) << c.name;
        }
    }
}

// The layout other tools write (the intelhex test vectors among them): base
// records of 0, then data at 0000h; and a second block after a base of 1 that
// lies beyond the buffer.
TEST_F(HexLoadTest, BaseZeroRecordsOfOtherToolsStillLoad)
{
    std::string text = ":020000040000FA\r\n:0100000001FE\r\n:020000040001F9\r\n:0100000002FD\r\n" + End + "\r\n";
    ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0], 0x01) << "the byte of 10000h is not laid over 0000h";
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(13062)});
}

// Names that are no regular file are refused with the read message at once: a
// FIFO without a writer, a device without end, a directory, and a file longer
// than any valid HEX file.
TEST_F(HexLoadTest, SpecialAndOverLongFilesAreRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(Path("FIFO.HEX").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("DIR.HEX"));
    File("");
    ASSERT_EQ(::truncate(Path("PROG.HEX").c_str(), static_cast<off_t>(HexMaxFileBytes) + 1), 0);
    for (const std::string& name : {Path("FIFO.HEX"), std::string("/dev/zero"), Path("DIR.HEX"), Path("PROG.HEX")}) {
        user.messages.clear();
        TheBuffer().fill(0x5A);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadHex(name, TheBuffer(), User())) << name;
        // A binary image is its first bytes: only a long regular file loads.
        bool special = name != Path("PROG.HEX");
        EXPECT_EQ(LoadBinary(name, 0, TheBuffer(), User()), !special) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
        EXPECT_EQ(user.MessageTexts(), std::vector<std::string>(special ? 2 : 1, user.Text(13058))) << name;
        if (!special)
            continue;
        EXPECT_EQ(TheBuffer()[0], 0x5A) << name;
    }
}

TEST_F(HexLoadTest, EmptyFileChangesNothing)
{
    TheBuffer()[5] = 0x12;
    BufferImage before = TheBuffer();
    ASSERT_TRUE(LoadHex(File(""), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer(), before);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(HexLoadTest, LineEndsOfEveryKindLoadAlike)
{
    std::vector<std::string> records = {DataRecord(16, 0x0000, 0x10), DataRecord(16, 0x0010, 0x20),
                                        DataRecord(7, 0x1000, 0x30), End};
    BufferImage reference;
    bool first = true;
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        EraseBuffer();
        std::string text;
        for (const std::string& r : records)
            text += r + lineEnd;
        ASSERT_TRUE(LoadHex(File(text), TheBuffer(), User())) << "line end " << static_cast<int>(lineEnd[0]);
        if (first)
            reference = TheBuffer();
        first = false;
        EXPECT_EQ(TheBuffer(), reference);
    }
    EXPECT_EQ(reference[0x1006], 0x30);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(HexLoadTest, LongestRecordLoads)
{
    ASSERT_TRUE(LoadHex(File(DataRecord(122, 0x0100, 0x5A) + "\r\n" + End + "\r\n"), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0x0100], 0x5A);
    EXPECT_EQ(TheBuffer()[0x0100 + 121], 0x5A);
    EXPECT_EQ(TheBuffer()[0x0100 + 122], 0xFF);
}

TEST_F(HexLoadTest, FormatErrorShowsOneMessageAndLeavesTheBuffer)
{
    // A good record before the bad one: the check runs before anything is loaded.
    std::string name = File(DataRecord(16, 0, 0x00) + "\r\n:0400000001020304F3\r\n" + End + "\r\n");
    EXPECT_FALSE(LoadHex(name, TheBuffer(), User()));
    BufferImage erased;
    erased.fill(0xFF);
    EXPECT_EQ(TheBuffer(), erased);
    std::vector<std::string> expectedLog = {"wait: " + user.Text(13065), "wait closed",
                                            "message 0401: " + user.Text(13060)};
    EXPECT_EQ(user.log, expectedLog);
}

TEST_F(HexLoadTest, MissingFileCannotBeRead)
{
    std::string text;
    EXPECT_EQ(ReadHexFile(Path("NONE.HEX"), text), HexReadFailed);
    EXPECT_FALSE(LoadHex(Path("NONE.HEX"), TheBuffer(), User()));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, user.Text(13058));
    EXPECT_EQ(user.messages[0].flags, MfErrorOK);
}

TEST_F(HexLoadTest, DirectoryCannotBeRead)
{
    std::filesystem::create_directory(Path("DIR.HEX"));
    std::string text;
    EXPECT_EQ(ReadHexFile(Path("DIR.HEX"), text), HexReadFailed);
    EXPECT_FALSE(LoadHex(Path("DIR.HEX"), TheBuffer(), User()));
    ASSERT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(13058)});
}

TEST_F(HexLoadTest, ExeAndComNamesAreRefusedUnread)
{
    // The files do not exist: opening them would give "Cannot find" instead of
    // the format's message. Only the capitals count, and only the last extension.
    const struct {
        const char* name;
        int message;
    } cases[] = {
        {"PROG.EXE", 13060}, {"PROG.COM", 13060}, {"PROG.HEX.EXE", 13060}, {"PROG.exe", 13058}, {"PROG.EXE.HEX", 13058},
    };
    for (const auto& c : cases) {
        user.messages.clear();
        EXPECT_FALSE(LoadHex(Path(c.name), TheBuffer(), User())) << c.name;
        EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(c.message)}) << c.name;
    }

    user.messages.clear();
    std::string exe = File(Record01020304 + "\r\n" + End + "\r\n", "PROG.EXE");
    EXPECT_FALSE(LoadHex(exe, TheBuffer(), User()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{user.Text(13060)});
    EXPECT_EQ(TheBuffer()[0], 0xFF);
}

TEST_F(HexLoadTest, LoaderStaysInsideTheBufferOnUncheckedText)
{
    // LoadHexText trusts the check; fed garbage it must still stay in bounds.
    std::vector<std::string> garbage = {
        ":FF0000000102",   // count beyond the line
        ":10FFFF00AABB",   // wrapping address, short line
        ":G0000000",       // not hex at all
        ":0\r\n:\r\n\r\n", // stubs
        ":FFFFFF00" + std::string(600, 'F'),
    };
    for (const std::string& text : garbage) {
        BufferImage image;
        image.fill(0xFF);
        LoadHexText(text, image); // must not crash or write past the image
    }
    BufferImage image;
    image.fill(0xFF);
    EXPECT_EQ(LoadHexText(":10FFFF00AABB\r\n", image), HexBeyondBuffer);
    EXPECT_EQ(image[0], 0xBB); // FFFFh dropped, 0000h from the next pair
    EXPECT_EQ(image[1], 0xFF);
}

class HexSaveTest : public ScratchDirTest {
protected:
    ScriptedUser user;
};

TEST_F(HexSaveTest, Range0000To0023MakesThreeRecordsAndTheEnd)
{
    for (int i = 0; i <= 0x23; ++i)
        TheBuffer()[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    ASSERT_TRUE(SaveHex(Path("OUT.HEX"), 0x0000, 0x0023, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("OUT.HEX")), ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                                              ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
                                              ":040020002021222356\r\n"
                                              ":00000001FF\r\n");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(HexSaveTest, OneByteAt1FFF)
{
    ASSERT_TRUE(SaveHex(Path("OUT.HEX"), 0x1FFF, 0x1FFF, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("OUT.HEX")), ":011FFF00FFE2\r\n:00000001FF\r\n");
}

TEST_F(HexSaveTest, WholeBufferRoundTrips)
{
    BufferImage image;
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 131) ^ (i >> 5));
    TheBuffer() = image;
    ASSERT_TRUE(SaveHex(Path("ALL.HEX"), 0, 0x1FFF, TheBuffer(), User()));
    std::string text = ReadWholeFile(Path("ALL.HEX"));
    EXPECT_EQ(text.size(), 512u * 45 + 13);
    std::string saved;
    ASSERT_EQ(ReadHexFile(Path("ALL.HEX"), saved), 0);
    EXPECT_EQ(CheckHexText(saved), 0);
    EraseBuffer();
    ASSERT_TRUE(LoadHex(Path("ALL.HEX"), TheBuffer(), User()));
    EXPECT_EQ(TheBuffer(), image);
}

TEST_F(HexSaveTest, RangeOutsideTheBufferIsRefusedBeforeWriting)
{
    WriteWholeFile(Path("OLD.HEX"), "old");
    struct Range {
        int first, last;
    };
    for (Range r : {Range{0, 0x2000}, Range{0, 0xFFFF}, Range{0x2000, 0x2000}, Range{0x10, 0x0F}, Range{-1, 5}}) {
        user.ClearRecord();
        EXPECT_FALSE(SaveHex(Path("OLD.HEX"), r.first, r.last, TheBuffer(), User())) << r.first << "-" << r.last;
        EXPECT_FALSE(SaveHex(Path("NEW.HEX"), r.first, r.last, TheBuffer(), User()));
        ASSERT_EQ(user.messages.size(), 2u);
        EXPECT_EQ(user.messages[0].flags, MfErrorOK);
        EXPECT_FALSE(user.messages[0].text.empty());
    }
    EXPECT_EQ(ReadWholeFile(Path("OLD.HEX")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD.HEX"});
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
