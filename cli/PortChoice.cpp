// Choosing and opening the serial line of vel52-cli.
#include "cli/PortChoice.h"

#include "app/Config.h"
#include "link/SerialDriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int DefaultComPort = 2; // the configuration's default

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// "ttyUSB0" is taken as /dev/ttyUSB0 unless the working directory has that name.
std::string DevicePathOf(const std::string& option)
{
    std::error_code ignored;
    if (option.find('/') == std::string::npos && !std::filesystem::exists(option, ignored) &&
        std::filesystem::exists("/dev/" + option, ignored))
        return "/dev/" + option;
    return option;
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
    std::string name = Upper(option);
    if (name == "COM1" || name == "COM2")
        return FromComPort(name[3] - '0', "");
    PortChoice choice;
    if (option == "sim") {
        choice.kind_ = Kind::Simulator;
        choice.shown_ = "the programmer simulator";
        return choice;
    }
    choice.path_ = DevicePathOf(option);
    choice.shown_ = choice.path_;
    return choice;
}

PortChoice PortChoice::FromComPort(int port, const std::string& origin)
{
    PortChoice choice;
    std::string path = SerialDriver::DevicePath(port - 1);
    std::string name = "COM" + std::to_string(port);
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
    std::ifstream file(ConfigFileName, std::ios::binary);
    if (!file)
        return 0;
    std::vector<uint8_t> bytes(ConfigRecordSize);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ConfigRecord record;
    if (file.gcount() != static_cast<std::streamsize>(ConfigRecordSize) || !DecodeConfig(bytes, record))
        return 0;
    return record.ComPort;
}

SerialOpenResult PortChoice::Open(const std::string& chip) const
{
    if (kind_ == Kind::Device)
        return SerialDevice::OpenTerminal(path_);
    std::vector<std::string> arguments{"--chip", chip};
    for (std::string& word : Words(std::getenv("VEL52_SIM_ARGS")))
        arguments.push_back(std::move(word));
    // One simulator of a gang with options of its own (a fault on one port).
    std::string own = "VEL52_SIM_ARGS_" + std::to_string(number_);
    for (std::string& word : Words(std::getenv(own.c_str())))
        arguments.push_back(std::move(word));
    return SerialDevice::StartSimulator(SerialDriver::SimulatorProgram(), arguments);
}
