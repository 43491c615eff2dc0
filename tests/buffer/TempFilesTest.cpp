// Deleting the program's temporary files by mask at exit, and the work files
// written under fixed names.
#include "buffer/TempFiles.h"
#include "buffer/DifferenceList.h"
#include "buffer/DumpFile.h"
#include "platform/WorkFile.h"
#include "tests/app/OrdinaryUser.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

TEST(MatchesMaskTest, WildcardsAndCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"BUFFER.TMP", "BUFFER.TMP", true},
        {"buffer.tmp", "BUFFER.TMP", true},
        {"Buffer.Tmp", "buffer.TMP", true},
        {"BUFFER.TM", "BUFFER.TMP", false},
        {"BUFFER.TMPX", "BUFFER.TMP", false},
        {"XBUFFER.TMP", "BUFFER.TMP", false},
        {"A.TMP", "*.TMP", true},
        {".TMP", "*.TMP", true},
        {"A.B.TMP", "*.TMP", true},
        {"A.TMP.BAK", "*.TMP", false},
        {"READ.TMP", "????.TMP", true},
        {"COMP1.TMP", "????.TMP", false},
        {"NODOT", "*.*", true},
        {"x.y", "*", true},
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},
        {"", "*", true},
        {"a", "", false},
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
    EXPECT_EQ(Names(),
              (std::vector<std::string>{".BUFFER.TMP", "BUFFER.TMP.d", "DIR.TMP", "LINK.TMP", "READ.TMP", "target"}));
    EXPECT_EQ(DeleteMatching("*.TMP"), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{".BUFFER.TMP", "BUFFER.TMP.d", "DIR.TMP", "LINK.TMP", "target"}));
    EXPECT_EQ(DeleteMatching("COMP.TMP"), 0);
    EXPECT_EQ(ReadWholeFile("target"), "t");
}

} // namespace

// --- the program's own work files ------------------------------------------------------------

namespace {

using WorkFileTest = WorkingDirTest;

std::string Contents(const std::string& name)
{
    // A file that cannot be opened reads as an empty string, so comparing with known text also
    // shows that the file is there.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsRegular(const std::string& name)
{
    // symlink_status looks at the name itself. status would follow a link and report the regular
    // file behind it, hiding a link that was left in place.
    return std::filesystem::symlink_status(name).type() == std::filesystem::file_type::regular;
}

} // namespace

// A link planted at a work file's name (also one to another user's file in a
// shared directory) is replaced, never written through; a FIFO there does not
// block the write.
TEST_F(WorkFileTest, APlantedLinkOrFifoIsReplacedNotWrittenThrough)
{
    WriteWholeFile("victim.txt", "keep me");
    std::filesystem::create_symlink("victim.txt", BufferDumpName);
    std::filesystem::create_symlink("victim.txt", DifferenceListName);
    ASSERT_EQ(::mkfifo(ReadDumpName, 0600), 0);
    ScriptedUser user;
    BufferImage image;
    image.fill(0x42);

    EXPECT_TRUE(WriteDump(image.data(), BufferDumpName, BufferSize, User()));
    EXPECT_TRUE(WriteDump(image.data(), ReadDumpName, 2048, User()));
    DifferenceList list;
    EXPECT_TRUE(list.Write());

    EXPECT_EQ(Contents("victim.txt"), "keep me");
    for (const char* name : {BufferDumpName, ReadDumpName, DifferenceListName})
        EXPECT_TRUE(IsRegular(name)) << name;
    EXPECT_EQ(Contents(BufferDumpName).substr(0, DumpLineLength), DumpLine(image.data(), 0));
    EXPECT_EQ(Contents(DifferenceListName), list.Text());
    EXPECT_EQ(std::filesystem::status(BufferDumpName).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none)
        << "the dump of the buffer is the user's alone";
    EXPECT_EQ(Names(), (std::vector<std::string>{"BUFFER.TMP", "COMP.TMP", "READ.TMP", "victim.txt"}))
        << "no temporary file left behind";
}

TEST_F(WorkFileTest, OnlyWhatIsStillTheProgramsOwnFileIsRemoved)
{
    WriteWholeFile("victim.txt", "keep me");
    // This has to succeed first: with no file written, its absence at the end would prove nothing.
    ASSERT_TRUE(WriteWorkFile("OWN.TMP", "ours"));
    std::filesystem::create_symlink("victim.txt", "LINK.TMP");
    // A hard link is a regular file like OWN.TMP, so the file type cannot tell them apart; it
    // differs in having a link count of two.
    std::filesystem::create_hard_link("victim.txt", "HARD.TMP");
    std::filesystem::create_directory("DIR.TMP");
    // NONE.TMP does not exist, and removing it must pass quietly.
    for (const char* name : {"OWN.TMP", "LINK.TMP", "HARD.TMP", "DIR.TMP", "NONE.TMP"})
        RemoveWorkFile(name);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DIR.TMP", "HARD.TMP", "LINK.TMP", "victim.txt"}));
    EXPECT_EQ(Contents("victim.txt"), "keep me");
}

// In a directory several users share, a BUFFER.TMP that another user's run
// left is theirs: this run's exit removes its own work files, never that one,
// although the directory would let it. Root makes the other user's file and
// runs the rest as nobody.
TEST_F(WorkFileTest, AnotherUsersWorkFileIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    WriteWholeFile(BufferDumpName, "theirs");
    ASSERT_EQ(::chown(BufferDumpName, 1234, 1234), 0);
    {
        OrdinaryUser nobody({dir_});
        ASSERT_TRUE(nobody.Active);
        ASSERT_TRUE(WriteWorkFile(ReadDumpName, "ours"));
        for (const char* name : {BufferDumpName, ReadDumpName})
            RemoveWorkFile(name);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{BufferDumpName});
    EXPECT_EQ(Contents(BufferDumpName), "theirs");
}

TEST_F(WorkFileTest, AWorkFileThatCannotBeCreatedLeavesTheNameAsItStood)
{
    std::filesystem::create_directory(BufferDumpName); // a rename cannot replace it
    ScriptedUser user;
    BufferImage image{};
    EXPECT_FALSE(WriteDump(image.data(), BufferDumpName, BufferSize, User()));
    EXPECT_TRUE(std::filesystem::is_directory(BufferDumpName));
    EXPECT_EQ(Names(), std::vector<std::string>{"BUFFER.TMP"});
}

} // namespace VEL52_UNIT
} // namespace
