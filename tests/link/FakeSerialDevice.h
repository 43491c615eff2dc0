// A serial device for tests that lives in virtual time: bytes are scheduled to
// arrive at given moments of the VirtualClock, a wait moves the clock on to the
// next arrival or to the deadline, and every command line the program writes can
// be answered by a responder (a script, or the simulator's model in-process).
#pragma once

#include "platform/Clock.h"
#include "platform/SerialDevice.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct FakeLine {
    struct Arrival {
        uint64_t AtMs;
        uint8_t Byte;
    };
    std::deque<Arrival> incoming;
    std::string written;               // everything the program sent
    std::vector<std::string> commands; // the lines it sent, without CR LF
    // Called for each complete line the program writes; usually schedules a reply.
    std::function<void(const std::string& line)> responder;
    bool hungUp = false;
    // How many bytes the device takes per write (0: none, a stuck line).
    size_t writeRoom = SIZE_MAX;
    bool refuseSettings = false;
    SerialLineSettings settings;
    int configures = 0;
    bool destroyed = false;

    // Schedules bytes to arrive `delayMs` from now, then `gapMs` apart.
    void Deliver(const std::string& bytes, uint64_t delayMs = 0, uint64_t gapMs = 0)
    {
        uint64_t at = TheClock().NowMs() + delayMs;
        if (!incoming.empty() && incoming.back().AtMs > at)
            at = incoming.back().AtMs; // arrivals stay in order
        for (char c : bytes) {
            incoming.push_back({at, static_cast<uint8_t>(c)});
            at += gapMs;
        }
    }
    // A reply line with CR LF, arriving at once.
    void Reply(const std::string& text, uint64_t delayMs = 1) { Deliver(text + "\r\n", delayMs); }
};

class FakeSerialDevice final : public SerialDevice {
public:
    explicit FakeSerialDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    ~FakeSerialDevice() override { line_->destroyed = true; }

    size_t Read(uint8_t* data, size_t size) override
    {
        size_t n = 0;
        uint64_t now = TheClock().NowMs();
        while (n < size && !line_->incoming.empty() && line_->incoming.front().AtMs <= now) {
            data[n++] = line_->incoming.front().Byte;
            line_->incoming.pop_front();
        }
        return n;
    }

    size_t Write(const uint8_t* data, size_t size) override
    {
        size = std::min(size, line_->writeRoom);
        for (size_t i = 0; i < size; ++i) {
            char c = static_cast<char>(data[i]);
            line_->written.push_back(c);
            if (c == '\n') {
                std::string command = pending_;
                if (!command.empty() && command.back() == '\r')
                    command.pop_back();
                pending_.clear();
                line_->commands.push_back(command);
                if (line_->responder && !line_->hungUp)
                    line_->responder(command);
            } else {
                pending_.push_back(c);
            }
        }
        return size;
    }

    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override
    {
        if (line_->hungUp)
            return WaitResult::HungUp;
        Clock& clock = TheClock();
        uint64_t now = clock.NowMs();
        if (wantRoom && line_->writeRoom == 0) {
            if (deadlineMs != NoDeadline && deadlineMs > now)
                clock.DelayMs(static_cast<uint32_t>(deadlineMs - now));
            return WaitResult::Deadline;
        }
        if (wantRoom)
            return WaitResult::Ready;
        if (!line_->incoming.empty()) {
            uint64_t next = line_->incoming.front().AtMs;
            if (next <= now)
                return WaitResult::Ready;
            if (next <= deadlineMs) {
                clock.DelayMs(static_cast<uint32_t>(next - now));
                return WaitResult::Ready;
            }
        }
        if (deadlineMs == NoDeadline)
            return WaitResult::HungUp; // nothing will ever come: never sleep for ever
        if (deadlineMs > now)
            clock.DelayMs(static_cast<uint32_t>(deadlineMs - now));
        return WaitResult::Deadline;
    }

    bool HungUp() const override { return line_->hungUp; }

    bool Configure(const SerialLineSettings& settings) override
    {
        ++line_->configures;
        line_->settings = settings;
        return !line_->refuseSettings;
    }

    void DiscardInput() override
    {
        uint64_t now = TheClock().NowMs();
        while (!line_->incoming.empty() && line_->incoming.front().AtMs <= now)
            line_->incoming.pop_front();
    }

    std::string Name() const override { return "fake line"; }

private:
    std::shared_ptr<FakeLine> line_;
    std::string pending_;
};

// An open attempt that found the fake device of `line`.
inline SerialOpenResult OpenedFake(std::shared_ptr<FakeLine> line)
{
    SerialOpenResult opened;
    opened.Device = std::make_unique<FakeSerialDevice>(std::move(line));
    return opened;
}
