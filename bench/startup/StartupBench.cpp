// Measures the time from the start of a process to the first complete frame of the
// kit application without a window: the resource file opened, graphics started,
// the palettes loaded, the screen laid out and painted. The benchmark starts itself
// again as the program (--child) a number of times; the child reports through a
// pipe when its first frame is complete (StartUp runs right after the first
// paint) and ends. Prints the fastest, median and slowest runs against the goal.
//
//   bench-startup [runs]      (default 20)
#include "kit/Commands.h"
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/Platform.h"
#include "services/Resources.h"
#include "shell/KitApplication.h"
#include "tests/support/ChildProcess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double GoalMs = 100.0;

class FirstFrameApp final : public KitApplication {
public:
    explicit FirstFrameApp(int reportFd) : reportFd_(reportFd) {}

protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    // Execute paints the whole screen before StartUp: the first frame is complete.
    void StartUp() override
    {
        const char done = 1;
        ssize_t written = write(reportFd_, &done, 1);
        (void)written;
        Event quit = Event::ForCommand(CmQuit);
        PutEvent(quit);
    }

private:
    int reportFd_;
};

int RunChild(int reportFd)
{
    Platform platform;
    FirstFrameApp application(reportFd);
    application.Init();
    return application.Run();
}

// One run: milliseconds from the spawn to the child's report; negative on failure.
double TimeOneStart(const std::string& self)
{
    // The child reports on the descriptor it is given: its standard output here.
    const auto start = std::chrono::steady_clock::now();
    testsupport::ChildProcess child({self, "--child", "1"},
                                    testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
    char byte = 0;
    const bool reported = child.Started() && ::read(child.Output(), &byte, 1) == 1;
    const auto frame = std::chrono::steady_clock::now();
    child.Wait();
    if (!reported)
        return -1;
    return std::chrono::duration<double, std::milli>(frame - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const int fd = std::atoi(argv[2]);
        SetCommandLine(1, argv);
        return RunChild(fd) == 0 ? 0 : 1;
    }
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 20;
    setenv("VEL52_DISPLAY", "headless", 1);
    unsetenv("VEL52_SCREENSHOT");
    const std::string self = ProgramPath();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = TimeOneStart(self);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the program did not reach its first frame\n", i + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("start-up to the first complete frame, headless, %d runs: fastest %.1f ms, median %.1f ms, "
                "slowest %.1f ms; median/goal = %.2f (goal below %.0f ms)\n",
                runs, times.front(), median, times.back(), median / GoalMs, GoalMs);
    return 0;
}
