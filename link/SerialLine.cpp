// The line layer: ports 1-8 over the driver's slots 0-7, and text lines.
#include "link/SerialLine.h"

#include "link/SerialDriver.h"
#include "link/SerialTrace.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Utility.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// The heap the rings of each port are charged against, held while it is open.
std::array<std::unique_ptr<MemoryCharge>, SerialDriver::SlotCount> ringCharges;
std::array<SerialOpenStatus, SerialDriver::SlotCount> openStatuses;

// How often a wait for a byte looks at the interrupt source: a signal handled by
// another thread does not end the poll of this one.
constexpr uint64_t InterruptLookMs = 50;

std::function<unsigned()>& InterruptSource()
{
    static std::function<unsigned()> source;
    return source;
}

unsigned InterruptCountNow()
{
    const std::function<unsigned()>& source = InterruptSource();
    return source ? source() : 0;
}

// An interrupt lets the reply under way arrive (a block takes a few character
// times), so that an operation stops after its block; a line that is still
// not complete this long after it ends at once.
constexpr uint32_t InterruptGraceTicks = 18; // about 1 s

// What bounds one read as a whole: its length in ticks, and the interrupt count
// it began with.
class ReadBound {
public:
    ReadBound(uint32_t start, uint32_t ticks) : start_(start), ticks_(ticks), interrupts_(InterruptCountNow()) {}

    bool Exceeded()
    {
        if (ElapsedTicks(start_) > ticks_)
            return true;
        if (!interrupted_ && InterruptCountNow() != interrupts_) {
            interrupted_ = true;
            StartTicks(interruptMark_);
        }
        return interrupted_ && ElapsedTicks(interruptMark_) > InterruptGraceTicks;
    }

private:
    uint32_t start_;
    uint32_t ticks_;
    unsigned interrupts_;
    bool interrupted_ = false;
    uint32_t interruptMark_ = 0;
};

int SlotOf(int port) { return port - 1; }
bool ValidPort(int port) { return port >= 1 && port <= SerialDriver::SlotCount; }

// The first moment at which more than `limit` ticks will have passed since the
// mark taken at markMs. Tick boundaries need not fall on this exact
// millisecond: the reader checks ElapsedTicks after the wait and waits a little
// longer when the count has not moved on yet.
uint64_t IdleDeadline(uint64_t markMs, int limit)
{
    return markMs + MsFromTicks(static_cast<uint64_t>(limit) + 1);
}

// Waits until the receive ring holds a byte, or more than `limit` ticks have
// passed since the mark, or the read's overall bound is exceeded. True when a
// byte is waiting.
bool AwaitByte(int port, uint32_t& mark, uint64_t markMs, int limit, ReadBound& bound)
{
    SerialDriver& driver = TheSerialDriver();
    uint64_t deadline = IdleDeadline(markMs, limit);
    for (;;) {
        if (bound.Exceeded())
            return false;
        if (SerialInputCount(port) > 0)
            return true;
        if (ElapsedTicks(mark) > static_cast<uint32_t>(limit))
            return false;
        uint64_t now = TheClock().NowMs();
        if (now >= deadline)
            deadline = now + 5; // the tick count has not turned yet
        uint64_t wake = deadline;
        if (InterruptSource())
            wake = std::min(wake, now + InterruptLookMs);
        driver.WaitReceive(SlotOf(port), wake);
    }
}

} // namespace

void SerialInstall()
{
    TheSerialDriver(); // the driver exists from here to the end of the program
}

void SerialRemove()
{
    SerialDriver& driver = TheSerialDriver();
    for (int slot = 0; slot < SerialDriver::SlotCount; ++slot) {
        if (driver.IsOpen(slot)) {
            driver.Close(slot, 0);
            ringCharges[slot].reset();
        }
    }
}

bool SerialOpen(int port, int baudIndex, uint16_t inputSize, uint16_t outputSize)
{
    SerialOpenStatus status;
    if (!ValidPort(port)) {
        status.DriverStatus = SerialStatus::BadSlot;
        status.Error = SerialOpenError::NoSuchDevice;
        status.Detail = "no such port";
        return false;
    }
    int slot = SlotOf(port);
    SerialDriver& driver = TheSerialDriver();
    if (driver.IsOpen(slot)) {
        // Opening an open port changes nothing (status 4).
        driver.Open(slot, 0, inputSize, outputSize);
        openStatuses[slot].DriverStatus = SerialStatus::AlreadyOpen;
        return false;
    }
    if (Memory::MaxAvail() <= static_cast<uint32_t>(inputSize) + outputSize) {
        status.Error = SerialOpenError::Failed;
        status.Detail = "not enough memory for the port's buffers";
        openStatuses[slot] = status;
        return false;
    }
    auto charge = std::make_unique<MemoryCharge>(static_cast<size_t>(inputSize) + outputSize);
    if (!charge->Ok()) {
        status.Error = SerialOpenError::Failed;
        status.Detail = "not enough memory for the port's buffers";
        openStatuses[slot] = status;
        return false;
    }
    driver.SetLineParams(slot, LineParams::Make(baudIndex));
    uint8_t result = driver.Open(slot, 0, inputSize, outputSize);
    status.DriverStatus = result;
    status.Error = result == SerialStatus::Done ? SerialOpenError::None : driver.LastOpenError(slot);
    status.Detail = driver.LastOpenDetail(slot);
    if (result == SerialStatus::BadArgument && status.Detail.empty()) {
        status.Error = SerialOpenError::Failed;
        status.Detail = "invalid line parameters or buffer sizes";
    }
    openStatuses[slot] = status;
    if (result != SerialStatus::Done)
        return false;
    ringCharges[slot] = std::move(charge);
    return true;
}

