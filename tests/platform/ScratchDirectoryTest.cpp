// Scratch directories: private, in the place asked for, entered and left again,
// and gone with everything in them, whatever was put there.
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

// Checks a directory that lives as long as its ScratchDirectory object: it is made when the object
// is built and removed with its contents when the object ends. The tests put the object in an
// inner block and check after it, when the removal has run. Inside works the same way for the
// working directory, entering it and going back at the end of its block. The last test points
// TMPDIR at a parent of its own, to watch directories of ended processes being cleared.
TEST(ScratchDirectory, IsPrivateAndGoesWithAllItHolds)
{
    std::string path;
    {
        ScratchDirectory scratch("vel52-scratch-test");
        ASSERT_TRUE(scratch.Valid());
        // Copied out, because the object is gone when the path is checked.
        path = scratch.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        fs::create_directories(scratch.File("a/b"));
        std::ofstream(scratch.File("a/b/file")) << "x";
        // Without write permission on a directory its entries cannot be deleted by an ordinary
        // user, so the removal must restore it first. The same is done to the top directory last,
        // once everything in it has been made.
        fs::permissions(scratch.File("a"), fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_symlink("/", scratch.File("link-out")); // never followed
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists("/")) << "a link is removed, not what it points to";
}

TEST(ScratchDirectory, InsideChangesThereAndBack)
{
    const fs::path before = fs::current_path();
    ScratchDirectory scratch("vel52-scratch-test");
    {
        ScratchDirectory::Inside here(scratch);
        ASSERT_TRUE(here.Entered());
        // The working directory is reported with links resolved, while the temporary path may lead
        // through one, so both are compared in resolved form.
        EXPECT_EQ(fs::current_path(), fs::canonical(scratch.Path()));
        std::ofstream("BARE.TMP") << "x";
    }
    EXPECT_EQ(fs::current_path(), before);
    // The file was written under a bare name and is found here by its full path, still present
    // after Inside has ended.
    EXPECT_TRUE(fs::exists(scratch.File("BARE.TMP")));
}

TEST(ScratchDirectory, MemoryPlaceIsAMemoryFileSystemWhereThereIsOne)
{
    ScratchDirectory scratch("vel52-scratch-test", ScratchDirectory::Place::Memory);
    ASSERT_TRUE(scratch.Valid());
    struct statfs shm;
    if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no memory file system at /dev/shm";
    struct statfs info;
    // Asks about the directory itself, so the test does not depend on where it was put.
    ASSERT_EQ(::statfs(scratch.Path().c_str(), &info), 0);
    EXPECT_TRUE(info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) << scratch.Path();
}

// A process that crashed cannot remove its directory; the next one of the same
// prefix does, and leaves alone those of processes that still run and those
// that are not its kind.
TEST(ScratchDirectory, RemovesWhatAProcessThatIsGoneLeftBehind)
{
    ScratchDirectory parent("vel52-scratch-parent");
    ASSERT_TRUE(parent.Valid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    const std::string prefix = "vel52-left";
    const std::string gone = parent.File(prefix + "-" + std::to_string(child) + "-AbC123");
    const std::string alive = parent.File(prefix + "-" + std::to_string(::getpid()) + "-XyZ789");
    const std::string other = parent.File(prefix + "-notapid");
    for (const std::string& dir : {gone, alive, other})
        fs::create_directories(dir + "/inside");
    std::ofstream(gone + "/inside/file") << "x";

    const char* tmpdir = std::getenv("TMPDIR");
    const std::string previous = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", parent.Path().c_str(), 1);
    std::string made;
    {
        ScratchDirectory scratch(prefix);
        made = scratch.Path();
        EXPECT_EQ(fs::path(made).filename().string().rfind(prefix + "-" + std::to_string(::getpid()) + "-", 0), 0u)
            << made;
    }
    if (tmpdir)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(fs::exists(made));
}

// A program with a temporary directory of its own choosing gets the directory
// there, or the reason it could not be made.
TEST(ScratchDirectory, InAGivenDirectoryOrWhyNot)
{
    ScratchDirectory parent("vel52-scratch-parent");
    ASSERT_TRUE(parent.Valid());
    {
        ScratchDirectory scratch("vel52-given", parent.Path());
        ASSERT_TRUE(scratch.Valid());
        EXPECT_EQ(scratch.Error(), 0);
        EXPECT_EQ(fs::path(scratch.Path()).parent_path(), fs::path(parent.Path()));
        EXPECT_EQ(
            fs::path(scratch.Path()).filename().string().rfind("vel52-given-" + std::to_string(::getpid()) + "-", 0),
            0u);
    }
    ScratchDirectory nowhere("vel52-given", parent.File("missing"));
    EXPECT_FALSE(nowhere.Valid());
    EXPECT_EQ(nowhere.Error(), ENOENT);
    EXPECT_TRUE(fs::is_empty(parent.Path()));
}

} // namespace VEL52_UNIT
} // namespace
