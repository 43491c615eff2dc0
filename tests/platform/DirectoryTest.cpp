// Directory listings and their attributes, mask matching, entering directories and
// the drive table built from a mounts file.
#include "tests/support/TempTree.h"

#include "platform/Directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Keys a listing by name so the tests need not depend on entry order; a name listed twice would
// keep only its last attribute. EXPECT is used because ASSERT returns without a value and does not
// compile in a function that returns one. After a failed listing the tests still go on, and at()
// throws for a name that is not there.
std::map<std::string, uint8_t> Listing(const std::string& path)
{
    std::vector<DirectoryEntry> entries;
    EXPECT_TRUE(ListDirectory(path, entries)) << path;
    std::map<std::string, uint8_t> byName;
    for (const DirectoryEntry& entry : entries)
        byName[entry.Name] = entry.Attr;
    return byName;
}

// Google Test builds a new fixture object for each test, so each one starts with a TempTree of its
// own and names such as "a" or "usb" cannot clash between tests.
class DirectoryTest : public ::testing::Test, protected TempTree {};

TEST_F(DirectoryTest, ListingGivesDosAttributes)
{
    MakeDir("Sub");
    MakeDir(".config");
    MakeFile("prog.bin");
    MakeFile(".profile");
    const auto byName = Listing(Base);
    // The values are DOS attribute bits added together: 0x10 directory, 0x20 archive, 0x02 hidden.
    // A leading dot sets the hidden bit, so ".config" gives 0x10 + 0x02 = 0x12 and ".profile" 0x20
    // + 0x02 = 0x22, while "." and ".." are exempt.
    EXPECT_EQ(byName.at("."), 0x10);
    EXPECT_EQ(byName.at(".."), 0x10) << "the parent is not hidden";
    EXPECT_EQ(byName.at("Sub"), 0x10);
    EXPECT_EQ(byName.at(".config"), 0x12);
    EXPECT_EQ(byName.at("prog.bin"), 0x20);
    EXPECT_EQ(byName.at(".profile"), 0x22);
}

TEST_F(DirectoryTest, FilesWeMayNotWriteAreReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    MakeFile("locked.hex");
    // Mode 0444 takes the write permission from the owner too, which adds the read-only bit: 0x20
    // + 0x01 = 0x21.
    chmod(Path("locked.hex").c_str(), 0444);
    EXPECT_EQ(Listing(Base).at("locked.hex"), 0x21);
}

