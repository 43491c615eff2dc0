// Deleting the program's temporary files by mask at exit.
#include "buffer/TempFiles.h"
#include "tests/buffer/BufferTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchesMaskTest, WildcardsAndCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"BUFFER.TMP", "BUFFER.TMP", true},  {"buffer.tmp", "BUFFER.TMP", true},
        {"Buffer.Tmp", "buffer.TMP", true},  {"BUFFER.TM", "BUFFER.TMP", false},
        {"BUFFER.TMPX", "BUFFER.TMP", false}, {"XBUFFER.TMP", "BUFFER.TMP", false},
        {"A.TMP", "*.TMP", true},            {".TMP", "*.TMP", true},
        {"A.B.TMP", "*.TMP", true},          {"A.TMP.BAK", "*.TMP", false},
        {"READ.TMP", "????.TMP", true},      {"COMP1.TMP", "????.TMP", false},
        {"NODOT", "*.*", true},              {"x.y", "*", true},
        {"abc", "a*c", true},                {"ac", "a*c", true},
        {"abcbc", "a*bc", true},             {"abcb", "a*bc", false},
        {"", "*", true},                     {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

using DeleteMatchingTest = WorkingDirTest;

TEST_F(DeleteMatchingTest, DeletesMatchingRegularFilesOnly)
{
    WriteWholeFile("BUFFER.TMP", "1");
    WriteWholeFile("buffer.tmp", "2"); // another file on Linux, the same name to DOS
    WriteWholeFile("READ.TMP", "3");
    WriteWholeFile(".BUFFER.TMP", "hidden");
    std::filesystem::create_directory("BUFFER.TMP.d");
    std::filesystem::create_directory("DIR.TMP");
    WriteWholeFile("target", "t");
    std::filesystem::create_symlink("target", "LINK.TMP");

    EXPECT_EQ(DeleteMatching("BUFFER.TMP"), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{".BUFFER.TMP", "BUFFER.TMP.d", "DIR.TMP", "LINK.TMP", "READ.TMP", "target"}));
    EXPECT_EQ(DeleteMatching("*.TMP"), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{".BUFFER.TMP", "BUFFER.TMP.d", "DIR.TMP", "LINK.TMP", "target"}));
    EXPECT_EQ(DeleteMatching("COMP.TMP"), 0);
    EXPECT_EQ(ReadWholeFile("target"), "t");
}

} // namespace
