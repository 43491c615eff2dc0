// The line layer over the serial driver, in terms of the port number (1 for COM1,
// 2 for COM2; the driver's slot is port - 1): open and close with 4096-byte rings,
// flushes, counts, single bytes, and whole text lines with an idle time-out
// counted in clock ticks (about 18.2 a second).
#pragma once

#include "link/SerialDriver.h"
#include "platform/SerialDevice.h"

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
    // line end, which is CR LF or LF CR. A CR or LF followed by anything else is
    // dropped together with that byte. `limit` bounds the silence between two
    // bytes, in ticks; the wait for a line end's partner byte has the same bound.
    // On a time-out the text holds what arrived (the last 255 characters),
    // perhaps nothing.
    //
    // A read also has an overall bound, so that no peer can hold it for ever: it
    // ends as a time-out once SerialFloodLength characters came without a line
    // end, once the whole read took `limit` ticks times the longest reply (with
    // its line end), and about a second after the interrupt source (below)
    // changed its count while it waited (the reply under way still arrives, so an
    // operation stops after it).
    bool ReadLine(int port, std::string& text, int limit);

    // The count of interrupts (Ctrl-C, SIGTERM) the program has seen; a line read
    // that sees it change ends at once as a time-out. nullptr: no interrupts.
    void SetInterruptSource(std::function<unsigned()> source) { interrupts_ = std::move(source); }

private:
    class ReadBound;
    unsigned InterruptCountNow() const { return interrupts_ ? interrupts_() : 0; }
    bool AwaitByte(int port, uint32_t& mark, uint64_t markMs, int limit, ReadBound& bound);
    bool ReadUntraced(int port, std::string& text, int limit); // ReadLine without the trace

    SerialDriver driver_;
    std::function<unsigned()> interrupts_;
};
