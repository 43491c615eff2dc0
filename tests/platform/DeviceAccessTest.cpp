// Why a device is closed to the user, and what helps: the group to join, a new
// login, or nothing a group can do.
#include "platform/DeviceAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using Remedy = DeviceAccess::Remedy;

constexpr gid_t Dialout = 20;
constexpr gid_t Users = 100;

TEST(DeviceAccess, TheRemedyFollowsTheNodeAndTheGroups)
{
    struct Case {
        const char* name;
        mode_t mode;
        std::vector<gid_t> process, user;
        Remedy remedy;
    };
    const Case cases[] = {
        {"not in the group", 0660, {Users}, {Users}, Remedy::JoinGroup},
        {"joined since the login", 0660, {Users}, {Users, Dialout}, Remedy::LogInAgain},
        {"open to its owner alone (root:root 0600)", 0600, {Users}, {Users, Dialout}, Remedy::NoGroupHelps},
        {"the group may only read", 0640, {Users}, {Users}, Remedy::NoGroupHelps},
        {"in the group and still refused (an ACL)", 0660, {Users, Dialout}, {Users, Dialout}, Remedy::NoGroupHelps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceAccess::Facts facts;
        facts.Mode = S_IFCHR | c.mode;
        facts.Group = Dialout;
        facts.GroupName = "dialout";
        facts.OwnerName = "root";
        facts.ProcessGroups = c.process;
        facts.UserGroups = c.user;
        DeviceAccess access = DeviceAccess::Judge(facts);
        EXPECT_EQ(access.What(), c.remedy);
        EXPECT_EQ(access.Group(), "dialout");
    }
}

// The facts come from the node a path leads to: a node open to its owner alone
// is one no group helps with, whoever asks.
TEST(DeviceAccess, TheFactsAreThoseOfTheNodeBehindThePath)
{
    std::string dir = std::filesystem::temp_directory_path() / ("vel52-access-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string node = dir + "/node";
    std::ofstream(node) << "";
    ::chmod(node.c_str(), 0600);
    std::filesystem::create_symlink(node, dir + "/link");
    DeviceAccess access = DeviceAccess::Of(dir + "/link");
    EXPECT_EQ(access.What(), Remedy::NoGroupHelps);
    EXPECT_EQ(access.Mode() & 0777, 0600u);
    EXPECT_FALSE(access.Owner().empty());
    ::chmod(node.c_str(), 0660);
    access = DeviceAccess::Of(node);
    EXPECT_EQ(access.What(), Remedy::NoGroupHelps) << "our own group already opens it";
    std::filesystem::remove_all(dir);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
