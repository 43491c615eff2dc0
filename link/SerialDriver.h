// The serial port driver: eight port slots with their receive and transmit rings,
// line parameters, recorded line errors and the status of the last operation. On
// the PC these were the operations F6h-FFh of the serial software interrupt; here
// they are calls, and the UART is a SerialDevice (a tty or the simulator's pty).
//
// Data moves between the device and the rings whenever an operation runs and while
// an operation waits: a wait blocks in the OS (poll) until a byte arrives or its
// deadline on TheClock() passes, so nothing spins.
#pragma once

#include "link/ByteRing.h"
#include "platform/Memory.h"
#include "platform/SerialDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The status byte every driver operation returns.
namespace SerialStatus {
inline constexpr uint8_t Done = 0;
inline constexpr uint8_t BadSlot = 1;       // slot number 8 or higher
inline constexpr uint8_t BadArgument = 2;   // interrupt line above 7, ring under 16 bytes, bad parameter
inline constexpr uint8_t NotOpen = 3;
inline constexpr uint8_t AlreadyOpen = 4;
inline constexpr uint8_t NoUart = 5;        // the device cannot be opened (LastOpenError says why)
inline constexpr uint8_t InputNotEmpty = 6; // close refused: the receive ring holds bytes
inline constexpr uint8_t TimedOut = 0x40;   // a take whose deadline passed with the ring empty
inline constexpr uint8_t LineError = 0x80;  // a line error or overflow has been recorded since the open
} // namespace SerialStatus

// LineParams word:
//
//   bits   meaning
//   0-1    word length: 0..3 -> 5..8 data bits
//   2      stop bits: 0 -> 1, 1 -> 2
//   3      parity enable
//   4      even parity (with bit 3)
//   5-8    baud index: 0 110, 1 150, 2 300, 3 600, 4 1200, 5 2400, 6 4800,
//          7 9600, 8 19200, 9 28800, 10 38400, 11 57600, 12 115200
//   9-15   handling options, always 0
namespace LineParams {
// The baud index the system always opens with.
inline constexpr int BaudIndex19200 = 8;
inline constexpr uint16_t Standard = 0x0103; // 19200 baud, 8 data bits, no parity, 1 stop bit
constexpr uint16_t Make(int baudIndex) { return static_cast<uint16_t>((baudIndex & 0x0F) << 5 | 0x03); }
// The line settings of a word; false for a baud index the UART does not have.
bool Decode(uint16_t params, SerialLineSettings& settings);
} // namespace LineParams

// Close flags.
inline constexpr uint8_t CloseDrainOutput = 0x01;  // first wait until the transmit ring is empty
inline constexpr uint8_t CloseRefuseInput = 0x02;  // refuse while the receive ring holds bytes

// Line error bits recorded per slot (those of the UART's line status register).
inline constexpr uint8_t LineOverrun = 0x02;
inline constexpr uint8_t LineBreak = 0x10; // also recorded when the device hangs up

class SerialDriver {
public:
    static constexpr int SlotCount = 8;
    static constexpr uint64_t NoDeadline = SerialDevice::NoDeadline;

    // Makes the device of a slot: the default maps slot n to COM(n+1), that is
    // DevicePath(n), with "sim" starting the programmer simulator.
    using DeviceOpener = std::function<SerialOpenResult(int slot)>;

    SerialDriver() = default;
    ~SerialDriver(); // closes every open slot, so the ports are released at exit
    SerialDriver(const SerialDriver&) = delete;
    SerialDriver& operator=(const SerialDriver&) = delete;

