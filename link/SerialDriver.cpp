// The port slots: opening, line parameters, the rings and the data pump.
#include "link/SerialDriver.h"

#include "link/PortSettings.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Open refuses a receive or a transmit ring smaller than this with BadArgument.
constexpr size_t MinimumRing = 16;
// A transmit ring that stays full this long (a peer that never reads) loses the
// byte and records an overrun instead of holding the program forever.
constexpr uint64_t TransmitRoomWaitMs = 2000;

// The position in this table is the baud index of the parameter word, so entries may not be
// reordered. The 4-bit index can reach 15 while the table ends at 12, which is why Decode tests
// the range.
constexpr uint32_t BaudOfIndex[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200};

// The words of a text separated by white space; none for nullptr.
std::vector<std::string> SplitWords(const char* text)
{
    // Quotes have no special meaning here: an argument that contains a space arrives as two words.
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

// Word layout: bits 0-1 data bits less 5, bit 2 two stop bits, bit 3 parity on, bit 4 even instead
// of odd, bits 5-8 baud index. 0x00E3 gives index 7, 9600 baud, 8 data bits, no parity, 1 stop
// bit; 0x011B gives index 8, 19200 baud, 8 data bits, even parity, 1 stop bit. On false, settings
// is left untouched.
bool LineParams::Decode(uint16_t params, SerialLineSettings& settings)
{
    int index = (params >> 5) & 0x0F;
    if (index >= static_cast<int>(std::size(BaudOfIndex)))
        return false;
    settings.Baud = BaudOfIndex[index];
    settings.DataBits = 5 + (params & 0x03);
    settings.StopBits = (params & 0x04) ? 2 : 1;
    // Bit 4 counts only when bit 3 is set; alone it still means no parity.
    settings.Parity = (params & 0x08) ? ((params & 0x10) ? 'E' : 'O') : 'N';
    return true;
}

SerialDriver::~SerialDriver()
{
    // With flags 0 Close neither drains nor refuses: output still in a transmit ring is dropped,
    // and unread input cannot keep a slot open.
    for (int i = 0; i < SlotCount; ++i)
        if (slots_[i].Open)
            Close(i, 0);
}

std::string SerialDriver::SimulatorProgram()
{
    const char* path = std::getenv("VEL52_SIM");
    if (path && *path)
        return path;
    return FindCompanionProgram("vel52-sim");
}

// The order of the arguments is the caller's, then the words of VEL52_SIM_ARGS, then those of the
// slot's own variable if one is named.
SerialOpenResult SerialDriver::StartSimulator(std::vector<std::string> arguments, const std::string& ownVariable)
{
    for (std::string& word : SplitWords(std::getenv("VEL52_SIM_ARGS")))
        arguments.push_back(std::move(word));
    if (!ownVariable.empty())
        for (std::string& word : SplitWords(std::getenv(ownVariable.c_str())))
            arguments.push_back(std::move(word));
    return SerialDevice::StartSimulator(SimulatorProgram(), arguments);
}

// The file is read at every call: the choice made in one program (the dialog, or a
// later edit of the file) holds in the other at once, and the file is small.
std::string SerialDriver::DevicePath(int slot)
{
    // Slots count from 0 and port names from 1: slot 1 looks at VEL52_COM2, then at the saved
    // choice for port 2, and falls back to /dev/ttyS1. An empty variable counts as unset.
    std::string variable = "VEL52_COM" + std::to_string(slot + 1);
    const char* value = std::getenv(variable.c_str());
    if (value && *value)
        return value;
    PortSettings chosen;
    chosen.Load();
    std::string device = chosen.Device(slot + 1);
    if (!device.empty())
        return device;
    return "/dev/ttyS" + std::to_string(slot);
}

// Tells what an open would use now, as the path is worked out afresh. DeviceName gives the device
// an open slot really holds.
std::string SerialDriver::DeviceDescription(int slot)
{
    std::string path = DevicePath(slot);
    return path == "sim" ? "simulator" : path;
}

SerialOpenResult SerialDriver::DefaultOpener(int slot)
{
    std::string path = DevicePath(slot);
    if (path == "sim")
        return StartSimulator();
    return SerialDevice::OpenTerminal(path);
}

// Takes effect at the next Open; devices already open stay. An empty opener brings DefaultOpener
// back.
void SerialDriver::SetDeviceOpener(DeviceOpener opener) { opener_ = std::move(opener); }

uint8_t SerialDriver::Finish(PortSlot& slot, uint8_t status)
{
    slot.Status = status;
    return status;
}

SerialDriver::PortSlot* SerialDriver::Slot(int number)
{
    return number >= 0 && number < SlotCount ? &slots_[static_cast<size_t>(number)] : nullptr;
}

const SerialDriver::PortSlot* SerialDriver::Slot(int number) const
{
    return number >= 0 && number < SlotCount ? &slots_[static_cast<size_t>(number)] : nullptr;
}

// The gate of the calls that need an open port. status is written only when nullptr is returned; a
// bad slot number has no slot to record it in, so LastStatus works that answer out itself.
SerialDriver::PortSlot* SerialDriver::OpenSlot(int number, uint8_t& status)
{
    PortSlot* slot = Slot(number);
    if (!slot) {
        status = SerialStatus::BadSlot;
        return nullptr;
    }
    if (!slot->Open) {
        status = Finish(*slot, SerialStatus::NotOpen);
        return nullptr;
    }
    return slot;
}

// The result of an open is kept apart from Status, which the next call on the slot overwrites.
uint8_t SerialDriver::FinishOpen(PortSlot& slot, uint8_t status)
{
    slot.OpenStatus = status;
    return Finish(slot, status);
}

// The flags are sticky: taking or flushing data does not clear them, so after one lost byte the
// data calls keep answering LineError, even when they deliver a byte. Open and Close reset them.
uint8_t SerialDriver::DataStatus(const PortSlot& slot) const
{
    return (slot.Overflow || slot.Errors) ? SerialStatus::LineError : SerialStatus::Done;
}

// Steps that can fail come first and work on locals. Until Configure has succeeded, the new device
// and the memory charge belong to this call, and an early return destroys both, leaving the slot
// closed.
uint8_t SerialDriver::Open(int slotNumber, uint16_t baseAndLine, uint16_t receiveSize, uint16_t transmitSize)
{
    PortSlot* found = Slot(slotNumber);
    if (!found)
        return SerialStatus::BadSlot;
    PortSlot& slot = *found;
    if (slot.Open)
        return FinishOpen(slot, SerialStatus::AlreadyOpen);
    slot.OpenError = SerialOpenError::None;
    slot.OpenDetail.clear();
    // Only the top four bits are tested: 0x7FFF passes, 0x8000 gives 8 and is refused.
    if ((baseAndLine >> 12) > 7)
        return FinishOpen(slot, SerialStatus::BadArgument);
    // The rings are checked before the device is touched: a refused open must not
    // start a simulator or take a lock for nothing.
    if (receiveSize < MinimumRing || transmitSize < MinimumRing)
        return FinishOpen(slot, SerialStatus::BadArgument);
    SerialLineSettings settings;
    // The slot's stored word is used, so SetLineParams may be called before the port is open.
    if (!LineParams::Decode(slot.Params, settings))
        return FinishOpen(slot, SerialStatus::BadArgument);
    // Two 16-bit sizes can add up to 131070, more than 16 bits hold.
    size_t ringBytes = static_cast<size_t>(receiveSize) + transmitSize;
    auto charge = std::make_unique<MemoryCharge>(ringBytes);
    if (Memory::MaxAvail() <= ringBytes || !charge->Ok()) {
        slot.OpenError = SerialOpenError::Failed;
        slot.OpenDetail = "not enough memory for the port's buffers";
        return FinishOpen(slot, SerialStatus::NoUart);
    }

    SerialOpenResult opened = opener_ ? opener_(slotNumber) : DefaultOpener(slotNumber);
    slot.OpenError = opened.Error;
    slot.OpenDetail = opened.Detail;
    if (!opened.Device) {
        // An opener that returns neither a device nor a reason still has to leave an error for
        // LastOpenError.
        if (slot.OpenError == SerialOpenError::None)
            slot.OpenError = SerialOpenError::Failed;
        return FinishOpen(slot, SerialStatus::NoUart);
    }
    if (!opened.Device->Configure(settings)) {
        slot.OpenError = SerialOpenError::Failed;
        slot.OpenDetail = opened.Device->Name() + ": the line settings are refused";
        return FinishOpen(slot, SerialStatus::BadArgument);
    }
    slot.Receive = ByteRing(receiveSize);
    slot.Transmit = ByteRing(transmitSize);
    slot.RingCharge = std::move(charge);
    slot.Errors = 0;
    slot.Overflow = false;
    slot.Device = std::move(opened.Device);
    // Whatever the line carried before the open is not ours to read.
    slot.Device->DiscardInput();
    // Set only once the device and rings are in place, because the other methods use Device
    // without a null test whenever Open is true.
    slot.Open = true;
    return FinishOpen(slot, SerialStatus::Done);
}

// On a closed slot the word is just stored for the next Open; on an open one the device is also
// reconfigured at once. A word that cannot be decoded leaves the stored one as it was.
uint8_t SerialDriver::SetLineParams(int slotNumber, uint16_t params)
{
    PortSlot* found = Slot(slotNumber);
    if (!found)
        return SerialStatus::BadSlot;
    PortSlot& slot = *found;
    SerialLineSettings settings;
    if (!LineParams::Decode(params, settings))
        return Finish(slot, SerialStatus::BadArgument);
    slot.Params = params;
    if (slot.Open && !slot.Device->Configure(settings))
        return Finish(slot, SerialStatus::BadArgument);
    return Finish(slot, SerialStatus::Done);
}

uint8_t SerialDriver::Queue(int slotNumber, uint8_t byte, bool sendNow)
{
    return QueueBytes(slotNumber, &byte, 1, sendNow);
}

// Puts what fits, then alternates between sending and refilling. With room for 10 of 30 bytes, the
// first Put takes 10 and the loop continues from data + 10. Blocks only when the ring is too full.
uint8_t SerialDriver::QueueBytes(int slotNumber, const uint8_t* data, size_t size, bool sendNow)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    size_t queued = slot.Transmit.Put(data, size);
    if (queued < size) {
        // One deadline covers the whole remainder, not each byte.
        uint64_t deadline = TheClock().NowMs() + TransmitRoomWaitMs;
        for (;;) {
            PumpOutput(slot);
            queued += slot.Transmit.Put(data + queued, size - queued);
            if (queued == size || TheClock().NowMs() >= deadline || slot.Device->HungUp())
                break;
            slot.Device->Wait(true, deadline);
            // Input is pumped too: received data left in the OS would make the next Wait return at
            // once and turn this loop into a busy one.
            Pump(slot);
        }
        if (queued < size)
            slot.Errors |= LineOverrun;
    }
    // Without sendNow the bytes stay in the ring until Send, or until another call on the slot
    // pumps output.
    if (sendNow)
        PumpOutput(slot);
    return Finish(slot, DataStatus(slot));
}

