// What the program needs in a page before main runs: the programmer simulator
// played inside the page (a page starts no processes), and the switch to the
// Web Serial port the page calls when the user has granted one.
#include "platform/SerialDevice.h"
#include "platform/web/WebSerialDevice.h"
#include "tools/sim/SimDevice.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

struct SimulatorInPage {
    SimulatorInPage() { SerialDevice::SetInProcessSimulator(SimDevice::Start); }
} simulatorInPage;

} // namespace

// COM1 leads to the granted port from the next open of the line on (on: 1), or
// back to the simulator (0). The line layer reads the setting at every open.
extern "C" EMSCRIPTEN_KEEPALIVE void vel52_use_web_serial(int on)
{
    setenv("VEL52_COM1", on ? WebSerialDevice::DeviceName : "sim", 1);
}
