// The programmer's replies as outside input: the fuzz data is a list of reply
// lines (separated by LF; "~" stands for silence), handed out one per command on
// a fake line in virtual time, while every processor operation runs. Nothing may
// crash, hang, or write outside its target, whatever the replies say.
#include "buffer/Buffer.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialDriver.h"
#include "link/SerialLine.h"
#include "platform/Clock.h"
#include "tests/link/FakeSerialDevice.h"
#include "tests/support/ScriptedUser.h"
#include "tools/sim/ProgrammerSim.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

void EnterScratchDirectory()
{
    static bool done = false;
    if (done)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "vel52-fuzz-replies-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        std::filesystem::current_path(pattern);
    done = true;
}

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchDirectory();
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
    auto line = std::make_shared<FakeLine>();
    std::vector<std::string> replies = SplitReplies(data + 1, size - 1);
    size_t next = 0;
    line->responder = [&](const std::string&) {
        if (next < replies.size() && replies[next] != "~")
            line->Reply(replies[next]);
        ++next;
    };
    TheSerialDriver().SetDeviceOpener([line](int) {
        SerialOpenResult result;
        result.Device = std::make_unique<FakeSerialDevice>(line);
        return result;
    });
    SetLinkPortSource([] { return 1; });
    SerialOpen(1, SerialBaud19200, SerialRingSize, SerialRingSize);

    const ProcessorType& type = ProcessorTypes()[data[0] % ProcessorTypes().size()];
    CurrentManufacturer = ManufacturerAtmel;
    CurrentDevice = type.DeviceCode;
    VoltageFlag = (data[0] & 0x80) ? 0 : 2;

    // Reading into an area exactly as large as the processor: a write past it
    // is caught by the sanitizer.
    std::vector<uint8_t> target(static_cast<size_t>(FlashSize()));
    ReadProcessor(target);
    ProgramProcessor();
    uint16_t mark = 0;
    CompareWithBuffer(true, mark);
    BlankCheck(true);
    EraseProcessor(true);
    user.lockChoices = {2};
    LockBitsCommand();
    for (const std::string& reply : replies) {
        CheckReply(reply);
        CheckReadReply(reply, 0);
        for (int j = 0; j < BlockBytes; ++j)
            ReadReplyValue(reply, j);
    }

    SerialRemove();
    TheSerialDriver().SetDeviceOpener(nullptr);
    SetLinkPortSource(nullptr);
    SetClock(nullptr);
    return 0;
}
