// Serial devices in the browser: no terminals and no processes. The one port is
// the Web Serial port the user granted; "sim" plays the simulator inside the page.
#include "platform/SerialDevice.h"

#include "platform/web/WebSerialDevice.h"

SerialOpenResult SerialDevice::OpenTerminal(const std::string& path)
{
    if (path == WebSerialDevice::DeviceName)
        return WebSerialDevice::Open();
    SerialOpenResult result;
    result.Error = SerialOpenError::NoSuchDevice;
    result.Detail = path + ": the browser reaches a port through Web Serial only";
    return result;
}

SerialOpenResult SerialDevice::OpenTerminal(const std::string& path, SerialInfoCalls&)
{
    return OpenTerminal(path);
}

SerialOpenResult SerialDevice::StartSimulator(const std::string&, const std::vector<std::string>& arguments)
{
    if (InProcess())
        return InProcess()(arguments);
    SerialOpenResult result;
    result.Error = SerialOpenError::SimulatorMissing;
    result.Detail = "the page carries no simulator";
    return result;
}
