// The shared routines: hexadecimal text, tick marks, switches, file existence
// and the tiling divisors.
#include "platform/Utility.h"
#include "platform/Clock.h"
#include "platform/ScratchDirectory.h"
#include "platform/TextCase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks small helpers against tables of inputs and answers worked out by hand. The number, root
// and grid tests are plain calls without shared state. The tick tests put a virtual clock in place
// of the real one and move it by hand, and the switch tests install a command line of their own.
// Both change state of the whole process, so their fixtures undo it after each test.
TEST(HexToNumber, ReadsDigitsInEitherCase)
{
    EXPECT_EQ(HexToNumber("1F"), 31);
    EXPECT_EQ(HexToNumber("ff"), 255);
    EXPECT_EQ(HexToNumber("00c0"), 192);
    EXPECT_EQ(HexToNumber(""), 0);
    // Eight digits fill all 32 bits, and the result is signed, so all ones read as -1.
    EXPECT_EQ(HexToNumber("FFFFFFFF"), -1);
    EXPECT_EQ(HexToNumber("7FFFFFFF"), 0x7FFFFFFF);
}

TEST(HexToNumber, ReadsOnlyTheFirstEightCharacters)
{
    // The ninth digit is left out, not shifted in: the 9 has no effect on the result.
    EXPECT_EQ(HexToNumber("123456789"), 0x12345678);
}

TEST(HexToNumber, NonDigitCountsMinusOneAtItsPlace)
{
    // A character that is no digit adds -1 times its place value: "1G" is 16 - 1 = 15, "G0" is -16
    // + 0 and " 1" is -16 + 1 = -15. There is no error result, so a caller can't tell "G" from
    // "FFFFFFFF".
    EXPECT_EQ(HexToNumber("G"), -1);
    EXPECT_EQ(HexToNumber("1G"), 15);
    EXPECT_EQ(HexToNumber("G0"), -16);
    EXPECT_EQ(HexToNumber(" 1"), -15);
}

