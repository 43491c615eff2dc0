// The Web Serial port: every call goes to the page's side, which holds the port.
#include "platform/web/WebSerialDevice.h"

#include "platform/Clock.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// The page's answers to an open.
constexpr int OpenDone = 0;
// Open names these two refusals separately; an answer that matches none of the constants is
// reported as a port that cannot be opened.
constexpr int OpenNoWebSerial = 1;
constexpr int OpenNoPort = 2;

} // namespace

EM_ASYNC_JS(int, vel52_serial_open, (int baud, int dataBits, int stopBits, int parity),
            { return await Module.vel52.serial.open(baud, dataBits, stopBits, parity); });
EM_JS(void, vel52_serial_close, (), { Module.vel52.serial.close(); });
EM_JS(int, vel52_serial_read, (uint8_t * data, int size), { return Module.vel52.serial.read(data, size); });
EM_JS(int, vel52_serial_write, (const uint8_t* data, int size), { return Module.vel52.serial.write(data, size); });
EM_JS(int, vel52_serial_available, (), { return Module.vel52.serial.available(); });
EM_JS(int, vel52_serial_hung_up, (), { return Module.vel52.serial.hungUp() ? 1 : 0; });
EM_JS(void, vel52_serial_discard, (), { Module.vel52.serial.discard(); });
EM_ASYNC_JS(void, vel52_serial_wait, (int timeoutMs), { await Module.vel52.serial.wait(timeoutMs); });

SerialOpenResult WebSerialDevice::Open()
{
    SerialOpenResult result;
    // The same four values are tested in Configure, so the two places must change together. The
    // call suspends until the page's promise settles.
    const int answer = vel52_serial_open(19200, 8, 1, 'N');
    if (answer == OpenDone) {
        result.Device = std::make_unique<WebSerialDevice>();
        result.Detail = "Web Serial port";
        return result;
    }
    // Only a missing port counts as NoSuchDevice; a browser without Web Serial is Failed, told
    // apart by the detail text alone.
    result.Error = answer == OpenNoPort ? SerialOpenError::NoSuchDevice : SerialOpenError::Failed;
    result.Detail = answer == OpenNoWebSerial ? "this browser has no Web Serial"
                    : answer == OpenNoPort    ? "no port chosen: press \"Choose a serial port\""
                                              : "the Web Serial port cannot be opened";
    return result;
}

WebSerialDevice::~WebSerialDevice()
{
    // The object stands for the page's open port, so destroying it closes that port.
    vel52_serial_close();
}

size_t WebSerialDevice::Read(uint8_t* data, size_t size)
{
    // The cap keeps the size within an int. A larger request is cut to 65536 bytes, and the caller
    // learns the real count from the result.
    return static_cast<size_t>(vel52_serial_read(data, static_cast<int>(std::min<size_t>(size, 65536))));
}

size_t WebSerialDevice::Write(const uint8_t* data, size_t size)
{
    vel52_serial_write(data, static_cast<int>(size));
    return size; // the page queues it all; a port gone loses it, as a dead line would
}

SerialDevice::WaitResult WebSerialDevice::Wait(bool wantRoom, uint64_t deadlineMs)
{
    Clock& clock = TheClock();
    for (;;) {
        // The order of the tests decides the answer: a hang-up wins over bytes still waiting, and
        // bytes that are there win over a deadline already passed.
        if (vel52_serial_hung_up())
            return WaitResult::HungUp;
        // Write takes everything it is given, so a caller waiting for room never has to wait.
        if (wantRoom || vel52_serial_available() > 0)
            return WaitResult::Ready;
        const uint64_t now = clock.NowMs();
        if (deadlineMs != NoDeadline && now >= deadlineMs)
            return WaitResult::Deadline;
        // Sleeps at most 1000 ms at a time and then tests everything again: 2500 ms left becomes
        // waits of about 1000, 1000 and 500. The subtraction cannot wrap, as a passed deadline has
        // already returned.
        const uint64_t left = deadlineMs == NoDeadline ? 1000 : deadlineMs - now;
        vel52_serial_wait(static_cast<int>(std::min<uint64_t>(left, 1000)));
    }
}

bool WebSerialDevice::HungUp() const
{
    return vel52_serial_hung_up() != 0;
}

// Changes nothing on the port; it only answers whether the request matches the setting in use, so
// 9600 baud gives false.
bool WebSerialDevice::Configure(const SerialLineSettings& settings)
{
    // The port opened at the line's one setting; another would need a reopen.
    return settings.Baud == 19200 && settings.DataBits == 8 && settings.StopBits == 1 && settings.Parity == 'N';
}

void WebSerialDevice::DiscardInput()
{
    vel52_serial_discard();
}
