// One serial port: the device it is open on (a tty or the simulator's pty), its
// receive and transmit rings of 4096 bytes, and the line errors recorded since
// it was opened. Opening drives the line at 19200 baud, 8 data bits, no parity,
// 1 stop bit.
//
// Data moves between the device and the rings whenever an operation runs and while
// one waits: a wait blocks in the OS (poll) until a byte arrives or its deadline on
// TheClock() passes, so nothing spins. A closed port, or one whose device hung
// up, is a silent line: a wait on it lasts until its deadline.
#pragma once

#include "link/ByteRing.h"
#include "platform/SerialDevice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Line error bits recorded while the port is open (those of a UART's line status).
inline constexpr uint8_t LineOverrun = 0x02; // a byte lost for want of room
inline constexpr uint8_t LineBreak = 0x10;   // also recorded when the device hangs up

class SerialPort {
public:
    static constexpr size_t RingSize = 4096;
    static constexpr uint64_t NoDeadline = SerialDevice::NoDeadline;

    SerialPort() = default;
    ~SerialPort() = default; // the device closes with the port (its fd and lock, or the simulator)
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Takes the device of an open attempt and drives the line. False, the port
    // staying closed, when the attempt failed, the device refuses the line settings,
    // or the port is open already (which changes nothing); OpenError and
    // OpenDetail then say why. The detail of a success is what the open found
    // ("/dev/ttyUSB0: low latency on").
    bool Open(SerialOpenResult opened);
    void Close();
    bool IsOpen() const { return device_ != nullptr; }
    bool HungUp() const { return device_ && device_->HungUp(); }
    SerialOpenError OpenError() const { return openError_; }
    const std::string& OpenDetail() const { return openDetail_; }

    // Queues bytes and hands them to the device. Where the transmit ring is full
    // it waits for room, at most 2 s for the whole run; bytes still without room
    // are lost and recorded as an overrun. False on a closed port or while a line
    // error is recorded (the bytes are queued all the same).
    bool Queue(const uint8_t* data, size_t size);
    // Takes one byte, waiting for it until the deadline. False when none came,
    // and while a line error is recorded (the byte is delivered all the same). A
    // hung-up device without a deadline ends the wait at once.
    bool Take(uint8_t& byte, uint64_t deadlineMs = NoDeadline);
    // The bytes waiting in the receive ring, after a look at the device when it
    // is empty.
    size_t Count();
    // For a reader that looks at several bytes at a time: the bytes waiting in one
    // piece (up to the ring's wrap), after a look at the device when it is empty;
    // Consume then takes the first `length` of them.
    const uint8_t* PeekReceived(size_t& length);
    void Consume(size_t length);
    // What has arrived, in the ring and in the OS, is dropped.
    void FlushReceive();
    void FlushTransmit();
    // Blocks until the receive ring holds a byte or TheClock() reaches the deadline.
    void WaitReceive(uint64_t deadlineMs);

    // Recorded since the open: the line error bits, and whether the receive
    // ring was full when bytes arrived (they are dropped).
    uint8_t LineErrors() const { return errors_; }
    bool Overflowed() const { return overflow_; }

private:
    bool Clean() const { return device_ && !overflow_ && errors_ == 0; }
    void Pump();
    void PumpInput();
    void PumpOutput();
    void NoteHangUp() { errors_ |= LineBreak; }
    // Waits for input or room; a hung-up device is a silent line until the deadline.
    void WaitDevice(bool wantRoom, uint64_t deadlineMs);
    static void SleepUntil(uint64_t deadlineMs);

    std::unique_ptr<SerialDevice> device_;
    ByteRing receive_;
    ByteRing transmit_;
    uint8_t errors_ = 0;
    bool overflow_ = false;
    SerialOpenError openError_ = SerialOpenError::None;
    std::string openDetail_;
};
