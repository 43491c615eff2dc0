// The one place where a port's name becomes a device. The names:
//
//   name          device
//   COM1, COM2    $VEL52_COMn, else the device the user chose for the port
//                 (link/PortSettings.h, ports.conf), else /dev/ttyS(n-1); any
//                 of these may be "sim"
//   sim           the programmer simulator on a pseudo-terminal
//   anything else a device path
//
// COMn is written in capitals, as the program and the CLI name their ports.
#pragma once

#include "platform/SerialDevice.h"

#include <string>
#include <vector>

class PortDevice {
public:
    static constexpr const char* Simulator = "sim";

    // "COM1" for 1.
    static std::string ComPortName(int comPort);
    // The device COMn leads to: $VEL52_COMn, else ports.conf, else /dev/ttyS(n-1).
    // The file is read at every call: the choice made in one program (the
    // dialog, or a later edit of the file) holds in the other at once.
    static std::string ComPortDevice(int comPort);
    // What COMn leads to, for the user: "simulator" for sim, else the device.
    static std::string ComPortDescription(int comPort);
    // The device a port name leads to: "sim", or a path.
    static std::string DeviceOf(const std::string& portName);

    // Opens the device the name leads to; the simulator gets `simulatorArguments`
    // (see StartSimulator).
    static SerialOpenResult Open(const std::string& portName, std::vector<std::string> simulatorArguments = {},
                                 const std::string& ownVariable = {});

    // The simulator "sim" starts: $VEL52_SIM, else vel52-sim beside the program,
    // else vel52-sim on PATH.
    static std::string SimulatorProgram();
    // Starts that simulator on a pseudo-terminal with `arguments`, the words of
    // $VEL52_SIM_ARGS after them (so that those win), then the words of the variable
    // `ownVariable` names when given (options of one simulator among several).
    static SerialOpenResult StartSimulator(std::vector<std::string> arguments = {},
                                           const std::string& ownVariable = {});

private:
    // n for "COMn" (n from 1 to 9), else 0.
    static int ComPortOf(const std::string& portName);
};
