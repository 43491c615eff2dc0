// Runs the kit application's own event loop without a window, with the help window
// open on the desktop and no input, for a few seconds, and prints the CPU time used
// against the wall time and how often the loop woke. An idle program should stay
// well below 1 %. The run ends as a SIGTERM would end it: a quit request, which the
// application answers as Alt-X.
//
//   bench-idle-app [seconds]      (default 5)
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Platform.h"
#include "services/Resources.h"
#include "shell/KitApplication.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class IdleHelpApp final : public KitApplication {
public:
    int IdleCalls = 0;
    bool HelpWasOpen = false;
    double CpuAtStart = 0;
    std::chrono::steady_clock::time_point WallAtStart;

protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    void StartUp() override
    {
        Event help = Event::ForCommand(CmHelp);
        PutEvent(help);
    }
    void Idle() override
    {
        KitApplication::Idle();
        ++IdleCalls;
        if (IdleCalls == 1) {
            HelpWasOpen = TheDesktop && TheDesktop->WindowCount() == 1;
            // The help window is open now: the idle time starts here.
            CpuAtStart = CpuSeconds();
            WallAtStart = std::chrono::steady_clock::now();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (seconds <= 0)
        seconds = 5.0;
    setenv("VEL52_DISPLAY", "headless", 1);
    unsetenv("VEL52_SCREENSHOT");
    SetCommandLine(1, argv);
    Platform platform;
    IdleHelpApp application;
    application.Init();
    std::thread stopper([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        Events().RequestQuit(QuitReason::Signal);
    });
    const int code = application.Run();
    const double cpu = CpuSeconds() - application.CpuAtStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - application.WallAtStart;
    stopper.join();
    const bool helpOpen = application.IdleCalls > 0 && application.HelpWasOpen;
    std::printf("application loop with the help window open: %d idle calls in %.2f s wall, %.2f ms CPU: "
                "CPU/wall = %.4f %% (goal below 1 %%)%s\n",
                application.IdleCalls, wall.count(), cpu * 1000.0, 100.0 * cpu / wall.count(),
                helpOpen ? "" : " [the help window was not open]");
    return code == 1 ? 0 : 1;
}