// Hands over what the device accepts now and does not wait; Done does not mean that the ring is
// empty.
uint8_t SerialDriver::Send(int slotNumber)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    PumpOutput(slot);
    return Finish(slot, DataStatus(slot));
}

// A byte already there wins over the deadline: the ring is tested first, and an empty one is
// pumped once, so a deadline in the past makes this a poll.
uint8_t SerialDriver::Take(int slotNumber, uint8_t& byte, uint64_t deadlineMs)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    if (slot.Receive.Empty())
        Pump(slot);
    while (slot.Receive.Empty()) {
        // Without a deadline a dead line would hold the caller for ever.
        if (slot.Device->HungUp() && deadlineMs == NoDeadline) {
            NoteHangUp(slot);
            return Finish(slot, SerialStatus::TimedOut | SerialStatus::LineError);
        }
        if (TheClock().NowMs() >= deadlineMs)
            return Finish(slot, SerialStatus::TimedOut | DataStatus(slot));
        WaitDevice(slot, !slot.Transmit.Empty(), deadlineMs);
        Pump(slot);
    }
    slot.Receive.Take(byte);
    return Finish(slot, DataStatus(slot));
}

// Returning does not say that data came: a timeout is not reported in the status, so the caller
// must look at the ring.
uint8_t SerialDriver::WaitReceive(int slotNumber, uint64_t deadlineMs)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open) {
        // A port that is not open still uses up the time, so a caller polling in a loop does not
        // spin.
        SleepUntil(deadlineMs);
        return status;
    }
    PortSlot& slot = *open;
    // No pump first: data waiting in the OS makes the wait return at once.
    PumpOutput(slot);
    while (slot.Receive.Empty() && TheClock().NowMs() < deadlineMs) {
        WaitDevice(slot, !slot.Transmit.Empty(), deadlineMs);
        Pump(slot);
    }
    return Finish(slot, DataStatus(slot));
}

