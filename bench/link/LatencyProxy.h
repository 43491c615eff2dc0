// A USB-serial adapter's latency timer between the line and the programmer: the
// adapter keeps what the programmer sends in its buffer and hands it to the host
// only when its timer runs out, every L ms. Each chunk the device below delivers
// is held until the next multiple of L ms on TheClock(), then released at once;
// what the program sends passes straight through.
#pragma once

#include "platform/SerialDevice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class LatencyProxy final : public SerialDevice {
public:
    LatencyProxy(std::unique_ptr<SerialDevice> inner, uint32_t latencyMs);

    size_t Read(uint8_t* data, size_t size) override;
    size_t Write(const uint8_t* data, size_t size) override { return inner_->Write(data, size); }
    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override;
    bool HungUp() const override { return held_.empty() && inner_->HungUp(); }
    bool Configure(const SerialLineSettings& settings) override { return inner_->Configure(settings); }
    void DiscardInput() override;
    std::string Name() const override;

private:
    struct Chunk {
        uint64_t DueMs;
        std::vector<uint8_t> Bytes;
    };

    // Takes in whatever the device below has, each piece stamped with its release.
    void Pull();
    bool FrontDue(uint64_t nowMs) const { return !held_.empty() && held_.front().DueMs <= nowMs; }
    // Waits in the device below until `untilMs`; a hung-up device leaves the
    // held bytes still to come, so the time passes in a sleep.
    WaitResult WaitBelow(bool wantRoom, uint64_t untilMs);

    std::unique_ptr<SerialDevice> inner_;
    uint32_t latencyMs_;
    std::deque<Chunk> held_;
};
