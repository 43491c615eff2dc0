// Intel HEX's detailed check: the line and cause of the first problem, and the
// command line's strict rules (the end record, overlapping data, unknown types).
#include "buffer/HexFile.h"
#include "buffer/RecordCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks the detailed Intel HEX check against a table of small texts, comparing the return code,
// the line number and the exact wording of the cause. Record and Lines build the texts, and each
// ProblemCase is run as a test of its own at the strictness it names. Format errors are refused at
// either strictness, while a missing end record, an unknown type and conflicting overlaps are
// refused only under the strict rules. The plain tests at the end cover the message text, the
// reset of an old problem and the skipping of a byte order mark.
const std::string End = ":00000001FF";

// A record of `count` bytes (value, value + step, ...) at `address`, checksum right.
std::string Record(int count, int address, int value, int type = 0, int step = 0)
{
    char buf[8];
    std::string record = ":";
    int sum = 0;
    // Appends the low byte of v as two capital hex digits and adds it to the sum, so the count,
    // address, type and data all enter the checksum. The mask keeps the output at two digits,
    // which lets callers pass a whole address or a negative number.
    auto hex2 = [&](int v) {
        std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
        record += buf;
        sum += v & 0xFF;
    };
    hex2(count);
    hex2(address >> 8);
    hex2(address);
    hex2(type);
    // With the default step of 0, all the data bytes are equal. The overlap cases rely on this, as
    // two such records agree or differ at every shared address.
    for (int k = 0; k < count; ++k)
        hex2(value + k * step);
    // The checksum is the two's complement of the sum, making the whole record add up to 0 modulo
    // 256. For Data the sum is 4 + 1 + 2 + 3 + 4 = 0x0E, which gives F2.
    hex2(-sum);
    return record;
}

// An empty string in the list becomes an empty line, which the check counts and refuses. Cases
// that need a missing final line end or a Ctrl-Z add that part by hand.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

