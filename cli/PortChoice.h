// Which serial line vel52-cli talks on: the -P option (a device, COM1/COM2 or
// "sim"), else the port configured in VEL52.CFG, mapped to a device as the
// program maps it (COMn is $VEL52_COMn, else the device chosen in the program,
// kept per user in ports.conf, else /dev/ttyS(n-1)). The configuration
// is only read: a missing or damaged file means the default COM2 and is left
// alone.
#pragma once

#include "platform/SerialDevice.h"

#include <string>

class PortChoice {
public:
    enum class Kind : unsigned char { Device, Simulator };

    // From the -P value; empty for the configured port. `number` counts the
    // ports of the run from 1: its simulator also takes $VEL52_SIM_ARGS_<number>.
    static PortChoice From(const std::string& option, int number = 1);

    Kind Type() const { return kind_; }
    const std::string& Path() const { return path_; } // the device (empty for the simulator)
    // How the port is named in messages: "/dev/ttyUSB0", "COM2 (/dev/ttyS1, configured in VEL52.CFG)".
    const std::string& Shown() const { return shown_; }
    // How the serial trace names the port: as the user gave it, without /dev/
    // ("ttyUSB0", "sim", "COM2").
    const std::string& TraceName() const { return trace_; }

    // Opens the device, or starts the simulator with the chip named in its socket
    // ($VEL52_SIM_ARGS, then $VEL52_SIM_ARGS_<number>, follow and win).
    SerialOpenResult Open(const std::string& chip) const;

    // The COM port of VEL52.CFG in the working directory: 1 or 2; 0 when the file
    // is missing or damaged.
    static int ConfiguredComPort();

private:
    static PortChoice FromOption(const std::string& option);
    static PortChoice FromComPort(int port, const std::string& origin);

    Kind kind_ = Kind::Device;
    std::string path_;
    std::string shown_;
    std::string trace_;
    int number_ = 1;
};
