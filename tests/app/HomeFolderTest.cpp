// The desktop start's folder (--home-folder): made private at the first start and
// the working directory from then on, where VEL52.CFG goes; an existing folder
// taken as it is; a link planted at its name refused with the reason.
#include "app/HomeFolder.h"

#include "config/Config.h"
#include "tests/support/ScratchWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

// Checks the folder's choice, creation and refusal on real directories. SetUp points XDG_DATA_HOME
// at "data" in a scratch directory without creating it, so a test either leaves that to
// EnterHomeFolder() or prepares the entry it wants found. Both the working directory and the
// environment belong to the whole process, which is why the variables are dealt with again in
// TearDown, which runs even after a failed ASSERT.
class HomeFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string, because the pointer from getenv may no longer hold once the
        // variable is changed. With HOME unset the optional stays empty and TearDown leaves HOME
        // alone.
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
    }

    // Only the scratch directory is resolved, so the relative part need not exist yet. Resolving
    // matters because current_path() reports the real path: a link on the way to the scratch
    // directory would make equal places compare unequal.
    std::string Path(const std::string& relative) const { return fs::canonical(work.Path()).string() + "/" + relative; }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::ScratchWorkingDirectory work{"vel52-home-folder"};
    std::optional<std::string> savedHome;
};

} // namespace

TEST_F(HomeFolder, OnlyTheExactSwitchAsksForIt)
{
    struct Case {
        std::vector<const char*> argv;
        bool asks;
    };
    // These lists lack the closing null pointer of a real argv, so the count passed must be what
    // bounds the search.
    const Case cases[] = {
        {{"vel52", "--home-folder"}, true},
        {{"vel52", "MONO", "--home-folder", "graphicmode2"}, true},
        {{"vel52"}, false},
        {{"vel52", "-home-folder"}, false},
        {{"vel52", "/home-folder"}, false},
        {{"vel52", "--HOME-FOLDER"}, false},
        {{"vel52", "--home-folder=x"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsksForHomeFolder(static_cast<int>(c.argv.size()), c.argv.data()), c.asks) << c.argv.back();
}

TEST_F(HomeFolder, TheFirstStartMakesItPrivateAndWorksInIt)
{
    std::string message;
    ASSERT_TRUE(EnterHomeFolder(message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(HomeFolderPath(), Path("data/vel52"));
    EXPECT_EQ(fs::current_path(), fs::path(Path("data/vel52")));
    // The whole mode is compared, so one bit for group or others would fail.
    EXPECT_EQ(fs::status(Path("data/vel52")).permissions(), fs::perms::owner_all);
    // SaveConfig() is given no path; where the file lands shows which working directory it used.
    ASSERT_TRUE(SaveConfig());
    EXPECT_TRUE(fs::is_regular_file(Path("data/vel52/VEL52.CFG"))) << "the settings go into the folder";
    EXPECT_FALSE(fs::exists(Path("VEL52.CFG")));
}

TEST_F(HomeFolder, AnExistingFolderIsTakenAsItIs)
{
    fs::create_directories(Path("data/vel52"));
    // Set explicitly, since the mode from create_directories depends on the umask. 0750 differs
    // from the 0700 of a new folder, so tightening an existing one would show.
    fs::permissions(Path("data/vel52"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The unnamed stream closes at the end of this statement, so the content is on disk before the
    // folder is entered.
    std::ofstream(Path("data/vel52/PROG.HEX")) << ":00000001FF\n";
    std::string message;
    ASSERT_TRUE(EnterHomeFolder(message)) << message;
    EXPECT_EQ(fs::current_path(), fs::path(Path("data/vel52")));
    // The bare name is found only from inside the folder, so this also confirms the change of
    // directory.
    EXPECT_EQ(ReadFile("PROG.HEX"), ":00000001FF\n");
    EXPECT_EQ(fs::status(".").permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(HomeFolder, ALinkPlantedAtItsNameIsRefused)
{
    fs::create_directories(Path("data"));
    fs::create_directory(Path("elsewhere"));
    // The link leads to an existing directory, so the refusal must come from the link itself and
    // not from a missing target.
    fs::create_directory_symlink(Path("elsewhere"), Path("data/vel52"));
    std::string message;
    EXPECT_FALSE(EnterHomeFolder(message));
    EXPECT_EQ(message, "vel52: cannot work in " + Path("data/vel52") + ": a symbolic link");
    EXPECT_EQ(fs::current_path(), fs::canonical(work.Path()));
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
}

TEST_F(HomeFolder, WithoutXdgDataHomeItIsUnderTheHomeFolder)
{
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", Path("ann").c_str(), 1);
    // Nothing below "ann", nor "ann" itself, exists yet: the whole chain down to vel52 has to be
    // created.
    std::string message;
    ASSERT_TRUE(EnterHomeFolder(message)) << message;
    EXPECT_EQ(fs::current_path(), fs::path(Path("ann/.local/share/vel52")));
    ::unsetenv("HOME");
    // The path is worked out from the environment at each call: the same process got a folder
    // before HOME was removed and gets an empty string now.
    EXPECT_EQ(HomeFolderPath(), "");
    EXPECT_FALSE(EnterHomeFolder(message));
    EXPECT_EQ(message, "vel52: neither XDG_DATA_HOME nor HOME names a folder for --home-folder");
}

} // namespace VEL52_UNIT
} // namespace
