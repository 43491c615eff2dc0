// Scratch directories: private, in the place asked for, entered and left again,
// and gone with everything in them, whatever was put there.
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace fs = std::filesystem;

TEST(ScratchDirectory, IsPrivateAndGoesWithAllItHolds)
{
    std::string path;
    {
        ScratchDirectory scratch("vel52-scratch-test");
        ASSERT_TRUE(scratch.Valid());
        path = scratch.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        fs::create_directories(scratch.File("a/b"));
        std::ofstream(scratch.File("a/b/file")) << "x";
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
        EXPECT_EQ(fs::current_path(), fs::canonical(scratch.Path()));
        std::ofstream("BARE.TMP") << "x";
    }
    EXPECT_EQ(fs::current_path(), before);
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
    ASSERT_EQ(::statfs(scratch.Path().c_str(), &info), 0);
    EXPECT_TRUE(info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) << scratch.Path();
}
