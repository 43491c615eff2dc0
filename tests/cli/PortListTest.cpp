// --list-ports over a made-up /sys/class/tty and /dev/serial/by-id.
#include "cli/PortList.h"
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdlib.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

// Checks the port list against a made-up device tree in a scratch directory. SetUp makes the two
// empty directories and points the user's configuration into the scratch; a test then adds
// terminals and links with Tty and ById, and only after that asks List for a PortList on them.
// TearDown undoes the environment and drops the scratch.
class PortListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held in an optional so that it is made anew in SetUp, where a failed assertion can still
        // stop the test.
        scratch.emplace("vel52-ports");
        ASSERT_TRUE(scratch->Valid());
        root = scratch->Path();
        fs::create_directories(root / "sys");
        fs::create_directories(root / "by-id");
        // COM1 and COM2 map as the test says, not as the user chose.
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        scratch.reset();
    }

    // A terminal of the kernel: with a device behind it (hardware) or without.
    void Tty(const std::string& name, bool hardware, const char* type = nullptr)
    {
        fs::path entry = root / "sys" / name;
        fs::create_directories(entry);
        if (hardware)
            fs::create_directories(entry / "device");
        if (type)
            std::ofstream(entry / "type") << type << "\n";
    }
    void ById(const std::string& link, const std::string& device)
    {
        // The link's target need not exist: only the name at its end ties it to a terminal.
        fs::create_symlink("../../" + device, root / "by-id" / link);
    }
    PortList List() const { return PortList((root / "sys").string(), (root / "by-id").string(), "/dev"); }

    std::optional<ScratchDirectory> scratch;
    fs::path root; // the scratch directory
};

} // namespace

TEST_F(PortListTest, HardwareTerminalsWithTheirByIdNamesInNaturalOrder)
{
    Tty("tty0", false);
    Tty("ptmx", false);
    Tty("ttyUSB10", true);
    Tty("ttyUSB2", true);
    Tty("ttyACM0", true);
    Tty("ttyS0", true, "4"); // a 16550A answers
    Tty("ttyS1", true, "0"); // the kernel's slot without a UART
    ById("usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0", "ttyUSB2");
    ById("usb-Prolific_PL2303-if00-port0", "ttyUSB2");
    ById("usb-Arduino_Uno_7543-if00", "ttyACM0");

    std::vector<SerialPortEntry> ports = List().Find();
    // Seven terminals less three: tty0 and ptmx have no device behind them, and ttyS1 has type 0.
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].Device, "/dev/ttyACM0");
    EXPECT_EQ(ports[1].Device, "/dev/ttyS0");
    // Numbers count as numbers: plain text order would put ttyUSB10 before ttyUSB2.
    EXPECT_EQ(ports[2].Device, "/dev/ttyUSB2");
    EXPECT_EQ(ports[3].Device, "/dev/ttyUSB10");
    EXPECT_EQ(ports[0].ById, std::vector<std::string>{(root / "by-id" / "usb-Arduino_Uno_7543-if00").string()});
    ASSERT_EQ(ports[2].ById.size(), 2u);
    EXPECT_NE(ports[2].ById[0].find("usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0"), std::string::npos);
    EXPECT_TRUE(ports[1].ById.empty());
}

TEST_F(PortListTest, TheListingNamesTheDevicesAndHowComAndSimMap)
{
    Tty("ttyUSB0", true);
    ById("usb-FTDI_FT232R-if00-port0", "ttyUSB0");
    ::setenv("VEL52_COM1", "/dev/ttyUSB0", 1);
    ::unsetenv("VEL52_COM2");
    // Away from any VEL52.CFG, which would mark its port.
    fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is set back before the checks and
    // before TearDown drops the scratch.
    fs::current_path(root);
    std::string listing = List().Listing();
    fs::current_path(previous);
    ::unsetenv("VEL52_COM1");
    EXPECT_EQ(listing, "/dev/ttyUSB0\n"
                       "    " +
                           (root / "by-id" / "usb-FTDI_FT232R-if00-port0").string() +
                           "\n"
                           "COM1 = /dev/ttyUSB0\n"
                           "COM2 = /dev/ttyS1\n"
                           "sim = the programmer simulator\n");
}

TEST_F(PortListTest, NoDevicesIsSaidSo)
{
    Tty("tty1", false);
    EXPECT_TRUE(List().Find().empty());
    // rfind with position 0 matches only at the start, so other lines may follow the message.
    EXPECT_EQ(List().Listing().rfind("No serial devices found.\n", 0), 0u);
    // Directories that do not exist give an empty list, not an exception.
    EXPECT_TRUE(PortList((root / "missing").string(), (root / "missing").string()).Find().empty());
}

} // namespace VEL52_UNIT
} // namespace
