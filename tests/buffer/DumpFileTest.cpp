// The dump of the buffer (BUFFER.TMP, READ.TMP) and the parser of edited lines.
#include "buffer/DumpFile.h"
#include "buffer/Buffer.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Taken before main: the buffer as the program finds it at start-up.
const BufferImage startUpBuffer = TheBuffer();

// Splits at CR LF and drops the terminators. A last line without one gets a marker, so comparing
// it with the expected text fails: "a\r\nb" gives "a" and "b<no CR LF>". Empty text gives no
// lines, and a final CR LF adds no empty line. Dump lines can be split this way because bytes 0x0D
// and 0x0A never appear raw in the character column.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Tests may change TheBuffer() freely, since it is erased again before each one. startUpBuffer is
// const and serves as a source of 0xFF bytes and as the reference for an erased buffer.
class DumpFileTest : public ScratchDirTest {
protected:
    ScriptedUser user;
};

TEST_F(DumpFileTest, StartUpBufferIsErased)
{
    // This looks at the copy taken before main, because SetUp has already filled TheBuffer() with
    // 0xFF and would hide a wrong initial state.
    for (size_t i = 0; i < startUpBuffer.size(); ++i)
        ASSERT_EQ(startUpBuffer[i], 0xFF) << "at " << i;
}

TEST_F(DumpFileTest, StartUpDumpHas512LinesOfErasedCells)
{
    ASSERT_TRUE(WriteDump(startUpBuffer.data(), Path("BUFFER.TMP"), BufferSize, User()));
    std::string text = ReadWholeFile(Path("BUFFER.TMP"));
    // A line is 74 characters plus CR LF, 76 bytes, and 8192 bytes at 16 per line make 512 lines.
    ASSERT_EQ(text.size(), 512u * 76);
    std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), 512u);
    const std::string body = "  FF FF FF FF FF FF FF FF - FF FF FF FF FF FF FF FF   " + std::string(16, '\xFF');
    static const char digits[] = "0123456789ABCDEF";
    for (int n = 0; n < 512; ++n) {
        int address = n * 16;
        std::string expected = {digits[address >> 12], digits[(address >> 8) & 15], digits[(address >> 4) & 15], '0'};
        ASSERT_EQ(lines[static_cast<size_t>(n)], expected + body) << "line " << n;
    }
    EXPECT_EQ(lines.front().substr(0, 4), "0000");
    EXPECT_EQ(lines.back().substr(0, 4), "1FF0");
}

TEST_F(DumpFileTest, LineShowsBytesUpTo1EAsDotAndTheRestAsThemselves)
{
    // The values surround the limit: 0x1E is the last one shown as 0xFA, and 0x1F is the first
    // shown as itself. A real 0xFA looks the same as a replaced byte, so the character column
    // cannot be turned back into data.
    uint8_t bytes[16] = {0x00, 0x01, 0x0D, 0x0A, 0x1A, 0x1E, 0x1F, 0x20,
                         0x41, 0x7F, 0x80, 0xC4, 0xE6, 0xFA, 0xFE, 0xFF};
    std::string line = DumpLine(bytes, 0x1230);
    ASSERT_EQ(line.size(), 74u);
    EXPECT_EQ(line.substr(0, 58), "1230  00 01 0D 0A 1A 1E 1F 20 - 41 7F 80 C4 E6 FA FE FF   ");
    const std::string chars = "\xFA\xFA\xFA\xFA\xFA\xFA\x1F\x20\x41\x7F\x80\xC4\xE6\xFA\xFE\xFF";
    EXPECT_EQ(line.substr(58), chars);
}

TEST_F(DumpFileTest, EveryByteValueSitsInItsColumns)
{
    std::vector<uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    ASSERT_TRUE(WriteDump(all.data(), Path("READ.TMP"), 256, User()));
    std::vector<std::string> lines = SplitCrLf(ReadWholeFile(Path("READ.TMP")));
    ASSERT_EQ(lines.size(), 16u);
    for (int v = 0; v < 256; ++v) {
        const std::string& line = lines[static_cast<size_t>(v / 16)];
        int k = v % 16;
        // Pairs start at column 6, after the address and two spaces, and take 3 columns each. From
        // the ninth pair on, the "- " separator shifts them by 2: pair 7 is at column 27, pair 8
        // at 32 and pair 15 at 53.
        size_t at = static_cast<size_t>(k < 8 ? 6 + 3 * k : 8 + 3 * k);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", v);
        EXPECT_EQ(line.substr(at, 2), hex) << v;
        // The cast is needed where char is signed; without it, characters from 0x80 up would
        // compare as negative numbers.
        EXPECT_EQ(static_cast<uint8_t>(line[58 + static_cast<size_t>(k)]), v <= 0x1E ? 0xFA : v) << v;
    }
}

TEST_F(DumpFileTest, WriteShowsWorkingProgressAtMultiplesOfEighty)
{
    user.SetText(2152, "Working ...");
    ASSERT_TRUE(WriteDump(startUpBuffer.data(), Path("READ.TMP"), 2048, User()));
    ASSERT_EQ(user.progressTitles, std::vector<std::string>{"Working ..."});
    // Progress is set where the line index is a multiple of both 16 and 10.
    std::vector<int> expected;
    // 80 is the least common multiple of 16 and 10. The percentages are rounded down: 0, then 8000
    // / 2048 = 3, up to 200000 / 2048 = 97 at index 2000, so 100 is never set.
    for (int i = 0; i < 2048; i += 80)
        expected.push_back(i * 100 / 2048);
    EXPECT_EQ(user.progressValues, expected);
    EXPECT_FALSE(user.progressOpen);
    EXPECT_EQ(user.strayProgressCloses, 0);
    EXPECT_EQ(SplitCrLf(ReadWholeFile(Path("READ.TMP"))).size(), 128u);
}

