// The line layer: opening the port, and text lines.
#include "link/SerialLine.h"

#include "link/PortDevice.h"
#include "link/SerialTrace.h"
#include "platform/Clock.h"
#include "platform/DeviceAccess.h"
#include "platform/Utility.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// How often a wait for a byte looks at the interrupt source: a signal handled by
// another thread does not end the poll of this one.
constexpr uint64_t InterruptLookMs = 50;

// What opens a device closed to us, for a message box: two lines of at most
// 31 characters after the port's name, so that "Try again ?" still fits as the
// box's third: the group to join, a new login, or no group at all.
std::string PermissionProblem(const std::string& name, const std::string& path)
{
    DeviceAccess access = DeviceAccess::Of(path);
    std::string group = access.Group().empty() ? "dialout" : access.Group();
    switch (access.What()) {
    case DeviceAccess::Remedy::JoinGroup: return name + "no access: join the\rgroup " + group + ", log in again";
    case DeviceAccess::Remedy::LogInAgain: return name + "no access yet:\rlog in again for group " + group;
    case DeviceAccess::Remedy::NoGroupHelps: break;
    }
    return name + "no access, and no group\rcan give it: ask for access.";
}

// How many of the bytes are neither CR nor LF, from the start.
size_t TextRunLength(const uint8_t* bytes, size_t length)
{
    const void* cr = std::memchr(bytes, CR, length);
    const void* lf = std::memchr(bytes, LF, length);
    const uint8_t* end = bytes + length;
    if (cr)
        end = static_cast<const uint8_t*>(cr);
    if (lf && static_cast<const uint8_t*>(lf) < end)
        end = static_cast<const uint8_t*>(lf);
    return static_cast<size_t>(end - bytes);
}

