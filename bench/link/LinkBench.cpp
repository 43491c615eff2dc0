// Programs, reads and verifies a whole AT89C52 (8 KB) through vel52-sim paced at
// the real 19200 baud, and prints for each operation the wall time divided by
// the time its characters need on the line (goal: at most 1.02) and the
// program's CPU time as a fraction of the wall time (goal: below 5 %).
//
// Then the same behind a USB adapter whose latency timer holds what the
// programmer sends for up to L ms (1, 4 and 16: FTDI's default is 16, its low
// latency 1), and a table of wall/line for L = 0 (no adapter), 1, 4 and 16.
//
//     build/bench-link            (vel52-sim is found beside it)
#include "bench/link/LatencyProxy.h"
#include "buffer/Buffer.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/PortDevice.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "link/SerialLine.h"
#include "platform/ScratchDirectory.h"
#include "tests/support/ScriptedUser.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double SecondsPerChar = 10.0 / 19200.0;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Characters on the line for the log entries from `from` on: each command and
// each reply with its CR LF.
long LineCharacters(const std::string& logPath, size_t& from)
{
    std::ifstream in(logPath);
    std::string entry;
    size_t index = 0;
    long characters = 0;
    while (std::getline(in, entry)) {
        if (index++ < from)
            continue;
        size_t arrow = entry.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        characters += static_cast<long>(arrow) + 2;
        characters += static_cast<long>(entry.size() - arrow - 4) + 2;
    }
    from = index;
    return characters;
}

struct Totals {
    double wall = 0, line = 0, cpu = 0;
    double Ratio() const { return line > 0 ? wall / line : 0.0; }
};

// The wall time over the line time of each operation, and of the three together.
struct RunRatios {
    bool ok = false;
    double program = 0, read = 0, verify = 0, total = 0;
};

double Measure(const std::string& label, const char* name, const std::function<bool()>& operation,
               const std::string& logPath, size_t& logIndex, Totals& totals, bool& ok)
{
    double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    bool done = operation();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = CpuSeconds() - cpu0;
    double line = static_cast<double>(LineCharacters(logPath, logIndex)) * SecondsPerChar;
    std::printf("%s%-8s %s  wall %7.3f s  line %7.3f s  wall/line %.4f  cpu/wall %5.2f %%\n", label.c_str(), name,
                done ? "ok    " : "FAILED", wall, line, line > 0 ? wall / line : 0.0,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    totals.wall += wall;
    totals.line += line;
    totals.cpu += cpu;
    ok = ok && done;
    return line > 0 ? wall / line : 0.0;
}

// Program, read and verify on a line just opened (a new simulator, a blank chip,
// a fresh log); `label` goes before each operation's name.
RunRatios RunOperations(LinkContext& link, const std::string& logPath, const std::string& label, Totals& totals)
{
    RunRatios ratios;
    if (!link.Line.Open()) {
        std::fprintf(stderr, "bench-link: %s\n", link.Line.DescribeOpenFailure().c_str());
        return ratios;
    }
    std::vector<uint8_t> readBack(8192);
    size_t logIndex = 0;
    bool ok = true;
    ratios.program = Measure(
        label, "program", [&] { return ProgramProcessor(link); }, logPath, logIndex, totals, ok);
    ratios.read = Measure(
        label, "read", [&] { return ReadProcessor(link, readBack); }, logPath, logIndex, totals, ok);
    uint16_t mark = 0;
    ratios.verify = Measure(
        label, "verify", [&] { return CompareWithBuffer(link, false, mark); }, logPath, logIndex, totals, ok);
    link.Line.Close();
    ratios.ok = ok && std::equal(readBack.begin(), readBack.end(), TheBuffer().begin());
    ratios.total = totals.Ratio();
    return ratios;
}

// The port's own device behind an adapter's latency timer.
void OpenBehindAdapter(LinkContext& link, uint32_t latencyMs)
{
    link.Line.SetDeviceOpener([latencyMs](const std::string& portName) {
        SerialOpenResult opened = PortDevice::Open(portName);
        if (opened.Device)
            opened.Device = std::make_unique<LatencyProxy>(std::move(opened.Device), latencyMs);
        return opened;
    });
}

} // namespace

int main()
{
    // The simulator's log and the comparison's COMP.TMP go into a directory of
    // the run's own, removed at the end with all in it.
    ScratchDirectory scratch("vel52-bench-link");
    ScratchDirectory::Inside inside(scratch);
    if (!scratch.Valid() || !inside.Entered()) {
        std::perror("bench-link: scratch directory");
        return 1;
    }
    std::string logPath = scratch.File("sim.log");
    std::string arguments = "--chip AT89C52 --program-ms 0 --erase-ms 0 --log " + logPath;
    setenv("VEL52_COM1", "sim", 1);
    setenv("VEL52_SIM_ARGS", arguments.c_str(), 1);

    ScriptedUser user; // answers nothing: any question would end the operation
    LinkContext link(TheBuffer(), &user);
    link.Line.SetPortName("COM1");
    link.Chip.Manufacturer = ManufacturerAtmel;
    link.Chip.Device = 0x52;

    std::mt19937 random(52);
    for (uint8_t& byte : TheBuffer())
        byte = static_cast<uint8_t>(random());

    std::printf("bench-link: AT89C52, 8192 bytes, 19200 baud, simulator without programming time\n");
    Totals totals;
    RunRatios direct = RunOperations(link, logPath, "", totals);
    bool ok = direct.ok;
    std::printf(
        "total    %s  wall %7.3f s  line %7.3f s  wall/line %.4f (goal <= 1.02)  cpu/wall %5.2f %% (goal < 5 %%)\n",
        ok ? "ok    " : "FAILED", totals.wall, totals.line, totals.Ratio(),
        totals.wall > 0 ? 100.0 * totals.cpu / totals.wall : 0.0);

    std::printf("bench-link: behind a USB adapter that holds each reply chunk until the next multiple of L ms\n");
    const uint32_t latencies[] = {1, 4, 16};
    std::vector<RunRatios> behind;
    for (uint32_t latencyMs : latencies) {
        OpenBehindAdapter(link, latencyMs);
        char label[16];
        std::snprintf(label, sizeof label, "L %2u ms ", latencyMs);
        Totals adapterTotals;
        behind.push_back(RunOperations(link, logPath, label, adapterTotals));
        ok = behind.back().ok && ok;
    }
    link.Line.SetDeviceOpener(nullptr);

    std::printf("wall/line  program  read     verify   total\n");
    auto row = [](uint32_t latencyMs, const RunRatios& ratios) {
        std::printf("L %2u ms    %.4f   %.4f   %.4f   %.4f%s\n", latencyMs, ratios.program, ratios.read, ratios.verify,
                    ratios.total, ratios.ok ? "" : "  FAILED");
    };
    row(0, direct);
    for (size_t i = 0; i < behind.size(); ++i)
        row(latencies[i], behind[i]);
    for (const auto& message : user.messages)
        std::printf("message: %s\n", message.text.c_str());
    return ok ? 0 : 1;
}