TEST_F(DumpFileTest, WriteReplacesTheWholeFile)
{
    WriteWholeFile(Path("BUFFER.TMP"), std::string(100000, 'x'));
    ASSERT_TRUE(WriteDump(startUpBuffer.data(), Path("BUFFER.TMP"), 32, User()));
    // 32 bytes make two lines, 152 bytes in total, so nothing of the 100000 old bytes may remain.
    EXPECT_EQ(ReadWholeFile(Path("BUFFER.TMP")).size(), 2u * 76);
    EXPECT_EQ(Names(), std::vector<std::string>{"BUFFER.TMP"});
}

TEST_F(DumpFileTest, FailedWriteReportsAndKeepsTheOldDump)
{
    WriteWholeFile(Path("BUFFER.TMP"), "old dump\r\n");
    // A directory where the file should be cannot be replaced by a file.
    std::filesystem::create_directory(Path("sub"));
    // Two ways to fail: a directory stands at the target path, or the parent directory is missing.
    EXPECT_FALSE(WriteDump(startUpBuffer.data(), Path("sub"), BufferSize, User()));
    EXPECT_FALSE(WriteDump(startUpBuffer.data(), Path("missing/BUFFER.TMP"), BufferSize, User()));
    EXPECT_FALSE(user.progressOpen); // the progress window closes on failure too
    EXPECT_EQ(ReadWholeFile(Path("BUFFER.TMP")), "old dump\r\n");
    // WriteDump reports these failures by its return value alone and shows no message, unlike
    // LoadBinary.
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(DumpFileTest, ParseTakesTheHexColumnsOnly)
{
    std::string line = DumpLine(startUpBuffer.data(), 0x0120);
    // Edit every pair, leave the character column as it was.
    const char* pairs[16] = {"00", "11", "22", "33", "44", "55", "66", "77",
                             "88", "99", "AA", "BB", "CC", "DD", "EE", "1F"};
    // Overwrites the two digits of each pair in place, using the same column rule as the dump. The
    // character column still shows 0xFF bytes, so a parser that read it would store wrong values.
    for (int k = 0; k < 16; ++k)
        line.replace(static_cast<size_t>(k < 8 ? 6 + 3 * k : 8 + 3 * k), 2, pairs[k]);
    ASSERT_TRUE(ParseDumpLine(line, TheBuffer()));
    const BufferImage& b = TheBuffer();
    const uint8_t expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x1F};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(b[0x120 + static_cast<size_t>(k)], expected[k]) << k;
    // The bytes just before and after the line must stay erased: one line stores exactly 16 bytes.
    EXPECT_EQ(b[0x11F], 0xFF);
    EXPECT_EQ(b[0x130], 0xFF);
}

TEST_F(DumpFileTest, ParseRoundTripsEveryLineOfADump)
{
    BufferImage image;
    // Adding the page number makes lines at the same offset in different pages differ: address
    // 0x0000 holds 0 and 0x0100 holds 1. A line stored in the wrong page would show in the final
    // comparison.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    ASSERT_TRUE(WriteDump(image.data(), Path("BUFFER.TMP"), BufferSize, User()));
    for (const std::string& line : SplitCrLf(ReadWholeFile(Path("BUFFER.TMP"))))
        ASSERT_TRUE(ParseDumpLine(line, TheBuffer())) << line;
    EXPECT_EQ(TheBuffer(), image);
}

TEST_F(DumpFileTest, ParseRefusesLinesOutsideTheBufferOrTooShort)
{
    // 0x1FF0 is the highest address whose 16 bytes still fit, ending at 0x1FFF.
    std::string last = DumpLine(startUpBuffer.data(), 0x1FF0);
    last.replace(6, 2, "12");
    EXPECT_TRUE(ParseDumpLine(last, TheBuffer()));
    EXPECT_EQ(TheBuffer()[0x1FF0], 0x12);
    // The refused cases below compare the whole buffer with the erased one, so the 0x12 just
    // stored has to go first.
    EraseBuffer();

    struct Case {
        const char* why;
        std::string line;
    };
    // The temporary vector lives until the end of this statement, long enough for DumpLine to read
    // it. Zero data makes any wrongly stored byte stand out against 0xFF.
    std::string zeros = DumpLine(std::vector<uint8_t>(16, 0).data(), 0);
    std::vector<Case> refused = {
        {"address 1FF1", "1FF1" + zeros.substr(4)},
        {"address 1FFF", "1FFF" + zeros.substr(4)},
        {"address 2000", "2000" + zeros.substr(4)},
        {"address FFF0", "FFF0" + zeros.substr(4)},
        {"address not hex", "G000" + zeros.substr(4)},
        {"cut in the last pair", zeros.substr(0, 54)},
        {"empty", ""},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(ParseDumpLine(c.line, TheBuffer())) << c.why;
        // A refused line must store nothing at all, even if its first pairs are good. The line cut
        // to 54 characters has 15 whole pairs and only the first digit of the last.
        EXPECT_EQ(TheBuffer(), startUpBuffer) << c.why;
    }
    // Up to the last pair is enough: the rest of the line carries no data.
    EXPECT_TRUE(ParseDumpLine(zeros.substr(0, 55), TheBuffer()));
    EXPECT_EQ(TheBuffer()[15], 0x00);
}

TEST_F(DumpFileTest, ParseReadsDigitsAsHexToNumberDoes)
{
    // The editor only types capitals, but a small letter still reads as its digit.
    std::string line = DumpLine(startUpBuffer.data(), 0x0040);
    line.replace(6, 2, "ab");
    ASSERT_TRUE(ParseDumpLine(line, TheBuffer()));
    EXPECT_EQ(TheBuffer()[0x40], 0xAB);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
