// Test support for running the program itself: a demo file written from a readable
// script of events, build/vel52 started as a process (headless, PLAY) in a fresh
// working directory with the programmer simulator behind its port, and what it
// leaves: the exit code, the files, the simulator's command log and the screenshot
// at its end.
//
// A replay hands each recorded event to whatever asks for the next event, and it
// takes the place of the events the program posts itself (a recording holds those
// too). So the scripts answer dialogs and message boxes with the command a button
// would post (CmOK, CmYes, CmNo, CmCancel), and where the program posts a command
// of its own (Alt-X turning into CmQuitKey, a menu item's command) the script holds
// that command next. A replay that reaches the end of its file starts again, so
// every script ends the program.
#pragma once

#include "app/Commands.h"
#include "config/Config.h"
#include "kit/Event.h"
#include "link/Processor.h"
#include "shell/DemoFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The events of a replay, in the order the program will ask for them.
class DemoScript {
public:
    DemoScript& Key(uint16_t code, uint8_t shift = 0)
    {
        Add(Event::ForKey(code), shift);
        return *this;
    }
    // A letter or digit as typed (the character only, as the kit matches hot letters).
    DemoScript& Type(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<uint8_t>(c));
        return *this;
    }
    DemoScript& Command(uint16_t command)
    {
        Add(Event::ForCommand(command), 0);
        return *this;
    }
    DemoScript& Press(int x, int y)
    {
        Add(Event::ForMouse(EvMouseDown, 1, x, y), 0);
        return *this;
    }
    DemoScript& Release(int x, int y)
    {
        Add(Event::ForMouse(EvMouseUp, 0, x, y), 0);
        return *this;
    }
    // --- answers --------------------------------------------------------------------
    DemoScript& Ok() { return Command(CmOK); }
    DemoScript& Yes() { return Command(CmYes); }
    DemoScript& No() { return Command(CmNo); }
    DemoScript& Cancel() { return Command(CmCancel); }
    // --- the program's ends ---------------------------------------------------------
    DemoScript& Exit() { return Command(CmQuit); }
    // Alt-X answered Yes: the kit then posts CmQuitKey, which the replay holds next.
    DemoScript& AltXYes() { return Key(KbAltX).Yes().Command(CmQuitKey); }

    void WriteTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(DemoFile::Header.data(), static_cast<std::streamsize>(DemoFile::Header.size()));
        for (const DemoFile::Record& record : records_)
            out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }

private:
    void Add(const Event& event, uint8_t shift) { records_.push_back(DemoFile::Encode(event, shift)); }
    std::vector<DemoFile::Record> records_;
};

