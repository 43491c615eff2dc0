// vel52-cli and the devices chosen for the ports in the program: COM1 and COM2
// lead where the user's port file says, unless VEL52_COMn says otherwise, and
// --list-ports shows the same mapping.
#include "tests/cli/CliFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class CliUserPorts : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // The program inherits our environment: the test's port file, not the user's.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            savedConfigHome = old;
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        std::filesystem::create_directories(Path("config/vel52"));
        WriteFile("config/vel52/ports.conf", "# chosen in the program\nCOM1=sim\n");
    }
    void TearDown() override
    {
        if (savedConfigHome)
            ::setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        CliTest::TearDown();
    }

    std::optional<std::string> savedConfigHome;
};

} // namespace

TEST_F(CliUserPorts, ComOneLeadsToTheDeviceChosenInTheProgram)
{
    CliRun run = Run({"-c", "AT89C51", "-P", "COM1", "-i"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Signature:  1E 51 FF (AT89C51")) << run.Out;
    EXPECT_EQ(Commands().front(), "OT00A3") << "the simulator answered";

    run = Run({"--list-ports"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(Contains(run.Out, "\nCOM1 = sim\n")) << run.Out;
}

TEST_F(CliUserPorts, TheEnvironmentWinsOverTheChoice)
{
    env["VEL52_COM1"] = Path("ttyNOPE");
    CliRun run = Run({"-c", "AT89C51", "-P", "COM1", "-i"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "cannot open COM1 (" + Path("ttyNOPE") + ")")) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(logPath)) << "no simulator was started";
}

// Lines the program cannot take are ignored, and the listing names them: the
// ports keep their built-in devices.
TEST_F(CliUserPorts, AMalformedChoiceIsIgnoredAndNamed)
{
    WriteFile("config/vel52/ports.conf", "COM1 sim\nCOM2=\xff\xfe\n" + std::string(3000, '='));
    CliRun run = Run({"--list-ports"});
    EXPECT_EQ(run.Status, 0);
    const std::string file = Path("config/vel52/ports.conf");
    EXPECT_TRUE(Contains(run.Out, "\nCOM1 = /dev/ttyS0\nCOM2 = /dev/ttyS1\nsim = the programmer simulator\n" + file +
                                      ":1: ignored (not COM1= or COM2= and a device)\n" + file + ":2: ignored"))
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, file + ":3: ignored")) << run.Out;
}

} // namespace VEL52_UNIT
} // namespace
