// Port names to devices.
#include "link/PortDevice.h"

#include "link/PortSettings.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <sstream>

namespace {

// The words of a text separated by white space; none for nullptr.
std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    // A null pointer from getenv must not reach the stream's string. Extraction skips runs of
    // white space and knows no quoting, so a quoted argument with a space in it still becomes two
    // words.
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

std::string PortDevice::ComPortName(int comPort)
{
    return "COM" + std::to_string(comPort);
}

int PortDevice::ComPortOf(const std::string& portName)
{
    // Exactly four characters, capitals and a digit from 1 to 9: "COM1" passes, while "com1",
    // "COM0" and "COM10" give 0, and DeviceOf then takes them as device names unchanged.
    if (portName.size() != 4 || portName.compare(0, 3, "COM") != 0 || portName[3] < '1' || portName[3] > '9')
        return 0;
    return portName[3] - '0';
}

std::string PortDevice::ComPortDevice(int comPort)
{
    const char* value = std::getenv(("VEL52_COM" + std::to_string(comPort)).c_str());
    // A variable set to an empty text counts as unset.
    if (value && *value)
        return value;
    // The result of Load needs no test: after a failed read no port has a device, so the default
    // below applies. Device also returns empty for COM3 to COM9, which the settings do not hold.
    PortSettings chosen;
    chosen.Load();
    std::string device = chosen.Device(comPort);
    if (!device.empty())
        return device;
    return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::string PortDevice::ComPortDescription(int comPort)
{
    std::string device = ComPortDevice(comPort);
    return device == Simulator ? "simulator" : device;
}

std::string PortDevice::DeviceOf(const std::string& portName)
{
    int comPort = ComPortOf(portName);
    return comPort ? ComPortDevice(comPort) : portName;
}

SerialOpenResult PortDevice::Open(const std::string& portName, std::vector<std::string> simulatorArguments,
                                  const std::string& ownVariable)
{
    // The name is resolved before the test, so COM2 set to "sim" starts the simulator just as the
    // name "sim" does.
    std::string device = DeviceOf(portName);
    if (device == Simulator)
        return StartSimulator(std::move(simulatorArguments), ownVariable);
    return SerialDevice::OpenTerminal(device);
}

std::string PortDevice::SimulatorProgram()
{
    const char* path = std::getenv("VEL52_SIM");
    if (path && *path)
        return path;
    return FindCompanionProgram("vel52-sim");
}

SerialOpenResult PortDevice::StartSimulator(std::vector<std::string> arguments, const std::string& ownVariable)
{
    // The temporary vector lives until the loop ends, so its words can be moved out.
    for (std::string& word : SplitWords(std::getenv("VEL52_SIM_ARGS")))
        arguments.push_back(std::move(word));
    if (!ownVariable.empty())
        for (std::string& word : SplitWords(std::getenv(ownVariable.c_str())))
            arguments.push_back(std::move(word));
    return SerialDevice::StartSimulator(SimulatorProgram(), arguments);
}
