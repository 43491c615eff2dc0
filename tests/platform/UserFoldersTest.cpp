// The XDG base folders as the environment names them, folders made on the way to
// a path (mode 0700), and what the user's own folder refuses to be entered.
#include "platform/UserFolders.h"

#include "tests/support/ScratchWorkingDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

// Sets (or, for nullopt, unsets) a variable for the object's lifetime.
class ScopedVariable {
public:
    // Only the pointer to the name is kept, so the name has to outlive the object; the string
    // literals used here do.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The old value is copied into a string before the change, because setenv and unsetenv may
        // invalidate the pointer getenv returned. A variable that was not set leaves old_ without
        // a value, which the destructor tells apart from one set to empty text.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Puts back the old text, or unsets the variable if it was not there before, so later tests
    // see the environment as it was.
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own lifetime.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class UserFolders : public ::testing::Test {
protected:
    std::string Path(const std::string& relative) const { return work.Path() + "/" + relative; }

    testsupport::ScratchWorkingDirectory work{"vel52-folders"};
};

} // namespace

TEST_F(UserFolders, TheBaseFoldersComeFromTheirVariableElseFromHome)
{
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string config;
        std::string data;
    };
    // One xdg value feeds both variables, so an absolute one gives the same folder twice. Empty
    // and relative values count as unset and fall back to home. A slash at the end is dropped:
    // "/home/ann/" gives "/home/ann/.config". With no absolute path in either variable the answer
    // is empty.
    const Case cases[] = {
        {"/x/config", "/home/ann", "/x/config", "/x/config"},
        {std::nullopt, "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
        {"", "/home/ann/", "/home/ann/.config", "/home/ann/.local/share"},
        {"relative/config", "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
        {"/x/config/", std::nullopt, "/x/config", "/x/config"},
        {std::nullopt, std::nullopt, "", ""},
        {std::nullopt, "not/absolute", "", ""},
    };
    for (const Case& c : cases) {
        // The three objects live for one pass of the loop, so each row starts from the real
        // environment and not from the row before.
        ScopedVariable home("HOME", c.home);
        ScopedVariable config("XDG_CONFIG_HOME", c.xdg);
        ScopedVariable data("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(UserConfigHome(), c.config) << c.xdg.value_or("-") << " " << c.home.value_or("-");
        EXPECT_EQ(UserDataHome(), c.data) << c.xdg.value_or("-") << " " << c.home.value_or("-");
    }
}

TEST_F(UserFolders, MissingFoldersOnTheWayAreMadePrivate)
{
    fs::create_directory(Path("real"));
    fs::create_directory_symlink(Path("real"), Path("linked"));
    std::string error;
    // Neither a nor b exists yet, so one call has to make two levels, and through the link they
    // land under real.
    ASSERT_TRUE(MakeFolders(Path("linked/a/b"), error)) << error;
    EXPECT_TRUE(fs::is_directory(Path("real/a/b"))) << "a link on the way is followed";
    // Both levels are checked, since the mode has to hold for the folder in the middle as well as
    // the last. The comparison takes the whole mode, so a single group or other bit fails it.
    for (const char* made : {"real/a", "real/a/b"})
        EXPECT_EQ(fs::status(Path(made)).permissions(), fs::perms::owner_all) << made;
    EXPECT_TRUE(MakeFolders(Path("linked/a/b"), error)) << "an existing folder is fine";

    std::ofstream(Path("file")) << "x";
    // Three refusals: a file where the folder should be, a file on the way to it, and a path that
    // is not absolute. The message is checked for the first one only.
    EXPECT_FALSE(MakeFolders(Path("file"), error));
    EXPECT_EQ(error, "not a folder");
    EXPECT_FALSE(MakeFolders(Path("file/below"), error));
    EXPECT_FALSE(MakeFolders("relative", error));
}

// Whatever stands at the name instead of a folder of ours is refused and the
// working directory stays.
TEST_F(UserFolders, TheOwnFolderIsEnteredOnlyWhenItIsAFolderOfOurs)
{
    fs::create_directory(Path("elsewhere"));
    // This link leads to a real folder, so its refusal can only come from its being a link and not
    // from a missing target.
    fs::create_directory_symlink(Path("elsewhere"), Path("link"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    std::ofstream(Path("file")) << "x";
    struct Case {
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"link", "a symbolic link"},
        {"dangling", "a symbolic link"},
        {"file", "not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(EnterOwnFolder(Path(c.name), error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The current path comes back with links resolved, so the scratch path is made canonical
        // before the two are compared.
        EXPECT_EQ(fs::current_path(), fs::canonical(work.Path())) << c.name;
    }
    EXPECT_FALSE(fs::exists(Path("nowhere"))) << "a dangling link makes no folder";
}

TEST_F(UserFolders, AnotherUsersFolderIsRefused)
{
    // Without root the chown below would fail, so the test is skipped instead of reported as
    // broken.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder away";
    fs::create_directory(Path("theirs"));
    // The test runs as user 0 here, so a folder with this other owner is not its own.
    ASSERT_EQ(::chown(Path("theirs").c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(EnterOwnFolder(Path("theirs"), error));
    EXPECT_EQ(error, "another user's folder");
    EXPECT_EQ(fs::current_path(), fs::canonical(work.Path()));
}

} // namespace VEL52_UNIT
} // namespace
