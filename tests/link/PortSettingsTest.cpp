// The user's port file: the device chosen for each port kept across readers, the
// lines it takes and the ones it ignores (kept when it writes the file again), a
// file it cannot read left alone, and the order in which a COM port's device is
// found: the environment, then the file, then the built-in port.
#include "link/PortSettings.h"

#include "link/PortDevice.h"
#include "tests/support/ScratchWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

class PortSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (fs::path(work.Path()) / "config").c_str(), 1);
        ::unsetenv("VEL52_COM1");
        ::unsetenv("VEL52_COM2");
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("VEL52_COM1");
    }

    std::string File() const { return work.Path() + "/config/vel52/ports.conf"; }
    void Write(const std::string& text) const
    {
        fs::create_directories(fs::path(File()).parent_path());
        std::ofstream(File(), std::ios::binary) << text;
    }
    std::string Read() const
    {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::vector<int> IgnoredNumbers(const PortSettings& settings)
    {
        std::vector<int> numbers;
        for (const PortSettings::IgnoredLine& line : settings.Ignored())
            numbers.push_back(line.Number);
        return numbers;
    }

    testsupport::ScratchWorkingDirectory work{"vel52-ports"};
};

} // namespace

TEST_F(PortSettingsTest, TheFileOfTheUserIsUnderTheConfigurationHome)
{
    EXPECT_EQ(PortSettings::UserFile(), File());
    EXPECT_EQ(PortSettings().Path(), File());
}

