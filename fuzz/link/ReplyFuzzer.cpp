// The programmer's replies as outside input: the fuzz data is a list of reply
// lines (separated by LF), handed out one per command on a fake line in virtual
// time, while a processor operation runs (or all of them). Two lines stand for
// something else: "~" for silence, "=" for the reply the programmer itself would
// give (the simulator's model answers the command), so that a short input can
// take an operation through many blocks and still change any reply on the way.
// Nothing may crash, hang, or write outside its target, whatever the replies say.
//
// What the operations make of the read replies they take is also compared with
// a plain reading of those replies. The line layer's trace shows, in order, each
// command sent and the reply line received for it; the reply to the last read
// command of a block is the one taken (the reader goes on to the next block only
// with a good one). Such a reply must have the form of a good one (138
// characters, the block's address in positions 3-6, hex digits in the data), and
// its byte j is the hex number in positions 7+2j, 8+2j:
//  - a read leaves exactly those bytes in its target for the blocks taken, and
//    zeros where no block was read; a read that succeeds took every block;
//  - a verify that succeeds took every block and each equals the buffer; the
//    list of differences holds one line for each byte of a block taken that
//    differs from the buffer;
//  - a blank check that succeeds took every block, and every byte is FFh.
#include "buffer/Buffer.h"
#include "fuzz/Oracle.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialLine.h"
#include "link/SerialTrace.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "tools/sim/ProgrammerSim.h"
#include "userport/UserInterface.h"

#include <algorithm>
#include <array>
#include <cstdio>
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
        for (const char* lf; (lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at))));) {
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

// --- the replies the operations took, as the trace shows them ----------------------

// The trace's lines of one operation, collected through a stream of our own (the
// trace writes to a FILE). Its clock stands still: the time stamps say nothing
// here and a clock read per line would only cost.
std::string& TraceText()
{
    static std::string text;
    return text;
}

FILE* TraceStream()
{
    static FILE* stream = [] {
        cookie_io_functions_t io{};
        io.write = [](void*, const char* data, size_t size) -> ssize_t {
            TraceText().append(data, size);
            return static_cast<ssize_t>(size);
        };
        FILE* f = fopencookie(nullptr, "w", io);
        if (!f)
            std::abort();
        TheSerialTrace().SetClock([] { return uint64_t{0}; });
        return f;
    }();
    return stream;
}

void StartTrace()
{
    TraceText().clear();
    TheSerialTrace().MirrorTo(TraceStream());
}

void StopTrace()
{
    TheSerialTrace().MirrorTo(nullptr);
}

int DigitValue(char c)
{
    return FuzzOracle::HexDigit(c);
}

// A trace line's text as it was: \r \n \t \\ and \xNN undone.
FUZZ_ORACLE std::string Unescape(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            plain += text[i];
            continue;
        }
        const char e = text[++i];
        if (e == 'r')
            plain += '\r';
        else if (e == 'n')
            plain += '\n';
        else if (e == 't')
            plain += '\t';
        else if (e == 'x' && i + 2 < text.size() && DigitValue(text[i + 1]) >= 0 && DigitValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(DigitValue(text[i + 1]) * 16 + DigitValue(text[i + 2]));
            i += 2;
        } else
            plain += e;
    }
    return plain;
}

// What the trace of one operation says about its block reads: the blocks asked
// for, in order, and the reply received for the last request of each (a reply
// that did not end comes with its note, which no good reply can end in).
struct BlockReplies {
    std::vector<int> Asked;        // block numbers, as first asked for
    std::vector<std::string> Last; // by block number: the reply to its last request
    int LastAsked = -1;
};

FUZZ_ORACLE BlockReplies ReadTrace(int chipBlocks)
{
    BlockReplies found;
    found.Last.resize(static_cast<size_t>(chipBlocks));
    std::vector<bool> asked(static_cast<size_t>(chipBlocks), false);
    int pending = -1; // the block whose reply comes next
    std::string_view text = TraceText();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // "SECONDS PORT DIRECTION TEXT"
        const size_t stamp = line.find(' ');
        const size_t port = stamp == std::string_view::npos ? stamp : line.find(' ', stamp + 1);
        if (port == std::string_view::npos || line.size() < port + 4)
            continue;
        const std::string_view direction = line.substr(port + 1, 2);
        const std::string_view body = line.substr(port + 4);
        if (direction == "->") {
            pending = -1;
            // "OR" pp aaaa ssss: the address in characters 5-8 (all printable,
            // so the same in the trace).
            if (body.size() >= 8 && body.substr(0, 2) == "OR") {
                int address = 0;
                for (size_t i = 4; i < 8; ++i)
                    address = address * 16 + std::max(DigitValue(body[i]), 0);
                const int block = address / BlockBytes;
                if (block >= chipBlocks)
                    std::abort(); // a block outside the chip asked for
                if (!asked[static_cast<size_t>(block)])
                    found.Asked.push_back(block);
                asked[static_cast<size_t>(block)] = true;
                found.Last[static_cast<size_t>(block)].clear();
                found.LastAsked = pending = block;
            }
        } else if (direction == "<-" && pending >= 0) {
            found.Last[static_cast<size_t>(pending)] = Unescape(body);
            pending = -1;
        }
    }
    return found;
}

