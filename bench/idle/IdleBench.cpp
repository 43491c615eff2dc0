// Keeps the headless event wait idle for a few seconds with a periodic wake like a
// blinking cursor (every 275 ms) and prints the CPU time used against the wall time.
// An idle program should stay well below 1 %.
//
//   bench-idle [seconds]      (default 5)
#include "platform/Clock.h"
#include "platform/display/EventDriver.h"
#include "platform/display/HeadlessDisplay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (seconds <= 0)
        seconds = 5.0;
    constexpr uint32_t BlinkMs = 275;

    HeadlessDisplay display;
    Events().AttachDisplay(&display);
    auto wallStart = std::chrono::steady_clock::now();
    double cpuStart = CpuSeconds();
    int wakes = 0;
    uint64_t nextBlink = TheClock().NowMs() + BlinkMs;
    for (;;) {
        uint64_t now = TheClock().NowMs();
        if (now >= nextBlink) {
            ++wakes;
            nextBlink = now + BlinkMs;
        }
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        if (wall.count() >= seconds)
            break;
        Events().ScheduleWake(static_cast<uint32_t>(nextBlink - now));
        Events().Wait();
    }
    double cpu = CpuSeconds() - cpuStart;
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    Events().AttachDisplay(nullptr);
    double ratio = cpu / wall.count();
    std::printf("idle wait: %d blink wakes in %.2f s wall, %.2f ms CPU: CPU/wall = %.4f %% (goal below 1 %%)\n", wakes,
                wall.count(), cpu * 1000.0, ratio * 100.0);
    return 0;
}
