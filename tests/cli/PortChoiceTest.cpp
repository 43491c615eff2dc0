// Which device a -P value names, and how the trace names it.
#include "cli/PortChoice.h"
#include "tests/support/ScratchWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A bare name is a device in /dev, whatever the working directory holds; a path
// (anything with a '/') is taken as it stands.
TEST(PortChoice, ABareNameIsADeviceInDevAndAPathIsAPath)
{
    testsupport::ScratchWorkingDirectory here("vel52-port"); // it holds a file ttyUSB9
    std::ofstream("ttyUSB9") << "not a device";
    struct Case {
        const char* option;
        const char* path;
        const char* trace;
    };
    const Case cases[] = {
        {"ttyUSB9", "/dev/ttyUSB9", "ttyUSB9"},
        {"./ttyUSB9", "./ttyUSB9", "./ttyUSB9"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/serial/by-id/usb-X-if00", "/dev/serial/by-id/usb-X-if00", "serial/by-id/usb-X-if00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        PortChoice choice = PortChoice::From(c.option);
        EXPECT_EQ(choice.Type(), PortChoice::Kind::Device);
        EXPECT_EQ(choice.Path(), c.path);
        EXPECT_EQ(choice.TraceName(), c.trace);
    }
    EXPECT_EQ(PortChoice::From("sim").TraceName(), "sim");
    EXPECT_EQ(PortChoice::From("com2").TraceName(), "COM2");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
