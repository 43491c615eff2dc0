// The line layer over one serial port: open and close (4096-byte rings),
// flushes, counts, single bytes, and whole text lines with an idle time-out
// counted in clock ticks (about 18.2 a second).
#pragma once

#include "link/SerialPort.h"
#include "link/SerialTrace.h"
#include "platform/SerialDevice.h"

#include <cstdint>
#include <functional>
#include <string>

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

// Why the last Open of the line failed, for a front end that can say so:
// the reason and a detail (the device path and the system's words).
struct SerialOpenStatus {
    SerialOpenError Error = SerialOpenError::None;
    std::string Detail;
};

// One line to one programmer, on one port. Every link context has its own, so
// that lines driven from different threads share nothing; its destruction closes
// the port, so nothing is held after the program ends.
class SerialLine {
public:
    // Opens the device of a port name; the default is PortDevice::Open.
    using DeviceOpener = std::function<SerialOpenResult(const std::string& portName)>;

    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // The port the line opens, by its name ("COM1", "COM2", "sim", a device path:
    // link/PortDevice.h), which is also its name in the trace and in messages.
    // Until set, the configuration's default port, COM2. It takes effect at the
    // next Open: a caller that changes ports closes the line first.
    void SetPortName(std::string name) { portName_ = std::move(name); }
    const std::string& PortName() const { return portName_; }
    // How Open reaches the device (tests, the reply fuzzer); nullptr: the default.
    void SetDeviceOpener(DeviceOpener opener) { opener_ = std::move(opener); }

    // True when the port is open, at 19200 baud 8N1. Fails when the device cannot
    // be opened (LastOpenStatus says why) or the line is open already (which
    // changes nothing).
    bool Open();
    // The same with a device the caller opened itself (the command line's port,
    // with its recorder); the port's name is then only the line's label.
    bool Open(SerialOpenResult opened);
    void Close() { port_.Close(); }
    bool IsOpen() const { return port_.IsOpen(); }

    SerialOpenStatus LastOpenStatus() const { return {port_.OpenError(), port_.OpenDetail()}; }
    // The reason and the detail after the port's name: "COM1: device busy (used by
    // another program) (/dev/ttyS0: ...)" and the like.
    std::string DescribeOpenFailure() const;
    // Why the port cannot be used, for a message box (lines of at most 31
    // characters): "COM2: device busy.\rAnother program uses it." and the like.
    std::string OpenProblem() const;
    // True when the port is open but its device has hung up (an adapter pulled
    // out, the simulator gone): nothing will come until it is opened again.
    bool LineLost() const { return port_.HungUp(); }
    // The port, with what it has recorded (line errors, overflow).
    const SerialPort& Port() const { return port_; }

    void FlushInput() { port_.FlushReceive(); }
    void FlushOutput() { port_.FlushTransmit(); }
    uint16_t InputCount() { return static_cast<uint16_t>(port_.Count()); }

    // True when no line error is recorded; the byte is delivered also when one
    // is. Waits for a byte without limit on a live line; on a closed or dead one
    // it returns false at once.
    bool GetByte(uint8_t& byte) { return port_.Take(byte); }
    bool PutByte(uint8_t byte) { return port_.Queue(&byte, 1); }

    // Sends the text followed by CR LF; the text with its line end holds at most
    // 255 characters (longer text is cut).
    void SendLine(const std::string& text);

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
    bool ReadLine(std::string& text, int limit);
    // How the last ReadLine ended.
    SerialReadEnd LastReadEnd() const { return lastEnd_; }

    // The count of interrupts (Ctrl-C, SIGTERM, SIGHUP) the program has seen. A
    // read that sees it change lets a reply under way arrive for half a second
    // (a quarter when none has begun);
    // once it is not 0, every read begun (the closing exchange of the stopped
    // operation) lasts a second at most. nullptr: no interrupts.
    void SetInterruptSource(std::function<unsigned()> source) { interrupts_ = std::move(source); }

private:
    class ReadBound;
    unsigned InterruptCountNow() const { return interrupts_ ? interrupts_() : 0; }
    SerialReadEnd AwaitByte(ReadBound& bound);
    SerialReadEnd ReadUntraced(std::string& text, int limit); // ReadLine without the trace

    SerialPort port_;
    std::string portName_ = "COM2";
    DeviceOpener opener_;
    std::function<unsigned()> interrupts_;
    SerialReadEnd lastEnd_ = SerialReadEnd::Silence;
};
