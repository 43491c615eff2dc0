// The listing of --list-ports.
#include "cli/PortList.h"

#include "cli/PortChoice.h"
#include "link/PortDevice.h"
#include "link/PortSettings.h"

namespace {

// What keeps a choice of the user's port file from counting, one line each.
std::string PortFileProblems()
{
    // The port file is loaded afresh for each listing, and a load error becomes a line of text
    // here instead of stopping the listing. With nothing to report the result is empty.
    PortSettings settings;
    settings.Load();
    std::string text;
    if (!settings.Error().empty())
        text += settings.Path() + ": " + settings.Error() + ", so no device is chosen there\n";
    for (const PortSettings::IgnoredLine& line : settings.Ignored())
        text += settings.Path() + ":" + std::to_string(line.Number) + ": ignored (not COM1= or COM2= and a device)\n";
    return text;
}

} // namespace

PortList::PortList(std::string ttyClass, std::string byId, std::string devices)
    : ports_(std::move(ttyClass), std::move(byId), std::move(devices))
{
}

std::string PortList::Listing() const
{
    std::vector<SerialPortEntry> entries = Find();
    std::string text;
    if (entries.empty())
        text += "No serial devices found.\n";
    for (const SerialPortEntry& entry : entries) {
        text += entry.Device + "\n";
        for (const std::string& link : entry.ById)
            text += "    " + link + "\n";
    }
    // This is 0 when VEL52.CFG is missing or damaged, which equals neither 1 nor 2, so no port is
    // then marked as configured.
    int configured = PortChoice::ConfiguredComPort();
    for (int port = 1; port <= 2; ++port) {
        text += PortDevice::ComPortName(port) + " = " + PortDevice::ComPortDevice(port);
        if (port == configured)
            text += " (configured in VEL52.CFG)";
        text += "\n";
    }
    text += "sim = the programmer simulator\n";
    // The problems come last, so the devices and the port mapping are printed in full even when
    // the port file cannot be used.
    return text + PortFileProblems();
}