TEST_F(PortSettingsTest, AChoiceIsKeptForTheNextReader)
{
    PortSettings settings;
    ASSERT_TRUE(settings.Load()) << "no file yet: nothing chosen";
    EXPECT_EQ(settings.Device(1), "");
    settings.SetDevice(1, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    settings.SetDevice(2, "sim");
    ASSERT_TRUE(settings.Save()) << settings.Error();

    PortSettings next;
    ASSERT_TRUE(next.Load());
    EXPECT_EQ(next.Device(1), "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    EXPECT_EQ(next.Device(2), "sim");
    EXPECT_TRUE(next.Ignored().empty());
    EXPECT_EQ(fs::status(fs::path(File()).parent_path()).permissions(), fs::perms::owner_all);
    const std::string text = Read();
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "a new file says what it is";
    EXPECT_NE(text.find("\nCOM1=/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0\nCOM2=sim\n"), std::string::npos)
        << text;
}

TEST_F(PortSettingsTest, EachLineIsTakenOrIgnored)
{
    struct Case {
        std::string text;
        std::string com1;
        std::string com2;
        std::vector<int> ignored;
    };
    const Case cases[] = {
        {"COM1=/dev/ttyUSB0\nCOM2=sim\n", "/dev/ttyUSB0", "sim", {}},
        {"  com2 = /dev/ttyACM0  \r\n# COM1=sim\n\n\t\n", "", "/dev/ttyACM0", {}},
        {"COM1=/dev/ttyUSB0\nCOM1=/dev/ttyUSB1", "/dev/ttyUSB1", "", {}}, // the later line wins, no final line end
        {"COM1=ttyUSB0\nCOM3=/dev/ttyUSB0\nCOM2\nCOM2=\n=sim\nCOM1=/dev/tty\x01X\nCOM2==sim\n",
         "",
         "",
         {1, 2, 3, 4, 5, 6, 7}},
        {"COM1=SIM\nPORT1=/dev/ttyS0\n", "", "", {1, 2}},
        {"", "", "", {}},
        {std::string("COM2=/dev/tty\0S0\n", 17), "", "", {1}},
    };
    for (const Case& c : cases) {
        Write(c.text);
        PortSettings settings;
        EXPECT_TRUE(settings.Load()) << c.text;
        EXPECT_EQ(settings.Device(1), c.com1) << c.text;
        EXPECT_EQ(settings.Device(2), c.com2) << c.text;
        EXPECT_EQ(IgnoredNumbers(settings), c.ignored) << c.text;
        EXPECT_EQ(settings.Device(0), "");
        EXPECT_EQ(settings.Device(3), "");
    }
}

// A save replaces the port's line where it stands; comments, ignored lines and
// the other port's line stay; the earlier lines of a port, which had no effect, go.
TEST_F(PortSettingsTest, SavingKeepsTheLinesItDoesNotOwn)
{
    Write("# mine\nCOM1=/dev/ttyUSB0\nbad line\nCOM1=/dev/ttyUSB1\r\nCOM2=sim\n");
    PortSettings settings;
    ASSERT_TRUE(settings.Load());
    ASSERT_EQ(settings.Ignored().size(), 1u);
    EXPECT_EQ(settings.Ignored()[0].Number, 3);
    EXPECT_EQ(settings.Ignored()[0].Text, "bad line");
    settings.SetDevice(1, "/dev/ttyACM0");
    ASSERT_TRUE(settings.Save()) << settings.Error();
    EXPECT_EQ(Read(), "# mine\nbad line\nCOM1=/dev/ttyACM0\nCOM2=sim\n");

    settings.SetDevice(2, "");
    settings.SetDevice(1, "relative/path"); // not a device: the choice stays
    ASSERT_TRUE(settings.Save()) << settings.Error();
    EXPECT_EQ(Read(), "# mine\nbad line\nCOM1=/dev/ttyACM0\n");
}

// A file that cannot be taken means no choice, and is never replaced by one.
TEST_F(PortSettingsTest, AFileThatCannotBeReadIsLeftAlone)
{
    struct Case {
        std::string error;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"larger than 64 KB", [this] { Write("COM1=sim\n" + std::string(PortSettings::MaxFileSize, '#')); }},
        {"not a file", [this] { fs::create_directories(File()); }},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove_all(File(), ignored);
        c.make();
        const auto before = fs::status(File()).type();
        PortSettings settings;
        EXPECT_FALSE(settings.Load());
        EXPECT_EQ(settings.Error(), c.error);
        EXPECT_EQ(settings.Device(1), "");
        EXPECT_EQ(PortDevice::ComPortDevice(1), "/dev/ttyS0");
        settings.SetDevice(1, "/dev/ttyUSB0");
        EXPECT_FALSE(settings.Save());
        EXPECT_EQ(settings.Error(), "cannot be read: left as it is");
        EXPECT_EQ(fs::status(File()).type(), before);
    }
}

TEST_F(PortSettingsTest, WithoutAHomeNothingIsKept)
{
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    ::unsetenv("HOME");
    EXPECT_EQ(PortSettings::UserFile(), "");
    PortSettings settings;
    EXPECT_TRUE(settings.Load());
    settings.SetDevice(1, "sim");
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(settings.Error(), "no home folder to keep it in");
    EXPECT_EQ(PortDevice::ComPortDevice(1), "/dev/ttyS0");
    if (home)
        ::setenv("HOME", saved.c_str(), 1);
}

// VEL52_COMn wins over the file, which wins over the built-in port.
TEST_F(PortSettingsTest, APortNameAsksTheEnvironmentThenTheFileThenTheBuiltInPort)
{
    struct Case {
        std::string file;
        std::string variable; // VEL52_COM1; unset when empty
        std::string com1;
        std::string com2;
    };
    const Case cases[] = {
        {"", "", "/dev/ttyS0", "/dev/ttyS1"},
        {"COM1=sim\n", "", "sim", "/dev/ttyS1"},
        {"COM1=sim\nCOM2=/dev/ttyUSB3\n", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB3"},
        {"", "sim", "sim", "/dev/ttyS1"},
        {"COM1=garbage\n", "", "/dev/ttyS0", "/dev/ttyS1"},
    };
    for (const Case& c : cases) {
        Write(c.file);
        if (c.variable.empty())
            ::unsetenv("VEL52_COM1");
        else
            ::setenv("VEL52_COM1", c.variable.c_str(), 1);
        EXPECT_EQ(PortDevice::ComPortDevice(1), c.com1) << c.file << c.variable;
        EXPECT_EQ(PortDevice::ComPortDevice(2), c.com2) << c.file << c.variable;
        EXPECT_EQ(PortDevice::ComPortDevice(3), "/dev/ttyS2") << "the file knows COM1 and COM2 only";
    }
    ::setenv("VEL52_COM1", "", 1);
    Write("COM1=sim\n");
    EXPECT_EQ(PortDevice::ComPortDevice(1), "sim") << "an empty variable is none";
}

// Every name a line can be given leads to its device in one place: the COM
// ports through the mapping above, "sim" to the simulator, anything else is
// a device path as it stands.
TEST_F(PortSettingsTest, APortNameLeadsToItsDevice)
{
    Write("COM2=/dev/ttyUSB3\n");
    ::setenv("VEL52_COM1", "sim", 1);
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "sim"},
        {"COM2", "/dev/ttyUSB3"},
        {"COM3", "/dev/ttyS2"},
        {"sim", "sim"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"com2", "com2"},
        {"COM", "COM"},
        {"COM10", "COM10"},
    };
    for (const auto& [name, device] : cases)
        EXPECT_EQ(PortDevice::DeviceOf(name), device) << name;
    EXPECT_EQ(PortDevice::ComPortDescription(1), "simulator");
    EXPECT_EQ(PortDevice::ComPortDescription(2), "/dev/ttyUSB3");
}

} // namespace VEL52_UNIT
} // namespace
