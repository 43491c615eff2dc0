// The programmer's replies as outside input: the fuzz data is a list of reply
// lines (separated by LF), handed out one per command on a fake line in virtual
// time, while a processor operation runs (or all of them). Two lines stand for
// something else: "~" for silence, "=" for the reply the programmer itself would
// give (the simulator's model answers the command), so that a short input can
// take an operation through many blocks and still change any reply on the way.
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
#include "platform/SerialDevice.h"
#include "tools/sim/ProgrammerSim.h"
#include "userport/UserInterface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The user, as lean as a pass must be: every text is its number, the first
// question is answered Yes (one retry: what follows it is the same path again)
// and every later one No, the lock dialog gets its third choice. Esc is pressed
// after an operation's 8th block, on the smallest chip (16 blocks) not at all:
// that one runs every operation to its end, a larger one is interrupted, and
// its later blocks would only repeat the same code at other addresses (a pass
// must stay short). It reads the texts it is shown, so that a message built from
// a reply is built whole.
class FuzzUser final : public UserInterface {
public:
    explicit FuzzUser(int chipBlocks) : blocksBeforeEsc_(chipBlocks <= 16 ? chipBlocks : 8) {}

    std::string Text(int number) override { return std::to_string(number); }
    uint16_t MessageBox(const std::string& text, uint16_t flags) override
    {
        shown_ += text.size();
        if (flags & MfYesButton)
            return ++questions_ == 1 ? CmYes : CmNo;
        return CmOK;
    }
    void OpenWaitNotice(const std::string& text) override { shown_ += text.size(); }
    void CloseWaitNotice() override {}
    void OpenProgress(const std::string& title) override
    {
        shown_ += title.size();
        looks_ = 0;
    }
    void OpenWorking() override {}
    void SetProgress(int percent) override
    {
        if (percent < 0 || percent > 100)
            std::abort(); // a progress bar past its ends
    }
    void CloseProgress() override {}
    bool EscPressed() override { return ++looks_ == blocksBeforeEsc_ + 1; }
    int ChooseLockBits(LockDialog) override { return 2; }

private:
    int blocksBeforeEsc_;
    int questions_ = 0;
    int looks_ = 0;
    size_t shown_ = 0;
};

// The programmer's end of the line: each command line the program finishes gets
// the next reply, arriving whole 1 ms later. Leaner than the tests' recording
// device (only the line under way is kept of what was sent), as a pass must be
// short.
class ReplyDevice final : public SerialDevice {
public:
    ReplyDevice(const std::vector<std::string_view>& replies, ProgrammerSim& programmer)
        : replies_(replies), programmer_(programmer)
    {
    }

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
        const char* at = reinterpret_cast<const char*>(data);
        const char* end = at + size;
        for (const char* lf; (lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))); ) {
            command_.append(at, lf);
            if (!command_.empty() && command_.back() == '\r')
                command_.pop_back();
            Answer();
            command_.clear();
            at = lf + 1;
        }
        command_.append(at, end);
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
        if (replies_[index] == "=")
            incoming_ += programmer_.HandleLine(command_);
        else
            incoming_ += replies_[index];
        incoming_ += "\r\n";
        readyAt_ = TheClock().NowMs() + 1; // what still waits comes with it
    }

    const std::vector<std::string_view>& replies_;
    ProgrammerSim& programmer_;
    std::string command_; // the line being sent
    size_t next_ = 0;
    std::string incoming_;
    size_t taken_ = 0;
    uint64_t readyAt_ = 0;
};

// One programmer per chip type for the whole run, set back to a fresh one before
// every pass: a copy into the same storage, not a new block of chip memory (with
// the sanitizer, fresh memory for every pass costs more than the pass).
ProgrammerSim& FreshProgrammer(size_t type)
{
    static const std::vector<ProgrammerSim> pristine = [] {
        std::vector<ProgrammerSim> programmers;
        for (const SimChipType& chip : SimChips())
            programmers.emplace_back(chip);
        return programmers;
    }();
    static std::vector<ProgrammerSim> working = pristine;
    working[type] = pristine[type];
    return working[type];
}

// The area a read goes to, exactly as large as the processor (a write past it is
// caught by the sanitizer), zeroed for every pass, its storage kept.
std::span<uint8_t> ReadArea(size_t size)
{
    static std::map<size_t, std::vector<uint8_t>> areas;
    std::vector<uint8_t>& area = areas[size];
    area.assign(size, 0);
    return area;
}

std::vector<std::string_view> SplitReplies(const uint8_t* data, size_t size)
{
    std::vector<std::string_view> replies;
    const char* at = reinterpret_cast<const char*>(data);
    const char* end = at + size;
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        replies.emplace_back(at, static_cast<size_t>((lf ? lf : end) - at));
        if (!lf)
            return replies;
        at = lf + 1;
    }
}

// Bits 3-6 of the first byte choose the operation the replies go to; 15 runs
// them all in a row, so that what one leaves behind meets the next. One each
// keeps a pass short: every operation starts with its own identification.
void RunOperations(LinkContext& link, int choice)
{
    constexpr int Operations = 6;
    const bool all = choice == 15;
    choice %= Operations;
    if (all || choice == 0)
        ReadProcessor(link, ReadArea(static_cast<size_t>(link.Chip.FlashSize())));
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
    if (all || choice == 5)
        LockBitsCommand(link);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The simulator's parser takes the same bytes as a command line; then the
    // model plays the programmer for the "=" replies.
    ProgrammerSim& programmer = FreshProgrammer(data[0] % SimChips().size());
    {
        std::string reply = programmer.HandleLine(std::string(reinterpret_cast<const char*>(data), size));
        if (reply.empty() || reply[0] != 'I')
            std::abort();
    }

    VirtualClock clock;
    SetClock(&clock);
    const ProcessorType& type = ProcessorTypes()[data[0] % ProcessorTypes().size()];
    FuzzUser user(type.FlashBytes / BlockBytes);
    const std::vector<std::string_view> replies = SplitReplies(data + 1, size - 1);
    LinkContext link(TheBuffer(), &user);
    // The list of differences stays in memory: built line by line from the
    // replies as always, only not written to COMP.TMP (the file has tests of its
    // own; on every pass it would cost more than the comparison).
    size_t listed = 0;
    link.DifferenceWriter = [&listed](const DifferenceList& list) {
        listed += list.Text().size();
        return true;
    };
    link.Line.Driver().SetDeviceOpener([&replies, &programmer](int) {
        SerialOpenResult result;
        result.Device = std::make_unique<ReplyDevice>(replies, programmer);
        return result;
    });
    link.Port = 1;
    link.Line.Open(1);

    link.Chip.Manufacturer = ManufacturerAtmel;
    link.Chip.Device = type.DeviceCode;
    link.Chip.VoltageFlag = (data[0] & 0x80) ? 0 : 2;

    RunOperations(link, (data[0] >> 3) & 15);
    std::string reply;
    for (std::string_view text : replies) {
        reply.assign(text);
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
