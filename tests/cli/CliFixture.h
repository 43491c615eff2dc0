// Running the built vel52-cli against vel52-sim: each test gets a directory of
// its own (the program's working directory, with TEMP inside it), the simulator
// started by "-P sim" in fast mode with a command log (or on a terminal of its
// own, for a run that opens a real device), standard input from /dev/null, and
// standard output and error caught.
#pragma once

#include "buffer/Buffer.h"
#include "platform/ScratchDirectory.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// True when `part` occurs in `text`.
inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// srec_cat (from srecord), which the interoperability cases need.
inline bool HaveSrecCat()
{
    static const bool have = testsupport::FindOnPath("srec_cat").has_value();
    return have;
}

struct CliRun {
    int Status = -1; // the exit code; minus the signal that ended it
    std::string Out;
    std::string Err;
};

class CliTest : public ::testing::Test {
protected:
    static inline const std::string CliPath = VEL52_BINARY_DIR "/vel52-cli";
    static inline const std::string SimPath = VEL52_BINARY_DIR "/vel52-sim";

    void SetUp() override
    {
        scratch.emplace("vel52-cli-test");
        ASSERT_TRUE(scratch->Valid());
        dir = scratch->Path();
        std::filesystem::create_directory(dir + "/tmp");
        logPath = dir + "/sim.log";
    }
    void TearDown() override
    {
        ownSimulator.Stop();
        runs.clear(); // a run still going is killed
        scratch.reset();
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // The environment of the program: ours without any VEL52_ or temporary
    // directory setting, then the simulator's and the test's own.
    std::vector<std::string> Environment() const
    {
        std::map<std::string, std::string> ours = env;
        ours.try_emplace("VEL52_SIM", SimPath);
        ours.try_emplace("VEL52_SIM_ARGS", std::string(fast ? "--fast " : "") + "--log " + logPath + " " + simArgs);
        ours.try_emplace("TEMP", dir + "/tmp");
        return testsupport::EnvironmentWith(ours, {"VEL52_", "TEMP", "TMPDIR"});
    }

    // Starts the program; standard error (output) goes to `errFd` (`outFd`) when
    // given, else to a file. The run belongs to the test: its pid is the handle
    // for Wait and WaitAtMost, and a run still going at the end is killed.
    pid_t Start(const std::vector<std::string>& arguments, int errFd = -1, int outFd = -1)
    {
        using testsupport::ChildStream;
        std::vector<std::string> words{CliPath};
        words.insert(words.end(), arguments.begin(), arguments.end());
        testsupport::ChildOptions options;
        options.Directory(dir)
            .Environment(Environment())
            .In(input ? ChildStream::Pipe() : ChildStream::Null())
            .Out(outFd >= 0 ? ChildStream::Descriptor(outFd) : ChildStream::File(dir + "/.out"))
            .Err(errFd >= 0 ? ChildStream::Descriptor(errFd) : ChildStream::File(dir + "/.err"));
        testsupport::ChildProcess child(words, options);
        const pid_t pid = child.Pid();
        testsupport::ChildProcess& run = runs.emplace_back(pid, std::move(child)).second;
        EXPECT_TRUE(run.Started()) << std::strerror(run.Error());
        if (input && run.Started()) {
            run.Write(*input); // fed as a writer would: the program reads as the bytes come
            run.CloseInput();
        }
        return pid;
    }

    // The run of that pid: its exit code, or minus the signal that ended it.
    int Wait(pid_t pid)
    {
        testsupport::ChildProcess* run = RunOf(pid);
        return run ? run->Wait() : -1;
    }

    // Wait, for a run that may hang: killed once `bound` has passed (nullopt).
    std::optional<int> WaitAtMost(pid_t pid, std::chrono::milliseconds bound)
    {
        testsupport::ChildProcess* run = RunOf(pid);
        if (!run)
            return std::nullopt;
        std::optional<int> status = run->WaitFor(bound);
        if (!status)
            run->Stop(SIGKILL);
        return status;
    }

    // The simulator on a pseudo-terminal of its own, as a bench runs it beside
    // the program ("vel52-sim ARGS"): the terminal's path, which the program
    // opens (and locks) as it would a real port. Ended with the test.
    std::string StartOwnSimulator(const std::string& arguments)
    {
        std::vector<std::string> words{SimPath};
        std::istringstream split(arguments);
        for (std::string word; split >> word;)
            words.push_back(word);
        ownSimulator = testsupport::ChildProcess(
            words,
            testsupport::ChildOptions().In(testsupport::ChildStream::Null()).Out(testsupport::ChildStream::Pipe()));
        return ownSimulator.ReadLine(std::chrono::seconds(30));
    }

    // One line to the simulator's --control pipe, taken in once its log says so.
    void Control(const std::string& fifo, const std::string& line)
    {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << fifo;
        std::string text = line + "\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        const std::string taken = "(control: " + line + ")";
        for (int i = 0; i < 300; ++i) {
            std::vector<std::string> log = Log();
            if (std::find(log.begin(), log.end(), taken) != log.end())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the simulator did not take " << line;
    }

    // Runs vel52-cli and sends it `signal` once its progress has passed 10%: its
    // standard error, its exit status, and whether the signal went out.
    struct SignalledRun {
        std::string Err;
        int Status = -1;
        bool Signalled = false;
    };
    SignalledRun RunSignalledAtTenPercent(const std::vector<std::string>& arguments, int signal)
    {
        SignalledRun run;
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return run;
        pid_t pid = Start(arguments, pipeFds[1]);
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            return run;
        }
        for (;;) {
            char chunk[256];
            ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.Err.append(chunk, static_cast<size_t>(n));
            if (!run.Signalled && run.Err.find("\n10%\n") != std::string::npos) {
                ::kill(pid, signal);
                run.Signalled = true;
            }
        }
        ::close(pipeFds[0]);
        run.Status = Wait(pid);
        return run;
    }

    CliRun Run(const std::vector<std::string>& arguments)
    {
        CliRun run;
        pid_t pid = Start(arguments);
        if (pid < 0)
            return run;
        run.Status = Wait(pid);
        run.Out = ReadFile(dir + "/.out");
        run.Err = ReadFile(dir + "/.err");
        return run;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    static std::string Pattern(size_t size, unsigned seed = 1)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 13 + seed * 101) ^ (i >> 6));
        return bytes;
    }

    // The simulator's log: "COMMAND -> REPLY" a line; the commands alone.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(logPath));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        for (const std::string& line : Log())
            commands.push_back(line.substr(0, line.find(" -> ")));
        return commands;
    }
    int CountCommands(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& command : Commands())
            count += command.rfind(prefix, 0) == 0;
        return count;
    }

public:
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

protected:
    std::string dir;
    std::string logPath;
    std::string simArgs;                    // more options for the simulator
    bool fast = true;                       // the simulator's --fast
    std::optional<std::string> input;       // standard input through a pipe, else /dev/null
    std::map<std::string, std::string> env; // more environment
    testsupport::ChildProcess ownSimulator; // StartOwnSimulator's

private:
    testsupport::ChildProcess* RunOf(pid_t pid)
    {
        for (auto& [started, run] : runs)
            if (started == pid)
                return &run;
        return nullptr;
    }

    std::optional<ScratchDirectory> scratch; // dir

    // Start's runs by the pid they started with (a list: their places hold).
    std::list<std::pair<pid_t, testsupport::ChildProcess>> runs;
};
