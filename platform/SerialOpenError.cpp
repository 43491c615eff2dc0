// What every kind of serial device shares: the texts of the open errors, the
// virtual clock's grace and the simulator played inside the program.
#include "platform/SerialDevice.h"

#include <atomic>

namespace {

std::atomic<uint32_t> virtualGraceMs{1000};

SerialDevice::InProcessSimulator& InProcessSlot()
{
    static SerialDevice::InProcessSimulator simulator;
    return simulator;
}

} // namespace

const char* SerialOpenErrorText(SerialOpenError error)
{
    switch (error) {
    case SerialOpenError::None: return "open";
    case SerialOpenError::NoSuchDevice: return "no such device";
    case SerialOpenError::PermissionDenied: return "permission denied";
    case SerialOpenError::Busy: return "device busy (used by another program)";
    case SerialOpenError::NotATerminal: return "not a serial device";
    case SerialOpenError::SimulatorMissing: return "programmer simulator not found";
    case SerialOpenError::Failed: return "cannot open the device";
    }
    return "cannot open the device";
}

void SerialDevice::SetVirtualWaitGrace(uint32_t ms)
{
    virtualGraceMs = ms;
}
uint32_t SerialDevice::VirtualWaitGrace()
{
    return virtualGraceMs;
}

void SerialDevice::SetInProcessSimulator(InProcessSimulator simulator)
{
    InProcessSlot() = std::move(simulator);
}
const SerialDevice::InProcessSimulator& SerialDevice::InProcess()
{
    return InProcessSlot();
}
