// The child processes the tests and benchmarks run: each stream where it was
// asked to go, the exit status and the signal, the bounded wait, the terminal of
// its own, and that a child still running goes with its object.
#include "tests/support/ChildProcess.h"

#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison, not as an exception.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Alive(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the process exists. An ended child that has
    // not been waited for still counts as existing, so false for a child means it was reaped too.
    return ::kill(pid, 0) == 0;
}

long OpenDescriptors()
{
    // The iterator's own descriptor on the directory is counted as well, so only the difference
    // between two counts means anything.
    return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST(ChildProcess, StreamsGoWhereTheyAreAsked)
{
    const ScratchDirectory scratch("vel52-child");
    ASSERT_TRUE(scratch.Valid());
    {
        // A pipe each way, standard error after standard output.
        ChildProcess child(
            {"sh", "-c", "read word; echo \"got $word\"; echo oops >&2"},
            ChildOptions().In(ChildStream::Pipe()).Out(ChildStream::Pipe()).Err(ChildStream::SameAsOutput()));
        ASSERT_TRUE(child.Started()) << std::strerror(child.Error());
        EXPECT_TRUE(child.Write("hello\n"));
        child.CloseInput();
        // Both streams share one pipe and the shell writes them in turn, which fixes the order of
        // the two lines.
        EXPECT_EQ(child.ReadAll(10s), "got hello\noops\n");
        EXPECT_EQ(child.Wait(), 0);
    }
    {
        // Files, the working directory and an environment of its own.
        std::ofstream(scratch.File("in.txt")) << "from a file\n";
        // The temporary stream above is already destroyed, so the input is flushed before the
        // child opens it. HOME is not in the replaced environment and expands to nothing, hence
        // "[this][]" below.
        ChildProcess child({"/bin/sh", "-c", "cat; pwd; echo \"[$ONLY][$HOME]\"; echo err >&2; exit 3"},
                           ChildOptions()
                               .Directory(scratch.Path())
                               .Environment({"ONLY=this"})
                               .In(ChildStream::File(scratch.File("in.txt")))
                               .Out(ChildStream::File(scratch.File("out.txt")))
                               .Err(ChildStream::File(scratch.File("err.txt"))));
        EXPECT_EQ(child.Wait(), 3);
        EXPECT_EQ(ReadFile(scratch.File("out.txt")), "from a file\n" + scratch.Path() + "\n[this][]\n");
        EXPECT_EQ(ReadFile(scratch.File("err.txt")), "err\n");
    }
}

TEST(ChildProcess, TheEnvironmentDropsAndSetsNames)
{
    ::setenv("VEL52_CHILD_TEST", "dropped", 1);
    ::setenv("CHILD_TEST_KEPT", "kept", 1);
    // Taken while both variables are set; the strings are held here, so unsetting them afterwards
    // changes nothing. "VEL52_" works as a prefix: it drops VEL52_CHILD_TEST.
    const std::vector<std::string> environment = EnvironmentWith({{"CHILD_TEST_SET", "set"}}, {"VEL52_"});
    ::unsetenv("VEL52_CHILD_TEST");
    ::unsetenv("CHILD_TEST_KEPT");
    const auto has = [&](const std::string& entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    EXPECT_FALSE(has("VEL52_CHILD_TEST=dropped"));
    EXPECT_TRUE(has("CHILD_TEST_KEPT=kept"));
    EXPECT_TRUE(has("CHILD_TEST_SET=set"));
}

TEST(ChildProcess, WaitsAreBoundedAndAChildGoesWithItsObject)
{
    pid_t pid = -1;
    {
        ChildProcess sleeper({"sleep", "60"});
        ASSERT_TRUE(sleeper.Started());
        // Copied out because the object is gone when the process is looked for.
        pid = sleeper.Pid();
        EXPECT_FALSE(sleeper.WaitFor(20ms).has_value());
        EXPECT_TRUE(sleeper.Running());
    }
    EXPECT_FALSE(Alive(pid)) << "killed and reaped with its object";

    // An ignored signal stays ignored across exec, so sleep does not take SIGTERM either, and it
    // keeps the shell's process id.
    ChildProcess stubborn({"sh", "-c", "trap '' TERM; echo ready; exec sleep 60"},
                          ChildOptions().Out(ChildStream::Pipe()));
    // The line proves that the trap is in place; a SIGTERM sent earlier could end the shell and
    // change the status.
    EXPECT_EQ(stubborn.ReadLine(10s), "ready");
    // Death by a signal is reported as the negated signal number, here -9.
    EXPECT_EQ(stubborn.Stop(SIGTERM, 50ms), -SIGKILL) << "killed once the signal was not taken";

    // Counted while `stubborn` still exists, so whatever it holds open is in both counts.
    const long descriptors = OpenDescriptors();
    {
        ChildProcess missing({"/nonexistent/program"}, ChildOptions().In(ChildStream::Pipe()).Out(ChildStream::Pipe()));
        EXPECT_FALSE(missing.Started());
        EXPECT_EQ(missing.Error(), ENOENT);
        EXPECT_EQ(missing.Wait(), -1);
        EXPECT_EQ(missing.Output(), -1);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a failed start keeps no pipe open";
    EXPECT_EQ(RunToEnd({"sh", "-c", "exit 7"}), 7);
}

TEST(ChildProcess, OnATerminalOfItsOwn)
{
    ChildProcess child({"sh", "-c", "test -t 0 && test -t 1 && read line && echo \"tty $line\""},
                       ChildOptions().OnTerminal());
    ASSERT_TRUE(child.Started()) << std::strerror(child.Error());
    EXPECT_TRUE(child.Write("typed\n"));
    const std::string output = child.ReadAll(10s);
    // Searched for, not compared whole, because a terminal may echo the typed line and turn LF
    // into CR LF.
    EXPECT_NE(output.find("tty typed"), std::string::npos) << output;
    EXPECT_EQ(child.Wait(), 0);
}

} // namespace
