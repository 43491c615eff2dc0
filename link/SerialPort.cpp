// A serial port: opening, the rings and the data pump.
#include "link/SerialPort.h"

#include "platform/Clock.h"

#include <algorithm>

namespace {

// A transmit ring that stays full this long (a peer that never reads) loses the
// byte and records an overrun instead of holding the program forever.
constexpr uint64_t TransmitRoomWaitMs = 2000;

} // namespace

bool SerialPort::Open(SerialOpenResult opened)
{
    if (IsOpen())
        return false; // opening an open port changes nothing
    openError_ = opened.Error;
    openDetail_ = opened.Detail;
    if (!opened.Device) {
        if (openError_ == SerialOpenError::None)
            openError_ = SerialOpenError::Failed;
        return false;
    }
    if (!opened.Device->Configure(SerialLineSettings{})) {
        openError_ = SerialOpenError::Failed;
        openDetail_ = opened.Device->Name() + ": the line settings are refused";
        return false;
    }
    receive_ = ByteRing(RingSize);
    transmit_ = ByteRing(RingSize);
    errors_ = 0;
    overflow_ = false;
    device_ = std::move(opened.Device);
    // Whatever the line carried before the open is not ours to read.
    device_->DiscardInput();
    return true;
}

void SerialPort::Close()
{
    device_.reset(); // closes the fd (and its lock), or hangs up the simulator
    receive_ = ByteRing();
    transmit_ = ByteRing();
    errors_ = 0;
    overflow_ = false;
}

bool SerialPort::Queue(const uint8_t* data, size_t size)
{
    if (!IsOpen())
        return false;
    size_t queued = transmit_.Put(data, size);
    if (queued < size) {
        uint64_t deadline = TheClock().NowMs() + TransmitRoomWaitMs;
        for (;;) {
            PumpOutput();
            queued += transmit_.Put(data + queued, size - queued);
            if (queued == size || TheClock().NowMs() >= deadline || device_->HungUp())
                break;
            device_->Wait(true, deadline);
            Pump();
        }
        if (queued < size)
            errors_ |= LineOverrun;
    }
    PumpOutput();
    return Clean();
}

bool SerialPort::Take(uint8_t& byte, uint64_t deadlineMs)
{
    if (!IsOpen())
        return false;
    if (receive_.Empty())
        Pump();
    while (receive_.Empty()) {
        // Without a deadline a dead line would hold the caller for ever.
        if (device_->HungUp() && deadlineMs == NoDeadline) {
            NoteHangUp();
            return false;
        }
        if (TheClock().NowMs() >= deadlineMs)
            return false;
        WaitDevice(!transmit_.Empty(), deadlineMs);
        Pump();
    }
    receive_.Take(byte);
    return Clean();
}

void SerialPort::WaitReceive(uint64_t deadlineMs)
{
    if (!IsOpen()) {
        SleepUntil(deadlineMs);
        return;
    }
    // No pump first: data waiting in the OS makes the wait return at once.
    PumpOutput();
    while (receive_.Empty() && TheClock().NowMs() < deadlineMs) {
        WaitDevice(!transmit_.Empty(), deadlineMs);
        Pump();
    }
}

size_t SerialPort::Count()
{
    if (!IsOpen())
        return 0;
    if (receive_.Empty())
        Pump();
    return receive_.Count();
}

const uint8_t* SerialPort::PeekReceived(size_t& length)
{
    length = 0;
    if (!IsOpen())
        return nullptr;
    if (receive_.Empty())
        Pump();
    return receive_.Front(length);
}

void SerialPort::Consume(size_t length)
{
    receive_.Drop(length);
}

void SerialPort::FlushReceive()
{
    if (!IsOpen())
        return;
    // What the OS holds has arrived as surely as what the ring holds.
    device_->DiscardInput();
    receive_.Clear();
}

void SerialPort::FlushTransmit()
{
    transmit_.Clear();
}

void SerialPort::Pump()
{
    PumpOutput();
    PumpInput();
}

void SerialPort::PumpInput()
{
    uint8_t chunk[512];
    for (;;) {
        size_t n = device_->Read(chunk, sizeof chunk);
        if (receive_.Put(chunk, n) < n)
            overflow_ = true; // a full ring drops the bytes, as a UART's did
        // A short read took everything there was: asking again would only
        // cost a system call per received byte at 19200 baud.
        if (n < sizeof chunk)
            break;
    }
    if (device_->HungUp())
        NoteHangUp();
}

void SerialPort::PumpOutput()
{
    while (!transmit_.Empty()) {
        size_t length = 0;
        const uint8_t* front = transmit_.Front(length);
        size_t taken = device_->Write(front, length);
        if (taken == 0)
            break;
        transmit_.Drop(taken);
    }
    if (device_->HungUp())
        NoteHangUp();
}

void SerialPort::WaitDevice(bool wantRoom, uint64_t deadlineMs)
{
    if (device_->Wait(wantRoom, deadlineMs) == SerialDevice::WaitResult::HungUp) {
        NoteHangUp();
        SleepUntil(deadlineMs);
    }
}

void SerialPort::SleepUntil(uint64_t deadlineMs)
{
    if (deadlineMs == NoDeadline)
        return;
    Clock& clock = TheClock();
    uint64_t now = clock.NowMs();
    while (now < deadlineMs) {
        clock.DelayMs(static_cast<uint32_t>(std::min<uint64_t>(deadlineMs - now, UINT32_MAX)));
        now = clock.NowMs();
    }
}
