// COMP.TMP: the header, the rule and the difference lines of a comparison.
#include "buffer/DifferenceList.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks the text of a comparison listing, from a single formatted line up to the whole file. The
// fixture sets text 13009 to Header before each test, because the expected file starts with that
// text, followed by Rule and then the added lines, each ended by CR LF. The literal is split after
// \xE6 because the C that follows would otherwise be read as another hex digit of the escape.
const std::string Header = "ADDRESS : BUFFER :   \xE6"
                           "C :";
// 25 characters, the same length as Header.
const std::string Rule(25, '\xC4');

class DifferenceListTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        // The base must run first: it creates the scratch directory that Path() refers to.
        ScratchDirTest::SetUp();
        user.SetText(13009, Header);
    }
    ScriptedUser user;
};

TEST_F(DifferenceListTest, LineIsAddressBufferByteAndTheCharactersReceived)
{
    struct Case {
        int address;
        uint8_t byte;
        std::string received, line;
    };
    std::vector<Case> cases = {
        {0x0010, 0x3C, "41", "0010      3C        41"},
        {0x0FFF, 0x00, "FF", "0FFF      00        FF"},
        {0x1FFF, 0xAB, "G1", "1FFF      AB        G1"}, // not hex: shown as it came
        {0x0000, 0xFF, "a\xE6", "0000      FF        a\xE6"},
        {0x0041, 0x3C, "1", "0041      3C        1 "}, // short reply: padded
    };
    for (const Case& c : cases) {
        std::string line = DifferenceLine(c.address, c.byte, c.received);
        EXPECT_EQ(line, c.line);
        // 4 address digits, 6 spaces, 2 digits, 8 spaces and 2 received characters make 22;
        // padding keeps a short reply at that width.
        EXPECT_EQ(line.size(), 22u);
    }
}

TEST_F(DifferenceListTest, FileHoldsHeaderRuleAndLinesInOrder)
{
    DifferenceList list;
    // An empty list still writes the header and the rule. The second Write below replaces this
    // file, so the header appears once.
    ASSERT_TRUE(list.Write(Path("COMP.TMP")));
    EXPECT_EQ(ReadWholeFile(Path("COMP.TMP")), Header + "\r\n" + Rule + "\r\n");

    list.Add(0x0010, 0xFF, "00");
    list.Add(0x0FFF, 0x12, "34");
    EXPECT_EQ(list.Count(), 2);
    ASSERT_TRUE(list.Write(Path("COMP.TMP")));
    EXPECT_EQ(ReadWholeFile(Path("COMP.TMP")), Header + "\r\n" + Rule + "\r\n" +
                                                   "0010      FF        00\r\n"
                                                   "0FFF      12        34\r\n");
    EXPECT_EQ(DifferenceHeader(), Header + "\r\n" + Rule + "\r\n");
}

TEST_F(DifferenceListTest, WriteFailureIsReported)
{
    DifferenceList list;
    EXPECT_FALSE(list.Write(Path("no/such/dir/COMP.TMP")));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
