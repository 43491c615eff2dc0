// What --list-ports prints: the serial devices of this machine (found by the
// platform's SerialPortList, with their /dev/serial/by-id names), then how COM1,
// COM2 and sim map, and the lines of the user's port file that do not count.
#pragma once

#include "platform/SerialPortList.h"

#include <string>
#include <vector>

class PortList {
public:
    // The roots can be moved for tests.
    explicit PortList(std::string ttyClass = "/sys/class/tty", std::string byId = "/dev/serial/by-id",
                      std::string devices = "/dev");

    // Sorted by device name, ttyS0 before ttyS10.
    std::vector<SerialPortEntry> Find() const { return ports_.Find(); }
    // The listing --list-ports prints: the devices, then how COM1, COM2 and sim
    // map, then any line of the user's port file that is ignored.
    std::string Listing() const;

private:
    SerialPortList ports_;
};
