// Measures the kit application in a real SDL window against the same without a
// window, on an X server of its own (Xvfb, started on a free display number):
// the time from the start of the process to the first complete frame shown, the
// resident memory after it, the CPU time a present costs for a full-screen change
// and for a change the size of a text cursor (8 x 14), and the CPU used over some
// seconds with a blinking input line in a dialog. Every figure is the median of
// several runs; the window's figures are printed beside the headless ones, as
// ratios to them and to the goals. The window alone has the time from an expose to
// the repaint: a window of the bench's covers the idle program's window and goes,
// and the screen is watched until it shows the program's picture again. Without
// Xvfb the bench says so and ends (0).
//
//   bench-window [runs] [idle seconds]      (default 9 runs, 10 s)
#include "bench/window/ExposeProbe.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Dialog.h"
#include "kit/Globals.h"
#include "kit/InputLine.h"
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/Platform.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "shell/KitApplication.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/VirtualXServer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(int fd, const std::string& text)
{
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
}

// The CPU time of one present after `change`, the median of many.
template <class Change>
double PresentCpuMs(int times, Change&& change)
{
    std::vector<double> costs;
    for (int i = 0; i < times; ++i) {
        change(i);
        const double before = CpuMs();
        Platform::Screen()->Present(true);
        costs.push_back(CpuMs() - before);
    }
    return Median(costs);
}

// --- the child: the program -------------------------------------------------------

// Reports "F" once the first frame is shown, then "rss full cursor" and ends.
class FirstFrameApp final : public KitApplication {
public:
    explicit FirstFrameApp(int reportFd) : reportFd_(reportFd) {}

protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    void StartUp() override
    {
        Platform::Screen()->Present(true); // Execute has painted the whole screen
        Report(reportFd_, "F");
        const double rss = ResidentMb();
        Graphics& g = Gfx();
        const double full = PresentCpuMs(100, [&](int i) {
            g.SetFillStyle(Bgi::SolidFill, 1 + i % 2);
            g.Bar(0, 0, g.GetMaxX(), g.GetMaxY());
        });
        const double cursor = PresentCpuMs(1000, [&](int i) {
            g.SetFillStyle(Bgi::SolidFill, 14 + i % 2);
            g.Bar(300, 200, 307, 213);
        });
        char line[96];
        std::snprintf(line, sizeof line, " %.3f %.4f %.5f\n", rss, full, cursor);
        Report(reportFd_, line);
        Event quit = Event::ForCommand(CmQuit);
        PutEvent(quit);
    }

private:
    int reportFd_;
};

// A modal dialog with an input line, its cursor blinking, until the time is up
// and an Esc ends it; reports "cpu-ms wall-ms
// drawing-operations" (the last shows that the cursor did blink).
class BlinkingLineApp final : public KitApplication {
public:
    explicit BlinkingLineApp(double seconds) : seconds_(seconds) {}
    double CpuAtStart = 0, CpuAtEnd = 0;
    std::chrono::steady_clock::time_point WallAtStart, WallAtEnd;
    uint64_t Drawn = 0;

protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    void StartUp() override
    {
        auto dialog = std::make_unique<Dialog>(Rect(120, 120, 520, 220), "Blink");
        dialog->Add<InputLine>(Rect(20, 40, 380, 56), 40).Select();
        // The time starts once the dialog is shown and the window has settled; the
        // process's CPU clock counts every thread.
        std::thread stopper([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            CpuAtStart = CpuMs();
            WallAtStart = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds_));
            CpuAtEnd = CpuMs();
            WallAtEnd = std::chrono::steady_clock::now();
            Events().FeedKey(KbEsc, 0); // as the user's Esc: the dialog ends
        });
        const uint64_t version = Gfx().Screen().Version;
        RunModal(std::move(dialog));
        Drawn = Gfx().Screen().Version - version;
        stopper.join();
        Event quit = Event::ForCommand(CmQuit);
        PutEvent(quit);
    }

private:
    double seconds_;
};

// Reports "F" once the first frame is shown, then idles until it is ended (SIGTERM).
class IdleWindowApp final : public KitApplication {
public:
    explicit IdleWindowApp(int reportFd) : reportFd_(reportFd) {}

protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    void StartUp() override
    {
        Platform::Screen()->Present(true);
        Report(reportFd_, "F");
    }

private:
    int reportFd_;
};

int RunChild(const std::string& task, int reportFd, double seconds)
{
    Platform platform;
    if (task == "expose") {
        IdleWindowApp application(reportFd);
        application.Init();
        return application.Run();
    }
    if (task == "start") {
        FirstFrameApp application(reportFd);
        application.Init();
        return application.Run();
    }
    BlinkingLineApp application(seconds);
    application.Init();
    application.Run();
    const std::chrono::duration<double, std::milli> wall = application.WallAtEnd - application.WallAtStart;
    char line[96];
    std::snprintf(line, sizeof line, "%.3f %.3f %llu\n", application.CpuAtEnd - application.CpuAtStart, wall.count(),
                  static_cast<unsigned long long>(application.Drawn));
    Report(reportFd, line);
    return 0;
}

// --- the parent: the runs ------------------------------------------------------------

struct ChildOutput {
    double FirstFrameMs = -1; // from the spawn to the "F"
    std::string Text;         // what followed
};

