// The private directory of a run: a run that is killed leaves its own behind,
// and the next run that makes one removes those whose process is gone, never
// one of a process that still runs, nor anything a link at such a name leads to.
#include "tests/cli/CliFixture.h"

#include "cli/WorkDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using CliWorkDirectory = CliTest;

// A process that sleeps until it is ended with the object.
class SleepingChild {
public:
    SleepingChild() : Pid(::fork())
    {
        if (Pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~SleepingChild()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    const pid_t Pid;
};

// The number of a process that has ended and been reaped.
pid_t GonePid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::vector<std::string> Names(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string DirectoryName(pid_t pid, const std::string& tail)
{
    return std::string(WorkDirectory::Prefix) + "-" + std::to_string(pid) + "-" + tail;
}

TEST_F(CliWorkDirectory, WhatAKilledRunLeftIsRemovedByTheNextRun)
{
    WriteFile("prog.bin", Pattern(4096));
    const std::string tmp = Path("tmp");
    const std::vector<std::string> verify{"-c", "AT89C51", "-P", "sim", "-w", "prog.bin"};

    SignalledRun killed = RunSignalledAtTenPercent(verify, SIGKILL);
    ASSERT_TRUE(killed.Signalled) << killed.Err;
    ASSERT_EQ(killed.Status, -SIGKILL);
    const std::vector<std::string> left = Names(tmp);
    ASSERT_EQ(left.size(), 1u) << "the killed run's directory";
    EXPECT_EQ(left[0].rfind(std::string(WorkDirectory::Prefix) + "-", 0), 0u) << left[0];
    EXPECT_EQ(std::filesystem::status(tmp + "/" + left[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // Beside it: one left by another process that is gone, with its list.
    const std::string stale = DirectoryName(GonePid(), "AbC123");
    std::filesystem::create_directory(tmp + "/" + stale);
    std::ofstream(tmp + "/" + stale + "/COMP.TMP") << "old list";

    CliRun run = Run(verify);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Names(tmp).empty()) << "both are gone, and the run's own too";
}

TEST_F(CliWorkDirectory, ARunningProcessesDirectoryALinkAndAnotherUsersStay)
{
    WriteFile("prog.bin", Pattern(1024));
    const std::string tmp = Path("tmp");
    SleepingChild sleeper;
    ASSERT_GT(sleeper.Pid, 0);
    const std::string live = DirectoryName(sleeper.Pid, "XyZ789");
    std::filesystem::create_directory(tmp + "/" + live);
    std::ofstream(tmp + "/" + live + "/COMP.TMP") << "in use";
    // A link at a gone process's name leads to a directory of the user's.
    std::filesystem::create_directory(Path("mine"));
    std::ofstream(Path("mine/keep.txt")) << "keep me";
    const std::string link = DirectoryName(GonePid(), "LnK456");
    std::filesystem::create_directory_symlink(Path("mine"), tmp + "/" + link);
    std::vector<std::string> expected{live, link};
    // Another user's, of a process that is gone: theirs to remove (only root can
    // make one here).
    if (::geteuid() == 0) {
        const std::string theirs = DirectoryName(GonePid(), "ThE1r5");
        std::filesystem::create_directory(tmp + "/" + theirs);
        ASSERT_EQ(::chown((tmp + "/" + theirs).c_str(), 65534, 65534), 0);
        expected.push_back(theirs);
    }

    CliRun run = Run({"-c", "AT89C1051", "-P", "sim", "-q", "-w", "prog.bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(tmp), expected);
    EXPECT_EQ(ReadFile(tmp + "/" + live + "/COMP.TMP"), "in use");
    EXPECT_TRUE(std::filesystem::is_symlink(tmp + "/" + link));
    EXPECT_EQ(ReadFile(Path("mine/keep.txt")), "keep me");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
