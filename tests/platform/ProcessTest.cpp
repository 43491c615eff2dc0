// Running a program in the foreground: it runs to its end, a missing one is a
// failed start, and our own Ctrl-C handling is back as it was afterwards.
#include "platform/Process.h"
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

TEST(RunForeground, RunsTheProgramToItsEndAndRestoresTheSignals)
{
    ScratchDirectory scratch("vel52-process");
    ASSERT_TRUE(scratch.Valid());
    const std::string marker = scratch.File("ran");
    const std::string script = scratch.File("child.sh");
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nsleep 0.1\necho done > '" << marker << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);

    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    EXPECT_EQ(RunForeground(script), 0);
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    std::ifstream in(marker);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "done\n") << "the wait ends only when the program has";
}

TEST(RunForeground, AProgramThatIsNotThereIsAFailedStart)
{
    EXPECT_EQ(RunForeground("vel52-no-such-program-anywhere"), ENOENT);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
