// The line layer over the serial driver, in terms of the port number (1 for COM1,
// 2 for COM2; the driver's slot is port - 1): open and close with 4096-byte rings,
// flushes, counts, single bytes, and whole text lines with an idle time-out
// counted in clock ticks (about 18.2 a second).
#pragma once

#include "link/SerialDriver.h"
#include "link/SerialTrace.h"
#include "platform/SerialDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Ring size the system always opens with.
inline constexpr uint16_t SerialRingSize = 4096;
// A received line keeps at most this many characters (the last ones).
inline constexpr size_t SerialLineMax = 255;
// The longest reply the programmer sends is 138 characters. A line that runs past
// twice that without a line end is not the programmer (a wrong device, a noisy
// or floating line): the read ends as "no reply".
inline constexpr size_t SerialReplyLongest = 138;
inline constexpr size_t SerialFloodLength = 2 * SerialReplyLongest;
// The longest reply with its line end takes 73 ms at 19200 baud; once a reply
// has begun, its rest comes within a few times that or not at all (a line
// that drips a byte now and then is no programmer).
inline constexpr uint32_t SerialReplyRestTicks = 9; // about 0.5 s
// How long the line under way may still take after an interrupt: a reply that
// has begun half a second (a block's reply takes 73 ms), one that has not a
// quarter (the programmer starts its reply within a block's programming time),
// so that a stop takes effect at once on a silent line; and how long a read
// begun while the program is stopping (the closing exchange) lasts at most: a
// silent line still lets the program end within two seconds.
inline constexpr uint32_t SerialInterruptGraceTicks = 9; // about 0.5 s
inline constexpr uint32_t SerialInterruptQuietTicks = 4; // about 0.25 s
inline constexpr uint32_t SerialStoppingReadTicks = 18;  // about 1 s

// Why the last Open of the port failed, for a front end that can say so:
// the reason and a detail (the device path and the system's words).
struct SerialOpenStatus {
    SerialOpenError Error = SerialOpenError::None;
    uint8_t DriverStatus = 0;
    std::string Detail;
};

// One set of ports with their driver. Every link context has its own, so that
// lines driven from different threads share nothing; its destruction closes
// every port still open, so nothing is held after the program ends.
class SerialLine {
public:
    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    SerialDriver& Driver() { return driver_; }
    const SerialDriver& Driver() const { return driver_; }

    // True when the port is open. Fails without opening when the heap cannot hold
    // both rings, or when the device cannot be opened (LastOpenStatus says why).
    bool Open(int port, int baudIndex = LineParams::BaudIndex19200, uint16_t inputSize = SerialRingSize,
              uint16_t outputSize = SerialRingSize);
    void Close(int port);
    // Closes every port still open.
    void CloseAll();
    bool IsOpen(int port) const;

    SerialOpenStatus LastOpenStatus(int port) const;
    // "COM1: /dev/ttyS0: device busy (used by another program)" and the like.
    std::string DescribeOpenFailure(int port) const;
    // Why the port cannot be used, for a message box (lines of at most 31
    // characters): "COM2: device busy.\rAnother program uses it." and the like.
    std::string OpenProblem(int port) const;
    // True when the port is open but its device has hung up (an adapter pulled
    // out, the simulator gone): nothing will come until it is opened again.
    bool LineLost(int port) const;

    void FlushInput(int port);
    void FlushOutput(int port);
    uint16_t InputCount(int port);

    // True when the driver's status is 0. The byte is delivered also when the
    // status reports a recorded line error. Waits for a byte without limit on a
    // live line; on a closed or dead one it returns false at once.
    bool GetByte(int port, uint8_t& byte);
    bool PutByte(int port, uint8_t byte);

    // Sends the text followed by CR LF; the text with its line end holds at most
    // 255 characters (longer text is cut).
    void SendLine(int port, const std::string& text);

    // Reads one line. True when a complete line arrived: the text without its
    // line end, which is CR LF, LF CR, or a lone CR or LF after which the line
    // falls quiet. A CR or LF followed by anything but its partner is dropped
    // together with that byte. `limit` bounds the wait for the first byte, in
    // ticks; once it came, the rest of the line must follow within
    // SerialReplyRestTicks, a few times the longest reply's time on the line.
    //
    // A read that does not end with a line end has no reply: the text is then
    // empty, whatever arrived (the trace shows it, with why the read ended). It
    // ends so on silence, after SerialFloodLength characters without a line end
    // (a wrong device, a noisy or floating line), when the rest of the line is
    // too slow, at once when the device hangs up, and soon after an interrupt
    // (below): the reply under way may still arrive, so an operation stops after
    // its block.
    bool ReadLine(int port, std::string& text, int limit);
    // How the last ReadLine of the port ended.
    SerialReadEnd LastReadEnd(int port) const;

    // The count of interrupts (Ctrl-C, SIGTERM, SIGHUP) the program has seen. A
    // read that sees it change lets a reply under way arrive for half a second
    // (a quarter when none has begun);
    // once it is not 0, every read begun (the closing exchange of the stopped
    // operation) lasts a second at most. nullptr: no interrupts.
    void SetInterruptSource(std::function<unsigned()> source) { interrupts_ = std::move(source); }

    // The port's name in the trace, as the user gave it ("ttyUSB0", "sim#2");
    // "COM1", "COM2", ... until set.
    void SetPortName(int port, std::string name);
    std::string PortName(int port) const;

private:
    class ReadBound;
    unsigned InterruptCountNow() const { return interrupts_ ? interrupts_() : 0; }
    SerialReadEnd AwaitByte(int port, ReadBound& bound);
    SerialReadEnd ReadUntraced(int port, std::string& text, int limit); // ReadLine without the trace

    SerialDriver driver_;
    std::function<unsigned()> interrupts_;
    std::array<std::string, SerialDriver::SlotCount> names_;
    std::array<SerialReadEnd, SerialDriver::SlotCount> lastEnds_{};
};
