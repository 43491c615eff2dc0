// The serial devices of this machine: every terminal the kernel ties to hardware
// (/sys/class/tty/NAME/device), the built-in serial ports only where a UART
// answers, each with its /dev/serial/by-id names, which stay the same whatever
// order USB adapters are plugged in. vel52-cli lists them (--list-ports) and the
// program offers them in Settings > Serial line > Device.
#pragma once

#include <string>
#include <vector>

struct SerialPortEntry {
    std::string Device;            // /dev/ttyUSB0
    std::vector<std::string> ById; // /dev/serial/by-id/usb-FTDI_...-if00-port0
};

class SerialPortList {
public:
    // The roots can be moved for tests.
    explicit SerialPortList(std::string ttyClass = "/sys/class/tty", std::string byId = "/dev/serial/by-id",
                            std::string devices = "/dev");

    // Sorted by device name, ttyS0 before ttyS10; empty when there are none (or
    // the roots cannot be read).
    std::vector<SerialPortEntry> Find() const;

private:
    bool IsHardware(const std::string& name) const;

    std::string ttyClass_;
    std::string byId_;
    std::string devices_;
};
