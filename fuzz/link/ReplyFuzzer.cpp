// The programmer's replies as outside input: the fuzz data is a list of reply
// lines (separated by LF; "~" stands for silence), handed out one per command on
// a fake line in virtual time, while a processor operation runs (or all of them).
// Nothing may crash, hang, or write outside its target, whatever the replies say.
#include "buffer/Buffer.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialDriver.h"
#include "link/SerialLine.h"
#include "platform/Clock.h"
#include "platform/ScratchDirectory.h"
#include "platform/SerialDevice.h"
#include "tests/support/ScriptedUser.h"
#include "tools/sim/ProgrammerSim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// COMP.TMP goes by their bare names into a directory of the target's
// own, in memory (a flush to the disk costs nothing there), removed at exit.
const ScratchDirectory& Scratch()
{
    static const ScratchDirectory scratch("vel52-fuzz-replies", ScratchDirectory::Place::Memory);
    return scratch;
}

// The programmer's end of the line: each command line the program finishes gets
// the next reply, arriving whole 1 ms later. Leaner than the tests' recording
// device (nothing is kept of what was sent), as a pass must be short.
class ReplyDevice final : public SerialDevice {
public:
    explicit ReplyDevice(const std::vector<std::string>& replies) : replies_(replies) {}

    size_t Read(uint8_t* data, size_t size) override
    {
        if (TheClock().NowMs() < readyAt_)
            return 0;
        size_t n = std::min(size, incoming_.size() - taken_);
        std::memcpy(data, incoming_.data() + taken_, n);
        taken_ += n;
        return n;
    }

    size_t Write(const uint8_t* data, size_t size) override
    {
        const uint8_t* end = data + size;
        for (const void* lf; (lf = std::memchr(data, '\n', static_cast<size_t>(end - data))); ) {
            Answer();
            data = static_cast<const uint8_t*>(lf) + 1;
        }
        return size;
    }

    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override
    {
        if (wantRoom)
            return WaitResult::Ready;
        Clock& clock = TheClock();
        const uint64_t now = clock.NowMs();
        if (taken_ < incoming_.size() && readyAt_ <= deadlineMs) {
            if (readyAt_ > now)
                clock.DelayMs(static_cast<uint32_t>(readyAt_ - now));
            return WaitResult::Ready;
        }
        if (deadlineMs == NoDeadline)
            return WaitResult::HungUp; // nothing will ever come: never sleep for ever
        if (deadlineMs > now)
            clock.DelayMs(static_cast<uint32_t>(deadlineMs - now));
        return WaitResult::Deadline;
    }

    bool HungUp() const override { return false; }
    bool Configure(const SerialLineSettings&) override { return true; }
    void DiscardInput() override
    {
        if (TheClock().NowMs() >= readyAt_)
            taken_ = incoming_.size();
    }
    std::string Name() const override { return "fuzzed replies"; }

private:
    void Answer()
    {
        const size_t index = next_++;
        if (index >= replies_.size() || replies_[index] == "~")
            return;
        incoming_.erase(0, taken_);
        taken_ = 0;
        incoming_ += replies_[index] + "\r\n";
        readyAt_ = TheClock().NowMs() + 1; // what still waits comes with it
    }

    const std::vector<std::string>& replies_;
    size_t next_ = 0;
    std::string incoming_;
    size_t taken_ = 0;
    uint64_t readyAt_ = 0;
};

std::vector<std::string> SplitReplies(const uint8_t* data, size_t size)
{
    std::vector<std::string> replies;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            replies.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    replies.push_back(current);
    return replies;
}

// Bits 3-6 of the first byte choose the operation the replies go to; 15 runs
// them all in a row, so that what one leaves behind meets the next. One each
// keeps a pass short: every operation starts with its own identification.
void RunOperations(LinkContext& link, int choice, ScriptedUser& user)
{
    constexpr int Operations = 6;
    const bool all = choice == 15;
    choice %= Operations;
    if (all || choice == 0) {
        // Reading into an area exactly as large as the processor: a write past it
        // is caught by the sanitizer.
        std::vector<uint8_t> target(static_cast<size_t>(link.Chip.FlashSize()));
        ReadProcessor(link, target);
    }
    if (all || choice == 1)
        ProgramProcessor(link);
    if (all || choice == 2) {
        uint16_t mark = 0;
        CompareWithBuffer(link, true, mark);
    }
    if (all || choice == 3)
        BlankCheck(link, true);
    if (all || choice == 4)
        EraseProcessor(link, true);
    if (all || choice == 5) {
        user.lockChoices = {2};
        LockBitsCommand(link);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchDirectory::Inside here(Scratch());
    if (size == 0)
        return 0;

    // The simulator's parser takes the same bytes as a command line.
    {
        ProgrammerSim sim(SimChips()[data[0] % SimChips().size()]);
        std::string reply = sim.HandleLine(std::string(reinterpret_cast<const char*>(data), size));
        if (reply.empty() || reply[0] != 'I')
            std::abort();
    }

    VirtualClock clock;
    SetClock(&clock);
    ScriptedUser user;
    int questions = 0;
    user.answerHook = [&questions](const std::string&, uint16_t flags) -> uint16_t {
        if (flags & MfYesButton)
            return ++questions <= 3 ? CmYes : CmNo; // bounded retries
        return CmOK;
    };
    const std::vector<std::string> replies = SplitReplies(data + 1, size - 1);
    LinkContext link(TheBuffer(), &user);
    link.Line.Driver().SetDeviceOpener([&replies](int) {
        SerialOpenResult result;
        result.Device = std::make_unique<ReplyDevice>(replies);
        return result;
    });
    link.Port = 1;
    link.Line.Open(1);

    const ProcessorType& type = ProcessorTypes()[data[0] % ProcessorTypes().size()];
    link.Chip.Manufacturer = ManufacturerAtmel;
    link.Chip.Device = type.DeviceCode;
    link.Chip.VoltageFlag = (data[0] & 0x80) ? 0 : 2;

    RunOperations(link, (data[0] >> 3) & 15, user);
    for (const std::string& reply : replies) {
        CheckReply(link, reply);
        CheckReadReply(reply, 0);
        // Every byte whose characters reach into the reply, and the first beyond.
        for (int j = 0; j < BlockBytes && 7 + 2 * static_cast<size_t>(j) <= reply.size() + 2; ++j)
            ReadReplyValue(reply, j);
    }

    link.Line.CloseAll();
    link.Line.Driver().SetDeviceOpener(nullptr);
    SetClock(nullptr);
    return 0;
}