// Whether a reply has the form of a good read reply of the block: 138
// characters, no error mark in position 2, the block's address in positions 3-6
// and hex digits in the data positions 7-134 (digits of either case).
FUZZ_ORACLE bool LooksGood(const std::string& reply, int block)
{
    if (reply.size() != 138 || reply[1] == '#')
        return false;
    int address = 0;
    for (size_t i = 2; i < 6; ++i) {
        if (DigitValue(reply[i]) < 0)
            return false;
        address = address * 16 + DigitValue(reply[i]);
    }
    if (address != block * BlockBytes)
        return false;
    for (size_t i = 6; i < 134; ++i)
        if (DigitValue(reply[i]) < 0)
            return false;
    return true;
}

// Byte j of a reply the reader took, by the reply's own description: positions
// 7+2j and 8+2j (from 1) as hex digits. A reply taken must look good; else the
// reader took a reply it should have refused.
FUZZ_ORACLE std::array<uint8_t, BlockBytes> TakenBytes(const std::string& reply, int block)
{
    if (!LooksGood(reply, block))
        std::abort();
    std::array<uint8_t, BlockBytes> bytes{};
    for (size_t j = 0; j < bytes.size(); ++j)
        bytes[j] = static_cast<uint8_t>(DigitValue(reply[6 + 2 * j]) * 16 + DigitValue(reply[7 + 2 * j]));
    return bytes;
}

// Whether the reader certainly took the block's reply: every block asked for
// before the last one asked for (the reader moves on only after a good reply),
// and that one too when the operation succeeded.
FUZZ_ORACLE bool Certain(const BlockReplies& found, int block, bool succeeded)
{
    return block != found.LastAsked || succeeded;
}

FUZZ_ORACLE void CheckRead(const BlockReplies& found, bool succeeded, std::span<const uint8_t> target, int chipBlocks)
{
    if (succeeded && static_cast<int>(found.Asked.size()) != chipBlocks)
        std::abort(); // a read that succeeded without every block
    std::vector<bool> written(static_cast<size_t>(chipBlocks), false);
    for (int block : found.Asked) {
        const std::string& reply = found.Last[static_cast<size_t>(block)];
        // The last block asked for may have been taken before a stop (an Esc)
        // or not: then the bytes read or zeros.
        if (!Certain(found, block, succeeded) && !LooksGood(reply, block))
            continue;
        const auto bytes = TakenBytes(reply, block);
        const auto at = target.begin() + block * BlockBytes;
        const bool same = std::equal(bytes.begin(), bytes.end(), at);
        const bool zero = std::all_of(at, at + BlockBytes, [](uint8_t b) { return b == 0; });
        if (!same && !(zero && !Certain(found, block, succeeded)))
            std::abort(); // the bytes read are not what the reply says
        written[static_cast<size_t>(block)] = true;
    }
    for (int block = 0; block < chipBlocks; ++block) {
        if (written[static_cast<size_t>(block)])
            continue;
        const auto at = target.begin() + block * BlockBytes;
        if (std::any_of(at, at + BlockBytes, [](uint8_t b) { return b != 0; }))
            std::abort(); // the target changed where no block was taken
    }
}