// The OS is asked only when the ring is empty, so the count may leave out bytes still waiting
// there. Line errors do not show in this status.
uint8_t SerialDriver::Count(int slotNumber, uint16_t& count)
{
    count = 0;
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    if (slot.Receive.Empty())
        Pump(slot);
    count = static_cast<uint16_t>(slot.Receive.Count());
    return Finish(slot, SerialStatus::Done);
}

// Lends the bytes without removing them; Consume removes them. The run may be shorter than Count,
// so repeat both calls until length is 0.
uint8_t SerialDriver::PeekReceived(int slotNumber, const uint8_t*& data, size_t& length)
{
    data = nullptr;
    length = 0;
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    if (slot.Receive.Empty())
        Pump(slot);
    data = slot.Receive.Front(length);
    return Finish(slot, DataStatus(slot));
}

uint8_t SerialDriver::Consume(int slotNumber, size_t length)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    open->Receive.Drop(length);
    return Finish(*open, DataStatus(*open));
}

uint8_t SerialDriver::FlushReceive(int slotNumber)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    // What the OS holds has arrived as surely as what the ring holds.
    slot.Device->DiscardInput();
    slot.Receive.Clear();
    return Finish(slot, SerialStatus::Done);
}

uint8_t SerialDriver::FlushTransmit(int slotNumber)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    // Only bytes still in the ring can be withdrawn; those the device has accepted are on their
    // way.
    slot.Transmit.Clear();
    return Finish(slot, SerialStatus::Done);
}