TEST(NumberToHex, PadsToTheMinimumWidthInCapitals)
{
    struct Case {
        uint32_t Value;
        int Width;
        const char* Text;
    };
    // The width is a minimum: 4096 at width 2 keeps its four digits. Zero at width 0 still gives
    // one digit, and a width above eight is held to eight, as for 1 at width 12.
    const Case cases[] = {
        {255, 2, "FF"},     {5, 4, "0005"},      {4096, 2, "1000"},
        {0, 0, "0"},        {65535, 2, "FFFF"},  {0xABCDEF12, 0, "ABCDEF12"},
        {0, 8, "00000000"}, {1, 12, "00000001"}, {0x1A, 1, "1A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToHex(c.Value, c.Width), c.Text) << c.Value << " width " << c.Width;
}

class TickTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    // The clock is a member of the fixture and dies with it, so it is taken out of use first.
    void TearDown() override { SetClock(nullptr); }
    VirtualClock clock;
};

TEST_F(TickTest, CountsAboutEighteenPointTwoTicksASecond)
{
    clock.Set(0);
    bool midnight = false;
    EXPECT_EQ(ReadBiosTicks(midnight), 0u);
    clock.Set(3600ull * 1000);
    EXPECT_EQ(ReadBiosTicks(midnight), 65543u); // 3600 * 1193180 / 65536
    // The last millisecond of the day has to give the last tick of the day, with no midnight
    // reported yet.
    clock.Set(86400000ull - 1);
    EXPECT_EQ(ReadBiosTicks(midnight), TicksPerDay - 1);
    EXPECT_FALSE(midnight);
}

TEST_F(TickTest, ElapsedAcrossTheHighWordChange)
{
    // The count's high word changes at 65536 ticks, about an hour after midnight.
    uint64_t change = MsFromTicks(0x10000);
    clock.Set(change - 60000);
    uint32_t mark = 0;
    StartTicks(mark);
    EXPECT_LT(mark, 0x10000u);
    clock.Set(change + 60000);
    uint32_t elapsed = ElapsedTicks(mark);
    // Two minutes at about 18.2 ticks a second are some 2184.8 ticks. Both readings are whole
    // ticks, so the difference may be off by one.
    EXPECT_NEAR(static_cast<double>(elapsed), 2184.0, 1.0);
}

TEST_F(TickTest, MidnightRestartsTheMarkFromZero)
{
    clock.Set(86400000ull - 10000); // ten seconds before midnight
    uint32_t mark = 0;
    StartTicks(mark);
    clock.Set(86400000ull + 5000); // five seconds after
    // The mark lies in the day before, so it is set to zero and only the five seconds since
    // midnight count; the ten before it are lost.
    EXPECT_EQ(ElapsedTicks(mark), TicksFromMs(5000));
    EXPECT_EQ(mark, 0u);
    // The midnight flag was taken by the reading: the next one measures normally.
    clock.Advance(1000);
    // Counted from the mark of zero: five seconds and the one just added.
    EXPECT_EQ(ElapsedTicks(mark), TicksFromMs(6000));
}

TEST_F(TickTest, ElapsedIsNeverNegative)
{
    clock.Set(10000);
    uint32_t mark = 1000; // a mark ahead of the count
    // Ten seconds are about 182 ticks, so the mark is some 818 ahead. The distance comes back as a
    // positive number, where a plain unsigned subtraction would wrap to a huge one.
    EXPECT_EQ(ElapsedTicks(mark), 1000 - TicksFromMs(10000));
}

TEST(TickConversion, MsFromTicksLetsTheTicksPass)
{
    // The conversion has to round up: a tick lasts about 54.9 ms, so a wait of 54 ms would end
    // before the tick has passed.
    for (uint64_t ticks : {1ull, 2ull, 9ull, 18ull, 90ull, 65536ull})
        EXPECT_GE(TicksFromMs(MsFromTicks(ticks)), ticks);
    EXPECT_EQ(MsFromTicks(1), 55u);
}

class SwitchTest : public ::testing::Test {
protected:
    void TearDown() override { SetCommandLine(0, nullptr); }
    void Given(std::initializer_list<const char*> parameters)
    {
        // The first entry stands for the program name, as in main, and the parameters follow from
        // index 1.
        std::vector<const char*> argv{"vel52"};
        argv.insert(argv.end(), parameters);
        SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(SwitchTest, MatchesCaseBlindWithOneLeadingDashOrSlash)
{
    for (const char* parameter : {"demo", "/Demo", "-DEMO", "DEMO"}) {
        Given({parameter});
        EXPECT_TRUE(HasSwitch("DEMO")) << parameter;
        EXPECT_TRUE(HasSwitch("demo")) << parameter;
    }
    // One mark at most is taken off, so "--DEMO" leaves "-DEMO", which does not match. The name
    // has to match to its end, which rules out "DEMO2".
    for (const char* parameter : {"--DEMO", "//demo", "DEMO2", "-", ""}) {
        Given({parameter});
        EXPECT_FALSE(HasSwitch("DEMO")) << parameter;
    }
}

TEST_F(SwitchTest, LooksAtEveryParameterButNotTheProgramName)
{
    Given({"MONO", "record"});
    EXPECT_TRUE(HasSwitch("RECORD"));
    // The name in front is "vel52", which would match without regard to case if the search began
    // at index 0.
    EXPECT_FALSE(HasSwitch("VEL52"));
    Given({});
    EXPECT_FALSE(HasSwitch("DEMO"));
}

TEST(FileExists, OnlyNonEmptyRegularFiles)
{
    ScratchDirectory scratch("vel52-exists");
    ASSERT_TRUE(scratch.Valid());
    const std::string& directory = scratch.Path();
    std::string empty = scratch.File("empty.bin");
    std::string full = scratch.File("full.bin");
    std::ofstream(empty).close();
    // The temporary stream closes at the end of the statement, so the byte is in the file before
    // its size is looked at.
    std::ofstream(full) << "x";
    EXPECT_FALSE(FileExists(empty));
    EXPECT_TRUE(FileExists(full));
    EXPECT_FALSE(FileExists(std::string(directory) + "/missing.bin"));
    EXPECT_FALSE(FileExists(directory));
    EXPECT_FALSE(FileExists(""));
}

TEST(IntSqrt, LargestRootNotAboveN)
{
    // 181 * 181 is 32761 and 182 * 182 is 33124, so 32767 gives 181. Likewise 65535 is one short
    // of 256 * 256.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 1},  {3, 1},       {4, 2},      {15, 3},
                                         {16, 4}, {17, 4}, {32767, 181}, {65535, 255}};
    for (auto [n, root] : cases)
        EXPECT_EQ(IntSqrt(n), root) << n;
}

TEST(TileDivisors, ColumnsAndRows)
{
    struct Case {
        int N;
        bool FavourRows;
        std::pair<int, int> Grid;
    };
    // The grid may hold fewer cells than N: 7 gives 2 by 3, which is six, and 5 gives 2 by 2. The
    // flag decides which side gets the larger number, so 7 without it gives 3 by 2.
    const Case cases[] = {
        {7, true, {2, 3}},  {6, true, {2, 3}}, {4, true, {2, 2}},  {1, true, {1, 1}},  {7, false, {3, 2}},
        {6, false, {3, 2}}, {2, true, {1, 2}}, {2, false, {2, 1}}, {12, true, {3, 4}}, {5, true, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileDivisors(c.N, c.FavourRows), c.Grid) << c.N << (c.FavourRows ? " rows" : " columns");
}

TEST(TileDivisors, NoWindowsGiveOneCell)
{
    // Both sides stay at least one, so a caller can divide by them.
    EXPECT_EQ(TileDivisors(0, true), std::make_pair(1, 1));
}

} // namespace

// Only ASCII letters change case: the code page's letters and UTF-8 bytes stay.
TEST(TextCase, OnlyAsciiLettersChangeCase)
{
    EXPECT_EQ(UpperCase("com1 \x8F\xA0z"), "COM1 \x8F\xA0Z");
    EXPECT_EQ(LowerCase("*.HEX \xC3\x81"), "*.hex \xC3\x81");
    EXPECT_TRUE(SameIgnoringCase("Vel52.CFG", "VEL52.cfg"));
    EXPECT_FALSE(SameIgnoringCase("abc", "abcd"));
    // The two bytes differ only in bit 0x20, the bit that separates the cases of ASCII letters.
    // Folding that bit without a check for letters would make them equal.
    EXPECT_FALSE(SameIgnoringCase("\x8F", "\xAF"));
}

} // namespace VEL52_UNIT
} // namespace