// A verify (against the buffer) or a blank check (buffer nullptr: every byte
// FFh). `listed`: the differences of the last list the verify wrote.
FUZZ_ORACLE void CheckScan(const BlockReplies& found, bool succeeded, int chipBlocks, const BufferImage* buffer,
                           int listed)
{
    if (succeeded && static_cast<int>(found.Asked.size()) != chipBlocks)
        std::abort();              // success without every block
    size_t certain = 0, maybe = 0; // bytes that differ in blocks certainly taken, and in the last one
    for (int block : found.Asked) {
        const std::string& reply = found.Last[static_cast<size_t>(block)];
        const bool sure = Certain(found, block, succeeded);
        if (!sure && !LooksGood(reply, block))
            continue; // refused: it lists nothing
        const auto bytes = TakenBytes(reply, block);
        size_t differ = 0;
        for (size_t j = 0; j < bytes.size(); ++j) {
            const uint8_t expected = buffer ? (*buffer)[static_cast<size_t>(block) * BlockBytes + j] : 0xFF;
            differ += bytes[j] != expected;
        }
        if (succeeded && differ != 0)
            std::abort(); // success with a byte that differs
        (sure ? certain : maybe) += differ;
    }
    if (buffer && listed >= 0 && static_cast<size_t>(listed) != certain &&
        static_cast<size_t>(listed) != certain + maybe)
        std::abort(); // the list does not hold the differences of the blocks taken
}

// The buffer the operations program from and verify against: the first 8
// blocks erased (FFh, as a blank chip reads), the rest an image, so that a verify
// of a blank chip finds differences in the blocks it gets to (the 9th on, the
// whole second half of the 1 KB chip) and one after programming finds none.
BufferImage& ProgramBuffer()
{
    static BufferImage buffer = [] {
        BufferImage image;
        for (size_t a = 0; a < image.size(); ++a)
            image[a] = a < 8 * BlockBytes ? 0xFF : static_cast<uint8_t>(a * 7 + a / 256);
        return image;
    }();
    return buffer;
}

// Bits 3-6 of the first byte choose the operation the replies go to; 15 runs
// them all in a row, so that what one leaves behind meets the next. One each
// keeps a pass short: every operation starts with its own identification.
// The operations that read are traced and their outcome compared with the
// replies they took; `listed` holds the differences of the last list written.
void RunOperations(LinkContext& link, int choice, int& listed)
{
    constexpr int Operations = 6;
    const bool all = choice == 15;
    const int chipBlocks = link.Chip.FlashSize() / BlockBytes;
    choice %= Operations;
    if (all || choice == 0) {
        const std::span<uint8_t> target = ReadArea(static_cast<size_t>(link.Chip.FlashSize()));
        StartTrace();
        const bool read = ReadProcessor(link, target);
        StopTrace();
        CheckRead(ReadTrace(chipBlocks), read, target, chipBlocks);
    }
    if (all || choice == 1)
        ProgramProcessor(link);
    if (all || choice == 2) {
        uint16_t mark = 0;
        listed = -1;
        StartTrace();
        const bool same = CompareWithBuffer(link, true, mark);
        StopTrace();
        CheckScan(ReadTrace(chipBlocks), same, chipBlocks, &link.Buffer(), listed);
    }
    if (all || choice == 3) {
        StartTrace();
        const bool blank = BlankCheck(link, true);
        StopTrace();
        CheckScan(ReadTrace(chipBlocks), blank, chipBlocks, nullptr, -1);
    }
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
    LinkContext link(ProgramBuffer(), &user);
    // The list of differences stays in memory: built line by line from the
    // replies as always, only not written to COMP.TMP (the file has tests of its
    // own; on every pass it would cost more than the comparison).
    size_t shown = 0;
    int listed = -1;
    link.DifferenceWriter = [&shown, &listed](const DifferenceList& list) {
        shown += list.Text().size();
        listed = list.Count();
        return true;
    };
    link.Line.SetDeviceOpener([&replies, &programmer](const std::string&) {
        SerialOpenResult result;
        result.Device = std::make_unique<ReplyDevice>(replies, programmer);
        return result;
    });
    link.Line.SetPortName("COM1");
    link.Line.Open();

    link.Chip.Manufacturer = ManufacturerAtmel;
    link.Chip.Device = type.DeviceCode;
    link.Chip.VoltageFlag = (data[0] & 0x80) ? 0 : 2;

    RunOperations(link, (data[0] >> 3) & 15, listed);
    std::string reply;
    for (std::string_view text : replies) {
        reply.assign(text);
        CheckReply(link, reply);
        CheckReadReply(reply, 0);
        // Every byte whose characters reach into the reply, and the first beyond.
        for (int j = 0; j < BlockBytes && 7 + 2 * static_cast<size_t>(j) <= reply.size() + 2; ++j)
            ReadReplyValue(reply, j);
    }

    link.Line.Close();
    link.Line.SetDeviceOpener(nullptr);
    SetClock(nullptr);
    return 0;
}