    // --- the operations -------------------------------------------------------
    // Open (F6h): baseAndLine = interrupt line * 1000h + base (0 = the default;
    // the device decides, so only the line's range is checked); the rings get the
    // sizes given, at least 16 bytes each, charged against the heap while open
    // (status NoUart with the error Failed when the heap cannot hold them).
    uint8_t Open(int slot, uint16_t baseAndLine, uint16_t receiveSize, uint16_t transmitSize);
    uint8_t SetLineParams(int slot, uint16_t params);                      // F8h
    uint8_t Queue(int slot, uint8_t byte, bool sendNow = true);            // FAh/0
    // Queue for a run of bytes (Queue is this for one): where the transmit ring
    // is full it hands bytes to the device and waits for room, at most 2 s for
    // the whole run; bytes still without room are lost and recorded as an overrun.
    uint8_t QueueBytes(int slot, const uint8_t* data, size_t size, bool sendNow = true);
    uint8_t Take(int slot, uint8_t& byte, uint64_t deadlineMs = NoDeadline); // FBh/0
    uint8_t Count(int slot, uint16_t& count);                              // FBh/3
    // For a reader that looks at several bytes at a time: the bytes waiting in
    // the receive ring in one piece (up to its wrap), after a look at the device
    // when it is empty; Consume then takes the first `length` of them.
    uint8_t PeekReceived(int slot, const uint8_t*& data, size_t& length);
    uint8_t Consume(int slot, size_t length);
    uint8_t FlushReceive(int slot);                                        // FEh/0
    uint8_t FlushTransmit(int slot);                                       // FEh/1
    uint8_t Close(int slot, uint8_t flags);                                // FFh
    // Blocks until the receive ring holds a byte or TheClock() reaches the
    // deadline. A slot that is not open, or whose device hung up, is a silent
    // line: the wait lasts until the deadline and returns NotOpen or LineError.
    uint8_t WaitReceive(int slot, uint64_t deadlineMs);
    // Hands the transmit ring to the device without waiting.
    uint8_t Send(int slot);

    // --- state ---------------------------------------------------------------
    bool IsOpen(int slot) const;
    bool HungUp(int slot) const; // open, and its device has hung up
    uint8_t LastStatus(int slot) const;
    uint8_t LineErrors(int slot) const;
    bool Overflowed(int slot) const;
    uint16_t Params(int slot) const;
    int OpenCount() const;
    // Why the last Open of the slot answered NoUart.
    SerialOpenError LastOpenError(int slot) const;
    std::string LastOpenDetail(int slot) const;
    // The status the last Open of the slot returned.
    uint8_t LastOpenStatus(int slot) const;
    std::string DeviceName(int slot) const;

    void SetDeviceOpener(DeviceOpener opener); // nullptr: back to the default
    static SerialOpenResult DefaultOpener(int slot);
    // The device the default opener uses for slot n: $VEL52_COM(n+1), else the
    // device the user chose for COM(n+1) (link/PortSettings.h), else /dev/ttySn.
    static std::string DevicePath(int slot);
    // What slot n leads to, for the user: "simulator" for sim, else the device.
    static std::string DeviceDescription(int slot);
    // The simulator "sim" starts: $VEL52_SIM, else vel52-sim beside the program,
    // else vel52-sim on PATH.
    static std::string SimulatorProgram();
    // Starts that simulator on a pseudo-terminal with `arguments`, the words of
    // $VEL52_SIM_ARGS after them (so that those win), then the words of the variable
    // `ownVariable` names when given (options of one simulator among several).
    static SerialOpenResult StartSimulator(std::vector<std::string> arguments = {},
        const std::string& ownVariable = {});

private:
    struct PortSlot {
        uint16_t Params = LineParams::Standard;
        bool Open = false;
        uint8_t Errors = 0;
        bool Overflow = false;
        ByteRing Receive;
        ByteRing Transmit;
        std::unique_ptr<SerialDevice> Device;
        uint8_t Status = 0;
        uint8_t OpenStatus = 0;
        SerialOpenError OpenError = SerialOpenError::None;
        std::string OpenDetail;
        std::unique_ptr<MemoryCharge> RingCharge; // the heap the rings take, while open
    };

    // The slot of a number, or nullptr past the eight.
    PortSlot* Slot(int number);
    const PortSlot* Slot(int number) const;
    // The open slot of a number; else nullptr, and `status` says why.
    PortSlot* OpenSlot(int number, uint8_t& status);
    uint8_t FinishOpen(PortSlot& slot, uint8_t status);

    uint8_t Finish(PortSlot& slot, uint8_t status);
    uint8_t DataStatus(const PortSlot& slot) const;
    void Pump(PortSlot& slot);
    void PumpInput(PortSlot& slot);
    void PumpOutput(PortSlot& slot);
    void NoteHangUp(PortSlot& slot);
    // Waits for input or room; a hung-up device is a silent line until the deadline.
    void WaitDevice(PortSlot& slot, bool wantRoom, uint64_t deadlineMs);
    static void SleepUntil(uint64_t deadlineMs);

    std::array<PortSlot, SlotCount> slots_;
    DeviceOpener opener_;
};
