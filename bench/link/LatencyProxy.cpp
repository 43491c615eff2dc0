// The latency timer of a USB-serial adapter, for the link benchmark.
#include "bench/link/LatencyProxy.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// At least 1 ms, because Pull divides by the latency.
LatencyProxy::LatencyProxy(std::unique_ptr<SerialDevice> inner, uint32_t latencyMs)
    : inner_(std::move(inner)), latencyMs_(std::max<uint32_t>(latencyMs, 1))
{
}

// Empties the device below, stamping bytes with the time they are pulled. With L = 16, bytes
// pulled at 35 are due at 48, and so are bytes pulled at exactly 32: the release is always later
// than the pull.
void LatencyProxy::Pull()
{
    uint8_t buffer[512];
    for (;;) {
        size_t n = inner_->Read(buffer, sizeof buffer);
        if (n == 0)
            return;
        // The timer runs by itself: a chunk waits for its next expiry, not for
        // a full period from its arrival.
        uint64_t due = (TheClock().NowMs() / latencyMs_ + 1) * latencyMs_;
        if (!held_.empty() && held_.back().DueMs == due)
            held_.back().Bytes.insert(held_.back().Bytes.end(), buffer, buffer + n);
        else
            held_.push_back({due, std::vector<uint8_t>(buffer, buffer + n)});
    }
}

// A chunk larger than the space left stays at the front with its old due time, so the next call
// gets the rest without another delay.
size_t LatencyProxy::Read(uint8_t* data, size_t size)
{
    Pull();
    uint64_t now = TheClock().NowMs();
    size_t given = 0;
    while (given < size && FrontDue(now)) {
        std::vector<uint8_t>& bytes = held_.front().Bytes;
        size_t n = std::min(size - given, bytes.size());
        std::memcpy(data + given, bytes.data(), n);
        given += n;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.empty())
            held_.pop_front();
    }
    return given;
}

SerialDevice::WaitResult LatencyProxy::Wait(bool wantRoom, uint64_t deadlineMs)
{
    for (;;) {
        Pull();
        uint64_t now = TheClock().NowMs();
        if (FrontDue(now))
            return WaitResult::Ready;
        // Checked after the due bytes; our HungUp is also false while chunks are held, so the last
        // replies still come out after the line is gone.
        if (HungUp())
            return WaitResult::HungUp;
        if (deadlineMs != NoDeadline && now >= deadlineMs)
            return WaitResult::Deadline;
        // Wakes for the deadline or the oldest chunk, whichever is first; this needs NoDeadline to
        // be larger than any due time.
        uint64_t until = held_.empty() ? deadlineMs : std::min(deadlineMs, held_.front().DueMs);
        if (WaitBelow(wantRoom, until) == WaitResult::Ready && wantRoom)
            return WaitResult::Ready; // room to write, or input that Pull now holds
    }
}

SerialDevice::WaitResult LatencyProxy::WaitBelow(bool wantRoom, uint64_t untilMs)
{
    if (!inner_->HungUp())
        return inner_->Wait(wantRoom, untilMs);
    // Wait ignores this result and looks again, so a sleep cut to 32 bits is simply continued.
    // NoDeadline comes here only with nothing held, and Wait's next pass then reports the hang-up.
    uint64_t now = TheClock().NowMs();
    if (untilMs != NoDeadline && untilMs > now)
        TheClock().DelayMs(static_cast<uint32_t>(std::min<uint64_t>(untilMs - now, UINT32_MAX)));
    return WaitResult::HungUp;
}

void LatencyProxy::DiscardInput()
{
    inner_->DiscardInput();
    // Held chunks have already left the device below, so they must be dropped here too or old
    // replies would surface later.
    held_.clear();
}

std::string LatencyProxy::Name() const
{
    return inner_->Name() + " behind " + std::to_string(latencyMs_) + " ms of adapter latency";
}