// Appends the bytes to the text, which keeps its last SerialLineMax characters.
void AppendKeepingTail(std::string& text, const uint8_t* bytes, size_t length)
{
    if (length >= SerialLineMax) {
        text.assign(reinterpret_cast<const char*>(bytes + length - SerialLineMax), SerialLineMax);
        return;
    }
    if (text.size() + length > SerialLineMax)
        text.erase(0, text.size() + length - SerialLineMax);
    text.append(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

// What bounds one read: the idle limit before its first byte, the time its
// rest may take after that, the interrupt count it began with, and the line's
// state. Every wait of the read sleeps until the nearest of its deadlines.
class SerialLine::ReadBound {
public:
    ReadBound(const SerialLine& line, int limit)
        : line_(line), limit_(static_cast<uint32_t>(std::max(limit, 0))), interrupts_(line.InterruptCountNow())
    {
        StartTicks(idleMark_);
        idleMarkMs_ = TheClock().NowMs();
        if (interrupts_ != 0)
            NoteInterrupt(true); // stopping already: this read is short
    }

    // The idle timer starts again; the first call also starts the rest's bound.
    void BytesArrived()
    {
        StartTicks(idleMark_);
        idleMarkMs_ = TheClock().NowMs();
        if (!begun_) {
            begun_ = true;
            restMark_ = idleMark_;
            restMarkMs_ = idleMarkMs_;
        }
    }

    // Why the read must end now, or Complete while it may go on.
    SerialReadEnd Exceeded()
    {
        if (!interrupted_ && line_.InterruptCountNow() != interrupts_)
            NoteInterrupt(false);
        if (interrupted_ && ElapsedTicks(interruptMark_) > Grace())
            return SerialReadEnd::Interrupted;
        if (begun_ && ElapsedTicks(restMark_) > SerialReplyRestTicks)
            return SerialReadEnd::TooSlow;
        if (ElapsedTicks(idleMark_) > limit_)
            return SerialReadEnd::Silence;
        return SerialReadEnd::Complete;
    }

    // The nearest moment at which Exceeded may change its mind. Tick
    // boundaries need not fall on these milliseconds: a wait that ends early
    // finds nothing exceeded and waits a little longer.
    uint64_t NextDeadline() const
    {
        uint64_t deadline = idleMarkMs_ + MsFromTicks(static_cast<uint64_t>(limit_) + 1);
        if (begun_)
            deadline = std::min(deadline, restMarkMs_ + MsFromTicks(SerialReplyRestTicks + 1));
        if (interrupted_)
            deadline = std::min(deadline, interruptMarkMs_ + MsFromTicks(static_cast<uint64_t>(Grace()) + 1));
        return deadline;
    }

private:
    // How long after the interrupt the read may still go on.
    uint32_t Grace() const
    {
        if (stoppingRead_)
            return SerialStoppingReadTicks;
        return begun_ ? SerialInterruptGraceTicks : SerialInterruptQuietTicks;
    }

    void NoteInterrupt(bool stoppingRead)
    {
        interrupted_ = true;
        stoppingRead_ = stoppingRead;
        StartTicks(interruptMark_);
        interruptMarkMs_ = TheClock().NowMs();
    }

    const SerialLine& line_;
    uint32_t limit_;
    unsigned interrupts_;
    uint32_t idleMark_ = 0;
    uint64_t idleMarkMs_ = 0;
    bool begun_ = false;
    uint32_t restMark_ = 0;
    uint64_t restMarkMs_ = 0;
    bool interrupted_ = false;
    bool stoppingRead_ = false;
    uint32_t interruptMark_ = 0;
    uint64_t interruptMarkMs_ = 0;
};

// Waits until the receive ring holds a byte (Complete) or the read must end
// (the reason). A device that hung up ends the wait at once: nothing more will
// come.
SerialReadEnd SerialLine::AwaitByte(ReadBound& bound)
{
    for (;;) {
        if (SerialReadEnd end = bound.Exceeded(); end != SerialReadEnd::Complete)
            return end;
        if (InputCount() > 0)
            return SerialReadEnd::Complete;
        if (LineLost())
            return SerialReadEnd::LineLost;
        uint64_t now = TheClock().NowMs();
        uint64_t wake = std::max(bound.NextDeadline(), now + 1);
        if (interrupts_)
            wake = std::min(wake, now + InterruptLookMs);
        port_.WaitReceive(wake);
    }
}

bool SerialLine::Open()
{
    if (IsOpen())
        return false; // opening an open line changes nothing
    return Open(opener_ ? opener_(portName_) : PortDevice::Open(portName_));
}

bool SerialLine::Open(SerialOpenResult opened)
{
    if (!port_.Open(std::move(opened)))
        return false;
    // Whether a USB adapter runs at the line's pace is the first thing a
    // trace of a slow line must tell.
    if (!port_.OpenDetail().empty())
        TheSerialTrace().Opened(portName_, port_.OpenDetail());
    return true;
}

std::string SerialLine::DescribeOpenFailure() const
{
    SerialOpenStatus status = LastOpenStatus();
    std::string text = portName_ + ": " + SerialOpenErrorText(status.Error);
    if (!status.Detail.empty())
        text += " (" + status.Detail + ")";
    return text;
}

std::string SerialLine::OpenProblem() const
{
    std::string name = portName_ + ": ";
    switch (port_.OpenError()) {
    case SerialOpenError::None: return std::string();
    case SerialOpenError::NoSuchDevice:
        // The box has room for two lines before "Try again ?": the way to point
        // the port at the adapter is worth more than asking whether it is there.
        return name + "no adapter. Settings >\rSerial line > Device chooses it";
    case SerialOpenError::PermissionDenied: return PermissionProblem(name, PortDevice::DeviceOf(portName_));
    case SerialOpenError::Busy: return name + "device busy.\rAnother program uses it.";
    case SerialOpenError::NotATerminal: return name + "not a serial device.";
    case SerialOpenError::SimulatorMissing: return name + "simulator not found.";
    case SerialOpenError::Failed: break;
    }
    return name + "cannot be opened.";
}

void SerialLine::SendLine(const std::string& text)
{
    // Text and line end, at most SerialLineMax characters, queued whole and
    // handed to the device in one go.
    uint8_t line[SerialLineMax];
    size_t length = std::min(text.size(), SerialLineMax - 2);
    std::memcpy(line, text.data(), length);
    line[length++] = CR;
    line[length++] = LF;
    port_.Queue(line, length);
    TheSerialTrace().Sent(portName_, std::string_view(reinterpret_cast<const char*>(line), length));
}

bool SerialLine::ReadLine(std::string& text, int limit)
{
    SerialReadEnd end = ReadUntraced(text, limit);
    TheSerialTrace().Received(portName_, text, end);
    lastEnd_ = end;
    if (end == SerialReadEnd::Complete)
        return true;
    text.clear(); // what came without a line end is no reply
    return false;
}

// Reads one line for ReadLine (above), which traces it. The bytes that have
// arrived are looked at as a run, the idle timer starting again once per run;
// only those up to the line's end are taken, the rest wait for the next read.
SerialReadEnd SerialLine::ReadUntraced(std::string& text, int limit)
{
    text.clear();
    ReadBound bound(*this, limit);
    size_t sinceLineEnd = 0;
    uint8_t lineEnd = 0; // a CR or LF still waiting for its partner
    for (;;) {
        if (SerialReadEnd end = AwaitByte(bound); end != SerialReadEnd::Complete) {
            // A lone line end after which the line fell quiet ends the line as
            // its pair would: one rule for every exchange.
            bool quietAfterLineEnd = lineEnd != 0 && (end == SerialReadEnd::Silence || end == SerialReadEnd::TooSlow);
            return quietAfterLineEnd ? SerialReadEnd::Complete : end;
        }
        bound.BytesArrived();
        size_t length = 0;
        const uint8_t* run = port_.PeekReceived(length);
        size_t used = 0;
        while (used < length) {
            if (lineEnd != 0) {
                // A line end and its partner end the line; without its partner
                // both are dropped.
                uint8_t c = run[used++];
                bool pair = (lineEnd == CR && c == LF) || (lineEnd == LF && c == CR);
                lineEnd = 0;
                if (pair) {
                    port_.Consume(used);
                    return SerialReadEnd::Complete;
                }
                continue;
            }
            // The characters up to the next line end go on the text at once.
            size_t piece = TextRunLength(run + used, length - used);
            bool flood = sinceLineEnd + piece > SerialFloodLength;
            if (flood)
                piece = SerialFloodLength + 1 - sinceLineEnd;
            AppendKeepingTail(text, run + used, piece);
            used += piece;
            sinceLineEnd += piece;
            if (flood) {
                port_.Consume(used);
                return SerialReadEnd::TooLong; // whatever sends it is not the programmer
            }
            if (used < length)
                lineEnd = run[used++]; // a CR or LF
        }
        port_.Consume(used);
    }
}