class EndToEnd : public ::testing::Test {
protected:
    static constexpr int RunLimitMs = 60000; // a replay that never ends the program

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test, also for a parameterised one ("Name/Case"), so that
        // removing it leaves no empty parent behind.
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        Dir = std::filesystem::current_path() / ("e2e-" + std::to_string(getpid()) + "-" + name);
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
        std::filesystem::create_directories(Dir);
        Env["VEL52_DISPLAY"] = "headless";
        Env["VEL52_SIM"] = VEL52_BINARY_DIR "/vel52-sim";
        Env["VEL52_SCREENSHOT"] = Path("screen.png");
        Env["LP_NUM_THREADS"] = "0";
        // No real device is ever touched: a port without the simulator is missing.
        Env["VEL52_COM1"] = Path("no-such-port-1");
        Env["VEL52_COM2"] = Path("no-such-port-2");
        // Swap files and every child's scratch go below the test's own folder, so
        // that not even a program the limit had to kill leaves anything in /tmp.
        std::filesystem::create_directory(Path("tmp"));
        Env["TEMP"] = Path("tmp");
        Env["TMPDIR"] = Path("tmp");
    }

    void TearDown() override
    {
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(Dir, ignored);
        }
    }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // The program Run and RunAndSignal start.
    std::string Program = VEL52_BINARY_DIR "/vel52";

    // The simulator behind a port (1 or 2), fast, logging its commands.
    void Simulator(int port, const std::string& options = "")
    {
        Env["VEL52_COM" + std::to_string(port)] = "sim";
        Env["VEL52_SIM_ARGS"] = "--fast --log " + Path("sim.log") + " " + options;
    }

    // A configuration as the program would have written it at an earlier start.
    void WriteConfig(const ConfigRecord& record) const
    {
        const auto bytes = EncodeConfig(record);
        std::ofstream out(Path(ConfigFileName), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static ConfigRecord Defaults(const std::string& processor = "AT89C51", int port = 2)
    {
        ConfigRecord record;
        ConfigRecord saved = Config;
        SetConfigDefaults();
        record = Config;
        Config = saved;
        record.ProcessorName = processor;
        if (const ProcessorType* type = FindProcessorType(processor))
            record.DeviceCode = type->DeviceCode;
        record.ComPort = static_cast<uint8_t>(port);
        return record;
    }

    // Runs build/vel52 PLAY (and the arguments) over the script; the exit code, or -1
    // when it had to be killed.
    int Run(const DemoScript& script, std::vector<std::string> arguments = {})
    {
        script.WriteTo(Path("vel52.SRD"));
        arguments.insert(arguments.begin(), "PLAY");
        return Start(std::move(arguments), 0);
    }

    // Runs build/vel52 without a replay, sends it `signal` once it is up, and answers
    // the exit code as Run does.
    int RunAndSignal(int signal) { return Start({}, signal); }

    // When set, a signal also waits for this to hold once the program is up (an
    // operation has reached the point the simulator's log shows), for at most
    // SignalWaitLimitMs.
    std::function<bool()> SignalWhen;
    static constexpr int SignalWaitLimitMs = 20000;
    // From the first signal to the program's end, after a run that sent one.
    std::chrono::milliseconds SignalToEnd{0};

    // `signals` of them in a row (timeout sends two).
    // `settleMs` after it is up (a fault that takes time to show).
    int Start(std::vector<std::string> arguments, int signal, int signals = 1, int settleMs = 300)
    {
        arguments.insert(arguments.begin(), Program);
        using testsupport::ChildStream;
        testsupport::ChildProcess program(arguments, testsupport::ChildOptions()
                                                         .Directory(Dir)
                                                         .Environment(testsupport::EnvironmentWith(Env, {"VEL52_"}))
                                                         .Out(ChildStream::File(Path("stdout.txt")))
                                                         .Err(ChildStream::File(Path("stderr.txt"))));
        if (!program.Started()) {
            ADD_FAILURE() << "cannot start vel52: " << std::strerror(program.Error());
            return -1;
        }
        if (signal != 0) {
            // Up means its first screen is on, shown by the status line's first hint.
            for (int i = 0; i < 200 && !Exists("BUFFER.TMP"); ++i)
                usleep(50000);
            for (int i = 0; i < SignalWaitLimitMs / 20 && SignalWhen && !SignalWhen(); ++i)
                usleep(20000);
            usleep(static_cast<useconds_t>(settleMs) * 1000);
            for (int i = 0; i < signals; ++i)
                program.Signal(signal);
        }
        const auto signalled = std::chrono::steady_clock::now();
        const int code = Wait(program);
        if (signal != 0)
            SignalToEnd =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
        // A sanitizer build of the program reports its findings there.
        const std::string errors = File("stderr.txt");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
        return code;
    }

    // --- what the run left ------------------------------------------------------------
    std::string File(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // The commands the simulator received, in order, without their checksums.
    std::vector<std::string> SimCommands() const
    {
        std::vector<std::string> commands;
        std::istringstream in(File("sim.log"));
        for (std::string entry; std::getline(in, entry);) {
            std::string command = entry.substr(0, entry.find(" -> "));
            if (command.size() >= 4)
                command.resize(command.size() - 4);
            commands.push_back(command);
        }
        return commands;
    }
    // How many commands begin with the text.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : SimCommands())
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    // The screenshot's size from its header.
    std::pair<int, int> ScreenSize() const
    {
        const std::string png = File("screen.png");
        if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0)
            return {0, 0};
        auto word = [&](size_t at) {
            return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
                   (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
        };
        return {word(16), word(20)};
    }

    // The screenshot's pixels as RGB colours (0xRRGGBB), row by row; empty when it
    // cannot be read.
    struct Picture {
        int Width = 0;
        int Height = 0;
        std::vector<uint32_t> Pixels;
        uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
        // How many colours the rectangle (inclusive corners) holds.
        size_t ColoursIn(int x1, int y1, int x2, int y2) const
        {
            std::vector<uint32_t> seen;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    if (std::find(seen.begin(), seen.end(), At(x, y)) == seen.end())
                        seen.push_back(At(x, y));
            return seen.size();
        }
    };
    Picture Screen() const
    {
        PngPicture read = ReadPngPicture(Path("screen.png"));
        return {read.Width, read.Height, std::move(read.Pixels)};
    }

    std::filesystem::path Dir;
    std::map<std::string, std::string> Env;

private:
    // Blocks until the program ends, at most RunLimitMs: its exit code, -1 after
    // a signal or the limit.
    int Wait(testsupport::ChildProcess& program)
    {
        const std::optional<int> code = program.WaitFor(std::chrono::milliseconds(RunLimitMs));
        if (!code) {
            program.Stop(SIGKILL);
            ADD_FAILURE() << "vel52 did not end: the replay went round (see " << Dir << ")";
            return -1;
        }
        if (*code < 0) {
            ADD_FAILURE() << "vel52 ended by a signal " << -*code << " (see " << Dir << ")";
            return -1;
        }
        return *code;
    }
};
