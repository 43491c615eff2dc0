// Choosing and opening the serial line of vel52-cli.
#include "cli/PortChoice.h"

#include "config/Config.h"
#include "link/PortDevice.h"
#include "platform/TextCase.h"

#include <algorithm>

namespace {

// Turns a port option into either a device path or the simulator, with a text to show for it, and
// opens it later on request. An empty option goes through the configuration and then, like COM1
// and COM2, through the serial driver's port mapping; other text names the simulator or a device.
// Nothing is opened while choosing: Open works from the kind, path and number stored by then.
constexpr int DefaultComPort = 2; // the configuration's default

// A bare name is a device in /dev ("ttyUSB0" is /dev/ttyUSB0, whatever the
// working directory holds); a path has a '/' ("./ttyUSB0" for a file here).
std::string DevicePathOf(const std::string& option)
{
    return option.find('/') == std::string::npos ? "/dev/" + option : option;
}

} // namespace

PortChoice PortChoice::From(const std::string& option, int number)
{
    PortChoice choice = FromOption(option);
    choice.number_ = number;
    return choice;
}

PortChoice PortChoice::FromOption(const std::string& option)
{
    if (option.empty()) {
        int port = ConfiguredComPort();
        if (port == 0)
            return FromComPort(DefaultComPort, "the default without a valid VEL52.CFG");
        return FromComPort(port, "configured in VEL52.CFG");
    }
    std::string name = UpperCase(option);
    if (name == "COM1" || name == "COM2")
        return FromComPort(name[3] - '0', "");
    PortChoice choice;
    if (option == "sim") {
        choice.kind_ = Kind::Simulator;
        choice.shown_ = "the programmer simulator";
        choice.trace_ = option;
        return choice;
    }
    choice.path_ = DevicePathOf(option);
    choice.shown_ = choice.path_;
    choice.trace_ = option.rfind("/dev/", 0) == 0 ? option.substr(5) : option;
    return choice;
}

PortChoice PortChoice::FromComPort(int port, const std::string& origin)
{
    PortChoice choice;
    std::string path = PortDevice::ComPortDevice(port);
    std::string name = PortDevice::ComPortName(port);
    choice.trace_ = name;
    if (path == "sim") {
        choice.kind_ = Kind::Simulator;
        choice.shown_ = name + " (the programmer simulator" + (origin.empty() ? "" : ", " + origin) + ")";
        return choice;
    }
    choice.path_ = path;
    choice.shown_ = name + " (" + path + (origin.empty() ? "" : ", " + origin) + ")";
    return choice;
}

int PortChoice::ConfiguredComPort()
{
    ConfigRecord record;
    return ReadConfigFile(record) ? record.ComPort : 0;
}

SerialOpenResult PortChoice::Open(const std::string& chip) const
{
    // The path is the device already (a COM port's is looked up in From).
    if (kind_ == Kind::Device)
        return SerialDevice::OpenTerminal(path_);
    // One simulator of a gang may have options of its own (a fault on one port).
    return PortDevice::StartSimulator({"--chip", chip}, "VEL52_SIM_ARGS_" + std::to_string(number_));
}
