// Time: the BIOS time-of-day tick count (1193180/65536 ticks a second, counted from
// local midnight, with the midnight flag) and millisecond delays. Tests replace the
// system clock by a virtual one that moves only when the program delays or waits.
#pragma once

#include <cstdint>
#include <functional>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since local midnight of the day the clock started, growing past
    // 86 400 000 when the run crosses midnight (the tick count then wraps).
    virtual uint64_t NowMs() = 0;
    virtual void DelayMs(uint32_t ms) = 0;
    virtual bool IsVirtual() const { return false; }
};

class SystemClock final : public Clock {
public:
    uint64_t NowMs() override;
    void DelayMs(uint32_t ms) override; // sleeps in the OS
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 8ull * 3600 * 1000) : now_(startMs) {}
    uint64_t NowMs() override { return now_; }
    void DelayMs(uint32_t ms) override { now_ += ms; }
    bool IsVirtual() const override { return true; }
    void Advance(uint64_t ms) { now_ += ms; }
    void Set(uint64_t ms) { now_ = ms; }

private:
    uint64_t now_;
};

// The clock in use (the system clock unless a test installed another).
Clock& TheClock();
void SetClock(Clock* clock); // nullptr: back to the system clock

// BIOS tick count of today (0 .. 0x1800AF) as interrupt 1Ah function 0 gives it.
// `midnight` is set when midnight has passed since the previous reading.
uint32_t ReadBiosTicks(bool& midnight);
// The same count read without taking the midnight flag (as code reading the BIOS
// data area does: the mouse ring's stamps).
uint32_t BiosTicksNow();
inline constexpr uint32_t TicksPerDay = 0x1800B0;
// Ticks in ms and back, at 1193180/65536 ticks a second.
uint64_t TicksFromMs(uint64_t ms);
uint64_t MsFromTicks(uint64_t ticks);
// The program's pauses (a button shown pressed, a demo's reading time, a tone):
// TheClock().DelayMs, or the pause service while one is set.
void DelayMs(uint32_t ms);
// What a pause does instead of sleeping: it must return once TheClock() has reached
// untilMs. The event driver sets one while a display is attached, so that what was
// drawn before the pause is on the screen during it and the window stays painted.
// The clock core knows no display: this is its only way there. nullptr: sleep.
using PauseService = std::function<void(uint64_t untilMs)>;
void SetPauseService(PauseService service);
