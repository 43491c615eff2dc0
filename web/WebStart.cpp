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

int Vel52ProgramMain(int argc, char** argv);

// Under Asyncify the browser's call of main returns at the program's first wait;
// the program's own main returns much later, into nothing that would end the
// run. exit() ends it: the exit hooks run and the page says the program ended.
int main(int argc, char** argv)
{
    std::exit(Vel52ProgramMain(argc, argv));
}

// COM1 leads to the granted port from the next open of the line on (on: 1), or
// back to the simulator (0). The line layer reads the setting at every open.
extern "C" EMSCRIPTEN_KEEPALIVE void vel52_use_web_serial(int on)
{
    setenv("VEL52_COM1", on ? WebSerialDevice::DeviceName : "sim", 1);
}
