// The operating system's side of a serial port: a terminal device opened
// exclusively in raw mode, or a pseudo-terminal with the programmer simulator at
// its other end. Reads and writes never block; Wait blocks in the OS until data
// arrives, output has room, the device hangs up, or TheClock() reaches a deadline.
//
// With a VirtualClock (tests) a wait cannot sleep in virtual time while a real
// process answers on the other end, so it polls the real device for a short grace
// period and, when nothing came, lets the virtual clock jump to the deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SerialInfoCalls;

// How the line is driven: the system always asks for 19200 baud, 8N1.
struct SerialLineSettings {
    uint32_t Baud = 19200;
    int DataBits = 8;  // 5-8
    int StopBits = 1;  // 1 or 2
    char Parity = 'N'; // 'N', 'E' or 'O'
};

// Why a port could not be opened.
enum class SerialOpenError : uint8_t {
    None,
    NoSuchDevice,
    PermissionDenied,
    Busy,             // another program (or this one) holds the port
    NotATerminal,     // the path is not a serial device
    SimulatorMissing, // "sim" was asked for and vel52-sim cannot be run
    Failed,           // any other reason; the detail says which
};

// A short English text for the reason ("device busy"), for the command line.
const char* SerialOpenErrorText(SerialOpenError error);

class SerialDevice;

struct SerialOpenResult {
    std::unique_ptr<SerialDevice> Device; // empty on failure
    SerialOpenError Error = SerialOpenError::None;
    std::string Detail; // the path and the system's own words
};

class SerialDevice {
public:
    enum class WaitResult : uint8_t {
        Ready,    // input is waiting, or (when asked for) output has room
        Deadline, // TheClock() reached the deadline first
        HungUp,   // the device is gone: nothing will ever arrive
    };
    static constexpr uint64_t NoDeadline = UINT64_MAX;

    virtual ~SerialDevice() = default;

    // Up to `size` bytes that have arrived; 0 when none are waiting (or after a
    // hang-up, which HungUp() then reports).
    virtual size_t Read(uint8_t* data, size_t size) = 0;
    // Hands bytes to the OS; returns how many it took. A hung-up device takes
    // (and loses) everything, as a line with nobody at the other end would.
    virtual size_t Write(const uint8_t* data, size_t size) = 0;
    // Blocks until input waits (or, with wantRoom, output can be written), the
    // device hangs up, or TheClock() reaches deadlineMs.
    virtual WaitResult Wait(bool wantRoom, uint64_t deadlineMs) = 0;
    virtual bool HungUp() const = 0;
    // False when the device refuses the settings (a speed it cannot do).
    virtual bool Configure(const SerialLineSettings& settings) = 0;
    // Drops whatever has arrived and not been read yet.
    virtual void DiscardInput() = 0;
    virtual std::string Name() const = 0;
    // True when the port's driver hands received bytes over as they come rather
    // than in bursts (a USB adapter's latency timer): the line then runs at its
    // speed. A pseudo-terminal has no such setting and answers false.
    virtual bool LowLatency() const { return false; }

    // Opens a terminal device: O_NONBLOCK | O_NOCTTY, TIOCEXCL, an exclusive
    // flock and the lock file LCK..NAME of the device node the path leads to
    // (NAME: its path below /dev with '_' for '/', as in LCK..pts_5), raw 19200
    // 8N1, CLOCAL, no flow control, DTR and RTS raised, and the driver's low
    // latency asked for (given back at the close). The open detail of a
    // success says whether the low latency is on.
    static SerialOpenResult OpenTerminal(const std::string& path);
    // The same through other calls for the driver's settings (tests); `driver`
    // must outlive the device, whose close gives the setting back through it.
    static SerialOpenResult OpenTerminal(const std::string& path, SerialInfoCalls& driver);
    // Starts `program` on a new pseudo-terminal, handing it the slave side as file
    // descriptor 3 ("--fd 3" comes first among its arguments), and returns the
    // master side. Closing the device hangs up the line and reaps the program.
    static SerialOpenResult StartSimulator(const std::string& program, const std::vector<std::string>& arguments);

    // A program that cannot start processes (the browser edition) plays the
    // simulator inside itself: StartSimulator then asks this with the arguments
    // alone. Empty (the default): the simulator is the program given.
    using InProcessSimulator = std::function<SerialOpenResult(const std::vector<std::string>& arguments)>;
    static void SetInProcessSimulator(InProcessSimulator simulator);
    static const InProcessSimulator& InProcess();

    // How long a wait under a VirtualClock polls the real device before it lets
    // virtual time jump to the deadline (default 1000 ms).
    static void SetVirtualWaitGrace(uint32_t ms);
    static uint32_t VirtualWaitGrace();
};