// Draining comes before the input test, so an answer that arrives meanwhile also counts as unread
// input. Params is kept, and a later Open uses the same line settings.
uint8_t SerialDriver::Close(int slotNumber, uint8_t flags)
{
    uint8_t status = 0;
    PortSlot* open = OpenSlot(slotNumber, status);
    if (!open)
        return status;
    PortSlot& slot = *open;
    if (flags & CloseDrainOutput) {
        uint64_t deadline = TheClock().NowMs() + TransmitRoomWaitMs;
        PumpOutput(slot);
        while (!slot.Transmit.Empty() && !slot.Device->HungUp() && TheClock().NowMs() < deadline) {
            slot.Device->Wait(true, deadline);
            Pump(slot);
        }
    }
    if (flags & CloseRefuseInput) {
        PumpInput(slot);
        // The slot stays open and its input readable; the caller can take the data and close
        // again.
        if (!slot.Receive.Empty())
            return Finish(slot, SerialStatus::InputNotEmpty);
    }
    slot.Device.reset(); // closes the fd (and its lock), or hangs up the simulator
    slot.Open = false;
    slot.Receive = ByteRing();
    slot.Transmit = ByteRing();
    slot.RingCharge.reset();
    slot.Errors = 0;
    slot.Overflow = false;
    return Finish(slot, SerialStatus::Done);
}

void SerialDriver::Pump(PortSlot& slot)
{
    PumpOutput(slot);
    PumpInput(slot);
}

