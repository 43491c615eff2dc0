// The in-process programmer simulator: a command line is answered when its line
// end has arrived; the reply's bytes are queued with the times they arrive.
#include "tools/sim/SimDevice.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One character of 10 bits at 19200 baud, in microseconds (520.8, rounded up).
constexpr uint64_t CharUs = 521;
constexpr size_t LongestLine = 512; // as the firmware's buffer: the rest is dropped

bool ParseMs(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return true;
}

} // namespace

std::optional<SimDevice::Options> SimDevice::ParseOptions(const std::vector<std::string>& words, std::string& error)
{
    Options options;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        int ms = 0;
        if (word == "--fast") {
            options.Fast = true;
        } else if (word == "--blank") {
            // a new chip is blank already
        } else if (word == "--chip" && hasValue && FindSimChip(words[i + 1])) {
            options.Chip = FindSimChip(words[++i]);
        } else if ((word == "--program-ms" || word == "--erase-ms") && hasValue && ParseMs(words[i + 1], ms)) {
            (word == "--program-ms" ? options.ProgramMs : options.EraseMs) = ms;
            ++i;
        } else {
            error = hasValue || word.rfind("--", 0) != 0 ? word + " " + (hasValue ? words[i + 1] : "") : word;
            while (!error.empty() && error.back() == ' ')
                error.pop_back();
            return std::nullopt;
        }
    }
    return options;
}

SerialOpenResult SimDevice::Start(const std::vector<std::string>& words)
{
    SerialOpenResult result;
    std::string wrong;
    std::optional<Options> options = ParseOptions(words, wrong);
    if (!options) {
        result.Error = SerialOpenError::Failed;
        result.Detail = "simulator: unknown option or value: " + wrong;
        return result;
    }
    result.Device = std::make_unique<SimDevice>(*options);
    result.Detail = "simulator";
    return result;
}

SimDevice::SimDevice(const Options& options)
    : sim_(options.Chip ? *options.Chip : *FindSimChip("AT89C51")), charUs_(options.Fast ? 0 : CharUs),
      programUs_(1000ull * static_cast<uint64_t>(options.ProgramMs.value_or(options.Fast ? 0 : 15))),
      eraseUs_(1000ull * static_cast<uint64_t>(options.EraseMs.value_or(options.Fast ? 0 : 20)))
{
}

uint64_t SimDevice::NowUs() const
{
    return TheClock().NowMs() * 1000;
}

size_t SimDevice::Read(uint8_t* data, size_t size)
{
    const uint64_t now = NowUs();
    size_t count = 0;
    while (count < size && !outgoing_.empty() && outgoing_.front().ReadyUs <= now) {
        data[count++] = outgoing_.front().Byte;
        outgoing_.pop_front();
    }
    return count;
}

// The firmware answers once the whole line end is in: a CR is followed by its LF
// one character later, so the answer starts after that.
size_t SimDevice::Write(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        receiveFreeUs_ = std::max(receiveFreeUs_, NowUs()) + charUs_;
        const uint8_t c = data[i];
        if (c == '\r' || c == '\n') {
            if (!partial_.empty())
                Answer(partial_, receiveFreeUs_ + (c == '\r' ? charUs_ : 0));
            partial_.clear();
        } else if (partial_.size() < LongestLine) {
            partial_.push_back(static_cast<char>(c));
        }
    }
    return size;
}

void SimDevice::Answer(const std::string& line, uint64_t arrivedUs)
{
    const std::string reply = sim_.HandleLine(line) + "\r\n";
    const uint64_t work = ProgrammerSim::IsWrite(line) ? programUs_ : ProgrammerSim::IsErase(line) ? eraseUs_ : 0;
    uint64_t at = std::max(arrivedUs + work, sendFreeUs_);
    for (char c : reply) {
        at += charUs_; // a byte reaches the other end one character time after it starts
        outgoing_.push_back({static_cast<uint8_t>(c), at});
    }
    sendFreeUs_ = at;
}

uint64_t SimDevice::ReplyCompleteUs() const
{
    for (const PendingByte& pending : outgoing_)
        if (pending.Byte == '\n')
            return pending.ReadyUs;
    return outgoing_.back().ReadyUs;
}

// Sleeping until the reply under way is whole, rather than byte by byte, keeps a
// wait to one wake per reply: a USB adapter hands bytes over in bursts as well.
SerialDevice::WaitResult SimDevice::Wait(bool wantRoom, uint64_t deadlineMs)
{
    Clock& clock = TheClock();
    for (;;) {
        const uint64_t now = NowUs();
        if (wantRoom || (!outgoing_.empty() && outgoing_.front().ReadyUs <= now))
            return WaitResult::Ready;
        const uint64_t nowMs = clock.NowMs();
        if (deadlineMs != NoDeadline && nowMs >= deadlineMs)
            return WaitResult::Deadline;
        if (outgoing_.empty() && deadlineMs == NoDeadline)
            return WaitResult::Deadline; // nothing will ever come without a command
        uint64_t wakeMs = deadlineMs;
        if (!outgoing_.empty())
            wakeMs = std::min<uint64_t>(wakeMs, (ReplyCompleteUs() + 999) / 1000);
        clock.DelayMs(static_cast<uint32_t>(std::max<uint64_t>(wakeMs, nowMs + 1) - nowMs));
    }
}

bool SimDevice::Configure(const SerialLineSettings& settings)
{
    return settings.Baud == 19200 && settings.DataBits == 8 && settings.Parity == 'N';
}

void SimDevice::DiscardInput()
{
    const uint64_t now = NowUs();
    while (!outgoing_.empty() && outgoing_.front().ReadyUs <= now)
        outgoing_.pop_front();
}