ChildOutput RunOne(const std::string& self, const std::string& task, double seconds)
{
    ChildOutput output;
    // The child reports on the descriptor it is given: its standard output here.
    const auto start = std::chrono::steady_clock::now();
    testsupport::ChildProcess child({self, "--child", task, "1", std::to_string(seconds)},
                                    testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
    if (!child.Started())
        return output;
    char buffer[256];
    for (ssize_t n; (n = read(child.Output(), buffer, sizeof buffer)) > 0;) {
        if (output.FirstFrameMs < 0 && task == "start" && buffer[0] == 'F') {
            output.FirstFrameMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            output.Text.append(buffer + 1, static_cast<size_t>(n - 1));
        } else {
            output.Text.append(buffer, static_cast<size_t>(n));
        }
    }
    child.Wait();
    return output;
}

struct Figures {
    double StartMs = -1, ResidentMb = -1, FullMs = -1, CursorMs = -1, IdlePercent = -1;
    unsigned long long Drawn = 0;
};

// The idle program's window covered and uncovered `samples` times: the median and
// the worst time to the repaint, in ms (negative when one never came).
struct ExposeFigures {
    double MedianMs = -1, WorstMs = -1;
};

ExposeFigures MeasureExpose(const std::string& self, const std::string& display, int samples)
{
    ExposeFigures figures;
    testsupport::ChildProcess child({self, "--child", "expose", "1", "0"},
                                    testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
    if (!child.Started())
        return figures;
    char first = 0;
    const bool shown = read(child.Output(), &first, 1) == 1 && first == 'F';
    ExposeProbe probe;
    std::vector<double> times;
    if (shown && probe.Find(display, "VEL52", 5000)) {
        for (int i = 0; i < samples; ++i) {
            const double ms = probe.UncoverToRepaintMs(2000);
            if (ms < 0) {
                times.clear();
                break;
            }
            times.push_back(ms);
        }
    }
    child.Stop();
    if (times.empty())
        return figures;
    figures.MedianMs = Median(times);
    figures.WorstMs = *std::max_element(times.begin(), times.end());
    return figures;
}

Figures Measure(const std::string& self, int runs, double seconds)
{
    Figures figures;
    std::vector<double> starts, resident, full, cursor;
    for (int i = 0; i < runs; ++i) {
        const ChildOutput run = RunOne(self, "start", seconds);
        double rss = -1, f = -1, c = -1;
        std::istringstream(run.Text) >> rss >> f >> c;
        if (run.FirstFrameMs < 0 || rss < 0)
            return figures;
        starts.push_back(run.FirstFrameMs);
        resident.push_back(rss);
        full.push_back(f);
        cursor.push_back(c);
    }
    figures.StartMs = Median(starts);
    figures.ResidentMb = Median(resident);
    figures.FullMs = Median(full);
    figures.CursorMs = Median(cursor);
    double cpu = -1, wall = -1;
    std::istringstream(RunOne(self, "idle", seconds).Text) >> cpu >> wall >> figures.Drawn;
    if (wall > 0)
        figures.IdlePercent = 100.0 * cpu / wall;
    return figures;
}

void PrintLine(const char* what, double headless, double window, double goal, const char* unit)
{
    std::printf(
        "  %-40s headless %9.4f %-3s window %9.4f %-3s window/headless %7.2f   window/goal %5.2f (goal below %g %s)\n",
        what, headless, unit, window, unit, headless > 0 ? window / headless : 0.0, window / goal, goal, unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) {
        SetCommandLine(1, argv);
        return RunChild(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    }
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 9;
    const double seconds = argc > 2 && std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 10.0;
    testsupport::VirtualXServer server;
    if (!server.Start("1920x1080x24", std::chrono::seconds(10))) {
        std::printf("bench-window: skipped, no X server could be started (Xvfb is not installed or failed)\n");
        return 0;
    }
    const std::string display = server.Display();
    unsetenv("VEL52_SCREENSHOT");
    unsetenv("VEL52_ADAPTER");
    unsetenv("SDL_VIDEODRIVER");
    setenv("VEL52_SCALE", "2", 1); // the same picture size on every screen
    const std::string self = ProgramPath();
    setenv("VEL52_DISPLAY", "headless", 1);
    const Figures headless = Measure(self, runs, seconds);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VEL52_DISPLAY", "sdl", 1);
    const Figures window = Measure(self, runs, seconds);
    constexpr int ExposeSamples = 50;
    const ExposeFigures expose = MeasureExpose(self, display, ExposeSamples);
    if (headless.StartMs < 0 || window.StartMs < 0) {
        std::fprintf(stderr, "bench-window: the program did not reach its first frame (%s)\n",
                     headless.StartMs < 0 ? "headless" : "in the window");
        return 1;
    }
    std::printf("the kit application at scale 2 in an Xvfb window against headless, medians of %d runs:\n", runs);
    PrintLine("start to the first complete frame", headless.StartMs, window.StartMs, 80, "ms");
    PrintLine("resident memory after the start", headless.ResidentMb, window.ResidentMb, 20, "MB");
    PrintLine("CPU per present, full-screen change", headless.FullMs, window.FullMs, 2, "ms");
    PrintLine("CPU per present, 8 x 14 cursor change", headless.CursorMs, window.CursorMs, 0.1, "ms");
    char idle[64];
    std::snprintf(idle, sizeof idle, "CPU with a blinking input line, %g s", seconds);
    PrintLine(idle, headless.IdlePercent, window.IdlePercent, 0.2, "%");
    std::printf("  (drawing operations while the line blinked: headless %llu, window %llu)\n", headless.Drawn,
                window.Drawn);
    if (expose.MedianMs < 0) {
        std::printf("  expose to repaint: the window was not painted again after it was uncovered\n");
        return 1;
    }
    constexpr double ExposeGoalMs = 20;
    char what[64];
    std::snprintf(what, sizeof what, "expose to repaint, median of %d", ExposeSamples);
    std::printf(
        "  %-40s headless (no window)    window %9.4f ms  (worst %.3f ms)   window/goal %5.2f (goal below %g ms)\n",
        what, expose.MedianMs, expose.WorstMs, expose.MedianMs / ExposeGoalMs, ExposeGoalMs);
    return 0;
}