// Reads until a chunk comes back short: 1200 waiting bytes take reads of 512, 512 and 176.
void SerialDriver::PumpInput(PortSlot& slot)
{
    uint8_t chunk[512];
    for (;;) {
        size_t n = slot.Device->Read(chunk, sizeof chunk);
        if (slot.Receive.Put(chunk, n) < n)
            slot.Overflow = true; // a full ring drops the bytes, as the UART's did
        // A short read took everything there was: asking again would only
        // cost a system call per received byte at 19200 baud.
        if (n < sizeof chunk)
            break;
    }
    // Tested after the reading, so bytes sent before the hang-up still reach the ring.
    if (slot.Device->HungUp())
        NoteHangUp(slot);
}

// Bytes leave the ring only after the device has taken them, so a partial write keeps the rest in
// order. A write that takes nothing ends the loop without waiting.
void SerialDriver::PumpOutput(PortSlot& slot)
{
    while (!slot.Transmit.Empty()) {
        size_t length = 0;
        const uint8_t* front = slot.Transmit.Front(length);
        size_t taken = slot.Device->Write(front, length);
        if (taken == 0)
            break;
        slot.Transmit.Drop(taken);
    }
    if (slot.Device->HungUp())
        NoteHangUp(slot);
}

void SerialDriver::NoteHangUp(PortSlot& slot)
{
    slot.Errors |= LineBreak;
}

void SerialDriver::WaitDevice(PortSlot& slot, bool wantRoom, uint64_t deadlineMs)
{
    if (slot.Device->Wait(wantRoom, deadlineMs) == SerialDevice::WaitResult::HungUp) {
        NoteHangUp(slot);
        // A dead device no longer holds up the wait; sleeping out the deadline keeps the caller's
        // loop from spinning and lets it time out as on a silent line.
        SleepUntil(deadlineMs);
    }
}

void SerialDriver::SleepUntil(uint64_t deadlineMs)
{
    if (deadlineMs == NoDeadline)
        return;
    Clock& clock = TheClock();
    uint64_t now = clock.NowMs();
    while (now < deadlineMs) {
        // DelayMs takes 32 bits, so a longer wait is split: 5000000000 ms becomes 4294967295 and
        // then 705032705. The clock is read again after each delay.
        clock.DelayMs(static_cast<uint32_t>(std::min<uint64_t>(deadlineMs - now, UINT32_MAX)));
        now = clock.NowMs();
    }
}

bool SerialDriver::IsOpen(int slot) const
{
    const PortSlot* found = Slot(slot);
    return found && found->Open;
}

// IsOpen is false for a bad slot number, so it also guards the pointer used after it, here and in
// the getters below.
bool SerialDriver::HungUp(int slot) const { return IsOpen(slot) && Slot(slot)->Device->HungUp(); }
uint8_t SerialDriver::LastStatus(int slot) const { return Slot(slot) ? Slot(slot)->Status : SerialStatus::BadSlot; }
uint8_t SerialDriver::LineErrors(int slot) const { return IsOpen(slot) ? Slot(slot)->Errors : 0; }
bool SerialDriver::Overflowed(int slot) const { return IsOpen(slot) && Slot(slot)->Overflow; }
// The 0 for a bad slot is also a valid word (110 baud, 5 data bits), so it does not prove an
// error.
uint16_t SerialDriver::Params(int slot) const { return Slot(slot) ? Slot(slot)->Params : 0; }

int SerialDriver::OpenCount() const
{
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const PortSlot& s) { return s.Open; }));
}

SerialOpenError SerialDriver::LastOpenError(int slot) const
{
    return Slot(slot) ? Slot(slot)->OpenError : SerialOpenError::Failed;
}

std::string SerialDriver::LastOpenDetail(int slot) const
{
    return Slot(slot) ? Slot(slot)->OpenDetail : std::string();
}

uint8_t SerialDriver::LastOpenStatus(int slot) const
{
    return Slot(slot) ? Slot(slot)->OpenStatus : SerialStatus::BadSlot;
}

std::string SerialDriver::DeviceName(int slot) const
{
    return IsOpen(slot) ? Slot(slot)->Device->Name() : std::string();
}