TEST_F(DirectoryTest, LinksAreFollowedAndOtherKindsLeftOut)
{
    MakeDir("real");
    MakeFile("data.bin");
    // A relative link target is resolved from the directory that holds the link, so "real" is
    // found whatever the working directory of the test run.
    ASSERT_EQ(symlink("real", Path("to-dir").c_str()), 0);
    ASSERT_EQ(symlink("data.bin", Path("to-file").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", Path("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    const auto byName = Listing(Base);
    EXPECT_EQ(byName.at("to-dir"), 0x10);
    EXPECT_EQ(byName.at("to-file"), 0x20);
    EXPECT_EQ(byName.count("broken"), 0u);
    EXPECT_EQ(byName.count("pipe"), 0u) << "reading a pipe would wait for ever";
}

TEST_F(DirectoryTest, TheRootHasNoParentEntry)
{
    const auto byName = Listing("/");
    EXPECT_EQ(byName.count(".."), 0u);
    EXPECT_EQ(byName.count("."), 1u);
}

TEST_F(DirectoryTest, ListingAMissingDirectoryFails)
{
    // The list starts with an entry in it to prove that a failed listing empties it, so a caller
    // cannot show the previous directory's files under the new path.
    std::vector<DirectoryEntry> entries{{"stale", 0x20}};
    EXPECT_FALSE(ListDirectory(Path("missing"), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(MaskTest, MatchesLikeDosWithoutCase)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // In "abcabd" against "*abd", the star first takes nothing and "ab" fits, but "c" is not "d";
    // the match succeeds only when the star is widened to "abc". "ář" is four bytes in UTF-8 and
    // two characters, hence two question marks. A question mark needs exactly one character: in
    // "a.bin" it would take the dot, leaving "bin" against ".bin".
    const Case cases[] = {
        {"PROG.BIN", "*.bin", true},
        {"prog.bin", "*.BIN", true},
        {"Prog.Bin", "*.bIn", true},
        {"prog.hex", "*.bin", false},
        {"my file.v2.bin", "*.bin", true}, // several dots and a space
        {"prog.bin.bak", "*.bin", false},
        {"prog", "*.*", true}, // "*.*" is every name
        {".profile", "*.*", true},
        {"a.b.c", "*.*", true},
        {"prog", "prog.*", true}, // no extension is an empty one
        {"prog.x", "prog.*", true},
        {"program", "prog.*", false},
        {"prog", "*", true},
        {"a1.bin", "a?.bin", true},
        {"a.bin", "a?.bin", false},
        {"a12.bin", "a?.bin", false},
        {"ář.bin", "??.bin", true}, // "?" is one character, not one byte
        {"ář.bin", "?.bin", false},
        {"test.bin", "t*t.bin", true},
        {"tt.bin", "t*t*.bin", true},
        {"abcabd", "*abd", true}, // the star backs up
        {"prog.bin", "", false},
        {"", "*", true},
        {"PŘÍKLAD.BIN", "příklad.bin", false}, // only A-Z fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

TEST_F(DirectoryTest, EnteringResolvesPathsAndRefusesWhatIsNoDirectory)
{
    MakeDir("a");
    MakeDir("a/b");
    MakeFile("a/file.bin");
    std::string result = "unchanged";
    EXPECT_TRUE(EnterDirectory(Base, "a", result));
    EXPECT_EQ(result, Base + "/a");
    EXPECT_TRUE(EnterDirectory(Base + "/a/b", "..", result));
    EXPECT_EQ(result, Base + "/a");
    EXPECT_TRUE(EnterDirectory("/nowhere/at/all", Base + "/a/b/../b", result)) << "absolute paths ignore the base";
    EXPECT_EQ(result, Base + "/a/b");
    EXPECT_TRUE(EnterDirectory(Base, "/", result));
    EXPECT_EQ(result, "/");

    // A refused directory must leave the result as it was, so the caller keeps the directory it is
    // in; the sentinel shows that neither failure writes to it.
    result = "unchanged";
    EXPECT_FALSE(EnterDirectory(Base, "missing", result));
    EXPECT_FALSE(EnterDirectory(Base, "a/file.bin", result));
    EXPECT_EQ(result, "unchanged");
    EXPECT_TRUE(IsDirectoryPath(Base, "a/b"));
    EXPECT_FALSE(IsDirectoryPath(Base, "a/file.bin"));
}

TEST_F(DirectoryTest, EnteringFollowsLinksToTheirTarget)
{
    MakeDir("target");
    ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
    std::string result;
    ASSERT_TRUE(EnterDirectory(Base, "link", result));
    // The path returned is the target's, not the link's, so the comparison also relies on Base
    // containing no links itself.
    EXPECT_EQ(result, Base + "/target");
}

TEST_F(DirectoryTest, DrivesAreRootThenRealMountPointsInTheirOrder)
{
    MakeDir("usb");
    MakeDir("my disk");
    MakeDir("nas");
    MakeDir("shm");
    MakeFile("hosts");
    // Each line has the device, the mount point and the type first. The directory "shm" exists, so
    // only its lack of a device can drop it, whereas "gone" is never created. In the mount point,
    // \040 is the octal code of a space.
    const std::string mounts = "proc /proc proc rw 0 0\n"
                               "/dev/vda / ext4 rw 0 0\n"
                               "/dev/sdb1 " +
                               Base +
                               "/usb vfat rw 0 0\n"
                               "tmpfs " +
                               Base +
                               "/shm tmpfs rw 0 0\n" // no device behind it
                               "/dev/sdc1 " +
                               Base +
                               "/my\\040disk ext4 rw 0 0\n" // a space, escaped
                               "server:/export " +
                               Base +
                               "/nas nfs4 rw 0 0\n" // network file system
                               "/dev/vda " +
                               Base +
                               "/hosts ext4 rw 0 0\n" // a bound file
                               "/dev/sdb1 " +
                               Base +
                               "/usb vfat rw 0 0\n" // mounted twice
                               "/dev/sdd1 " +
                               Base +
                               "/gone ext4 rw 0 0\n" // not there any more
                               "garbage\n";
    const std::vector<std::string> roots = DriveRootsFrom(mounts);
    EXPECT_EQ(roots, (std::vector<std::string>{"/", Base + "/usb", Base + "/my disk", Base + "/nas"}));

    // The number is the index in roots: "/" is 0, usb 1, "my disk" 2. The root holds every
    // absolute path, so the deeper root must win for "/usb/a/b". "/usbx" begins with the same text
    // as "/usb" but does not continue with a slash, and falls back to 0.
    EXPECT_EQ(DriveOf(Base + "/usb", roots), 1);
    EXPECT_EQ(DriveOf(Base + "/usb/a/b", roots), 1);
    EXPECT_EQ(DriveOf(Base + "/usbx", roots), 0) << "a root holds only paths below it";
    EXPECT_EQ(DriveOf(Base + "/my disk/x", roots), 2);
    EXPECT_EQ(DriveOf("/etc", roots), 0);
}

TEST_F(DirectoryTest, AMissingMountsFileLeavesTheRootAlone)
{
    EXPECT_EQ(DriveRoots(Path("no-mounts")), std::vector<std::string>{"/"});
    // Without an argument the running system's own mounts are read, which differ by machine, so
    // only the first entry is checked. The ASSERT before it matters, since front() on an empty
    // vector is undefined.
    const std::vector<std::string> system = DriveRoots();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.front(), "/");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