void SerialClose(int port)
{
    if (!ValidPort(port))
        return;
    TheSerialDriver().Close(SlotOf(port), 0);
    ringCharges[SlotOf(port)].reset();
}

bool SerialIsOpen(int port)
{
    return ValidPort(port) && TheSerialDriver().IsOpen(SlotOf(port));
}

SerialOpenStatus SerialLastOpenStatus(int port)
{
    if (!ValidPort(port)) {
        SerialOpenStatus status;
        status.DriverStatus = SerialStatus::BadSlot;
        status.Error = SerialOpenError::NoSuchDevice;
        status.Detail = "no such port";
        return status;
    }
    return openStatuses[SlotOf(port)];
}

std::string SerialDescribeOpenFailure(int port)
{
    SerialOpenStatus status = SerialLastOpenStatus(port);
    std::string text = "COM" + std::to_string(port) + ": ";
    if (status.DriverStatus == SerialStatus::AlreadyOpen)
        return text + "already open";
    text += SerialOpenErrorText(status.Error);
    if (!status.Detail.empty())
        text += " (" + status.Detail + ")";
    return text;
}

std::string SerialOpenProblem(int port)
{
    SerialOpenStatus status = SerialLastOpenStatus(port);
    std::string name = "COM" + std::to_string(port) + ": ";
    switch (status.Error) {
    case SerialOpenError::None:
        return std::string();
    case SerialOpenError::NoSuchDevice:
        return name + "no such device.\rIs the adapter plugged in ?";
    case SerialOpenError::PermissionDenied:
        return name + "permission denied.\rJoin the group dialout and\rlog in again.";
    case SerialOpenError::Busy:
        return name + "device busy.\rAnother program uses it.";
    case SerialOpenError::NotATerminal:
        return name + "not a serial device.";
    case SerialOpenError::SimulatorMissing:
        return name + "simulator not found.";
    case SerialOpenError::Failed:
        break;
    }
    return name + "cannot be opened.";
}

bool SerialLineLost(int port)
{
    return ValidPort(port) && TheSerialDriver().HungUp(SlotOf(port));
}

void SerialFlushInput(int port)
{
    if (ValidPort(port))
        TheSerialDriver().FlushReceive(SlotOf(port));
}

void SerialFlushOutput(int port)
{
    if (ValidPort(port))
        TheSerialDriver().FlushTransmit(SlotOf(port));
}

uint16_t SerialInputCount(int port)
{
    uint16_t count = 0;
    if (ValidPort(port))
        TheSerialDriver().Count(SlotOf(port), count);
    return count;
}

bool SerialGetByte(int port, uint8_t& byte)
{
    if (!ValidPort(port))
        return false;
    return TheSerialDriver().Take(SlotOf(port), byte) == SerialStatus::Done;
}

bool SerialPutByte(int port, uint8_t byte)
{
    if (!ValidPort(port))
        return false;
    return TheSerialDriver().Queue(SlotOf(port), byte) == SerialStatus::Done;
}

void SerialSendLine(int port, const std::string& text)
{
    if (!ValidPort(port))
        return;
    std::string line = text.substr(0, SerialLineMax - 2);
    line += "\r\n";
    SerialDriver& driver = TheSerialDriver();
    // Queued byte by byte as the driver takes them, handed to the device in one go.
    for (char c : line)
        driver.Queue(SlotOf(port), static_cast<uint8_t>(c), false);
    driver.Send(SlotOf(port));
    TheSerialTrace().Sent(port, line);
}

void SetSerialInterruptSource(std::function<unsigned()> source) { InterruptSource() = std::move(source); }

// Reads one line for SerialReadLine (below), which traces it.
static bool ReadLine(int port, std::string& text, int limit)
{
    text.clear();
    uint32_t mark = 0;
    StartTicks(mark);
    uint64_t markMs = TheClock().NowMs();
    ReadBound bound(mark, static_cast<uint32_t>(std::max(limit, 0)) * static_cast<uint32_t>(SerialReplyLongest + 2));
    SerialDriver& driver = TheSerialDriver();
    size_t sinceLineEnd = 0;
    for (;;) {
        if (!AwaitByte(port, mark, markMs, limit, bound))
            return false;
        // A byte arrived: the idle timer starts again.
        StartTicks(mark);
        markMs = TheClock().NowMs();
        uint8_t c = 0;
        driver.Take(SlotOf(port), c, markMs);
        if (c == CR || c == LF) {
            if (!AwaitByte(port, mark, markMs, limit, bound))
                return false; // a lone line end, then silence
            uint8_t partner = 0;
            driver.Take(SlotOf(port), partner, TheClock().NowMs());
            StartTicks(mark);
            markMs = TheClock().NowMs();
            if ((c == CR && partner == LF) || (c == LF && partner == CR))
                return true;
            continue; // a line end without its partner: both are dropped
        }
        if (text.size() >= SerialLineMax)
            text.erase(0, 1);
        text.push_back(static_cast<char>(c));
        if (++sinceLineEnd > SerialFloodLength)
            return false; // a flood: whatever sends it is not the programmer
    }
}

bool SerialReadLine(int port, std::string& text, int limit)
{
    bool complete = ReadLine(port, text, limit);
    TheSerialTrace().Received(port, text, complete);
    return complete;
}