struct ProblemCase {
    const char* name;
    std::string text;
    RecordStrictness strict;
    int line; // 0: the text passes
    std::string cause;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProblemCase. Without it, a failure would print the raw bytes of the struct instead of the case
// name.
void PrintTo(const ProblemCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(HexProblemTest, NamesTheLineAndTheCause)
{
    const ProblemCase& c = GetParam();
    RecordProblem problem;
    // Any problem gives the same return code, HexBadFormat, so the tests below it on Line and
    // Cause are what tell one problem from another.
    EXPECT_EQ(CheckHexTextDetailed(c.text, c.strict, problem), c.line ? HexBadFormat : 0);
    EXPECT_EQ(problem.Line, c.line);
    EXPECT_EQ(problem.Cause, c.cause);
}

const std::string Data = Record(4, 0, 1, 0, 1); // :0400000001020304F2
// Still refuses bad digits, wrong lengths, empty lines and lines after the end record. The length
// limit applies too: 123 data bytes make 1 + 2 * 128 = 257 characters, over the 255 allowed.
constexpr RecordStrictness Lenient = LenientRecords;
constexpr RecordStrictness Strict = StrictRecords;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HexProblemTest, ::testing::Values(
    ProblemCase{"GoodFile", Lines({Data, End}), Strict, 0, ""},
    ProblemCase{"WrongChecksum", Lines({Data, ":0400000001020304F3", End}), Strict, 2, "checksum F3, expected F2"},
    ProblemCase{"SmallLetter", Lines({":02000000abcd86"}), Lenient, 1, "lower-case hex digit"},
    ProblemCase{"NoHexDigit", Lines({Data, Data, ":0G000000"}), Lenient, 3, "not a hex digit 'G'"},
    ProblemCase{"TrailingSpace", Lines({Data + " "}), Lenient, 1, "not a hex digit ' '"},
    ProblemCase{"ControlCharacter", Lines({":04000000\t1020304F2"}), Lenient, 1, "not a hex digit (byte 09h)"},
    ProblemCase{"ShortForItsCount", Lines({":0400000001020304"}), Lenient, 1, "record too short for its count"},
    ProblemCase{"CutByCtrlZ", ":04000000010\x1A" "20304F2\r\n", Lenient, 1, "record too short for its count"},
    ProblemCase{"LongerThanItsCount", Lines({":03000000010203040506"}), Lenient, 1, "record longer than its count"},
    ProblemCase{"NoCount", Lines({":0"}), Lenient, 1, "record too short"},
    ProblemCase{"NoColon", Lines({"00000001FF"}), Lenient, 1, "no ':' at the start"},
    ProblemCase{"EmptyLine", Lines({Data, "", End}), Lenient, 2, "empty line"},
    ProblemCase{"LongLine", Lines({Data, Record(123, 0, 0x5A)}), Lenient, 2, "line longer than 255 characters"},
    ProblemCase{"EmptyDataRecord", Lines({":0000000000"}), Lenient, 1,
                "empty record of type 00: only the end record (01) has no data"},
    ProblemCase{"SegmentRecordOfOneByte", Lines({Record(1, 0, 0x1F, 2)}), Lenient, 1, "type 02 record of count 01, expected 02"},
    ProblemCase{"RecordAfterTheEnd", Lines({End, Data}), Lenient, 2, "line after the end record"},
    ProblemCase{"EmptyLineAfterTheEnd", Lines({Data, End, ""}), Strict, 3, "line after the end record"},
    ProblemCase{"ByteOrderMarkKeepsLineOne", "\xEF\xBB\xBF" ":0G\r\n", Lenient, 1, "not a hex digit 'G'"},

    // The end record.
    ProblemCase{"NoEndLenient", Lines({Data}), Lenient, 0, ""},
    ProblemCase{"NoEndStrict", Lines({Data, Data}), Strict, 3, "no end record: the file stops early"},
    ProblemCase{"EmptyTextStrict", "", Strict, 1, "no end record: the file stops early"},
    ProblemCase{"EndWithoutLineEnd", Data + "\r\n" + End, Strict, 0, ""},
    ProblemCase{"EndBeforeCtrlZ", Lines({Data, End}) + "\x1A", Strict, 0, ""},

    // Record types.
    ProblemCase{"Type06Lenient", Lines({Record(1, 0, 0, 6), End}), Lenient, 0, ""},
    ProblemCase{"Type06Strict", Lines({Data, Record(1, 0, 0, 6), End}), Strict, 2, "unknown record type 06"},
    ProblemCase{"TypeFFStrict", Lines({Record(1, 0, 0, 0xFF), End}), Strict, 1, "unknown record type FF"},
    ProblemCase{"StartAddressesStrict", Lines({Record(4, 0, 0, 3), Record(4, 0, 0, 5), Data, End}), Strict, 0, ""},

    // Overlapping data.
    ProblemCase{"SameRangeOtherData", Lines({Record(1, 0, 0), Record(16, 0x40, 0x11), Record(16, 0x40, 0x22), End}),
                Strict, 3, "writes 0040h-004Fh over line 2 with other data"},
    ProblemCase{"SameRangeOtherDataLenient", Lines({Record(16, 0x40, 0x11), Record(16, 0x40, 0x22), End}), Lenient, 0, ""},
    ProblemCase{"SameDataAgain", Lines({Record(16, 0x40, 0x11), Record(8, 0x44, 0x11), End}), Strict, 0, ""},
    ProblemCase{"PartOfARecord", Lines({Record(16, 0x40, 0x11), Record(16, 0x48, 0x22), End}), Strict, 2,
                "writes 0048h-004Fh over line 1 with other data"},
    ProblemCase{"OneByte", Lines({Record(16, 0x40, 0x11), Record(1, 0x4F, 0x22), End}), Strict, 2,
                "writes 004Fh over line 1 with other data"},
    // Over two lines: the first half agrees with line 1, the second differs from line 2.
    ProblemCase{"OverTwoLines", Lines({Record(8, 0x40, 1), Record(8, 0x48, 2), Record(8, 0x44, 1), End}), Strict, 3,
                "writes 0048h-004Bh over line 2 with other data"},
    // A base record moves the data: segment 0001 puts address 0000 at 0010h.
    ProblemCase{"AfterASegmentBase", Lines({Record(4, 0x10, 7), ":020000020001FB", Record(4, 0, 8), End}), Strict, 3,
                "writes 0010h-0013h over line 1 with other data"},
    ProblemCase{"LinearBaseAboveTheBuffer", Lines({Record(4, 0, 7), ":020000040001F9", Record(4, 0, 8), End}), Strict, 0, ""},
    // The 16-bit offset wraps within its base: FFF8h + 8 is 0000h.
    ProblemCase{"WrappedRecord", Lines({Record(16, 0xFFF8, 5), Record(8, 0, 6), End}), Strict, 2,
                "writes 0000h-0007h over line 1 with other data"}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(HexProblemText, ShowsTheLineFirst)
{
    EXPECT_EQ(RecordProblemText({4, "checksum 3F, expected 41"}), "line 4: checksum 3F, expected 41");
}

TEST(HexProblemText, PassingTextClearsAnEarlierProblem)
{
    RecordProblem problem{7, "checksum 3F, expected 41"};
    EXPECT_EQ(CheckHexTextDetailed(Lines({Data, End}), StrictRecords, problem), 0);
    EXPECT_EQ(problem.Line, 0);
    EXPECT_EQ(problem.Cause, "");
}

TEST(ByteOrderMark, OnlyAWholeMarkAtTheStartIsSkipped)
{
    struct Case {
        std::string text, rest;
    };
    // Of two marks in a row only the first is removed. A mark cut to two bytes, or one after
    // another character, is left in the text.
    const Case cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF:00", ":00"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"\xEF\xBB", "\xEF\xBB"},
        {":\xEF\xBB\xBF", ":\xEF\xBB\xBF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipByteOrderMark(c.text), c.rest) << c.text;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
