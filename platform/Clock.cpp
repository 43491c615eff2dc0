// The time base of the program: a system clock counted from local midnight of the
// day the run started (monotonic underneath, so changes of the wall clock never make
// time jump), the BIOS tick count derived from it, and the switch to a test clock.
#include "platform/Clock.h"

#include <chrono>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <ctime>
#include <thread>
#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Local time of day at the first reading, and the steady time that belongs to it.
struct SystemStart {
    uint64_t MsSinceMidnight;
    SteadyClock::time_point Steady;
};

const SystemStart& StartOfRun()
{
    static const SystemStart start = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
        return SystemStart{seconds * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000, SteadyClock::now()};
    }();
    return start;
}

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

Clock* currentClock = nullptr;

// Set and used by the program's main thread (the event driver attaches the display).
PauseService& ThePauseService()
{
    static PauseService service;
    return service;
}

// What the BIOS keeps between two readings of the tick count: the day of the last
// reading, so that the next reading can report that midnight has passed.
struct BiosTickState {
    Clock* Source = nullptr;
    uint64_t Day = 0;
};
// Per thread: links driven from threads of their own each see the day turn.
thread_local BiosTickState biosTicks;

constexpr uint64_t MsPerDay = 86400000;
constexpr uint64_t TickNumerator = 1193180;    // PIT input clock in Hz
constexpr uint64_t TickDenominator = 65536000; // 65536 counts per tick, in ms

} // namespace

uint64_t SystemClock::NowMs()
{
    const SystemStart& start = StartOfRun();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start.Steady);
    return start.MsSinceMidnight + static_cast<uint64_t>(elapsed.count());
}

// In the browser a sleep must return to the page (Asyncify) or it would spin.
void SystemClock::DelayMs(uint32_t ms)
{
#ifdef __EMSCRIPTEN__
    emscripten_sleep(ms);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

Clock& TheClock()
{
    return currentClock ? *currentClock : TheSystemClock();
}

// A new clock starts without a pending midnight.
void SetClock(Clock* clock)
{
    currentClock = clock;
    biosTicks.Source = nullptr;
}

uint64_t TicksFromMs(uint64_t ms)
{
    return ms * TickNumerator / TickDenominator;
}

// Rounded up, so that waiting this long lets the ticks really pass.
uint64_t MsFromTicks(uint64_t ticks)
{
    return (ticks * TickDenominator + TickNumerator - 1) / TickNumerator;
}

uint32_t ReadBiosTicks(bool& midnight)
{
    Clock& clock = TheClock();
    uint64_t now = clock.NowMs();
    uint64_t day = now / MsPerDay;
    if (biosTicks.Source != &clock) {
        biosTicks.Source = &clock;
        biosTicks.Day = day;
    }
    midnight = day != biosTicks.Day;
    biosTicks.Day = day;
    uint64_t ticks = TicksFromMs(now % MsPerDay);
    // The last milliseconds of a day would give 0x1800B0, which the BIOS never shows.
    if (ticks >= TicksPerDay)
        ticks = TicksPerDay - 1;
    return static_cast<uint32_t>(ticks);
}

void DelayMs(uint32_t ms)
{
    Clock& clock = TheClock();
    if (const PauseService& service = ThePauseService())
        service(clock.NowMs() + ms);
    else
        clock.DelayMs(ms);
}

void SetPauseService(PauseService service)
{
    ThePauseService() = std::move(service);
}

uint32_t BiosTicksNow()
{
    uint64_t ticks = TicksFromMs(TheClock().NowMs() % MsPerDay);
    return static_cast<uint32_t>(ticks >= TicksPerDay ? TicksPerDay - 1 : ticks);
}
