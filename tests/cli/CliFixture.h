// Running the built vel52-cli against vel52-sim: each test gets a directory of
// its own (the program's working directory, with TEMP inside it), the simulator
// started by "-P sim" in fast mode with a command log (or on a terminal of its
// own, for a run that opens a real device), standard input from /dev/null, and
// standard output and error caught.
#pragma once

#include "buffer/Buffer.h"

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
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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
        std::string pattern = (std::filesystem::temp_directory_path() / "vel52-cli-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::create_directory(dir + "/tmp");
        logPath = dir + "/sim.log";
    }
    void TearDown() override
    {
        if (ownSimulator > 0) {
            ::kill(ownSimulator, SIGTERM);
            Wait(ownSimulator);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // The environment of the program: ours without any VEL52_ or temporary
    // directory setting, then the simulator's and the test's own.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string variable = *entry;
            if (variable.rfind("VEL52_", 0) == 0 || variable.rfind("TEMP=", 0) == 0 || variable.rfind("TMPDIR=", 0) == 0)
                continue;
            variables.push_back(variable);
        }
        std::map<std::string, std::string> ours = env;
        ours.try_emplace("VEL52_SIM", SimPath);
        ours.try_emplace("VEL52_SIM_ARGS", std::string(fast ? "--fast " : "") + "--log " + logPath + " " + simArgs);
        ours.try_emplace("TEMP", dir + "/tmp");
        for (const auto& [name, value] : ours)
            variables.push_back(name + "=" + value);
        return variables;
    }

    // Starts the program; standard error (output) goes to `errFd` (`outFd`) when
    // given, else to a file.
    pid_t Start(const std::vector<std::string>& arguments, int errFd = -1, int outFd = -1)
    {
        std::vector<std::string> words{CliPath};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = Environment();
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        int inPipe[2] = {-1, -1};
        if (input && ::pipe2(inPipe, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (outFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, (dir + "/.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, (dir + "/.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, CliPath.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << std::strerror(rc);
        if (inPipe[0] >= 0) {
            ::close(inPipe[0]);
            std::signal(SIGPIPE, SIG_IGN); // a program that reads nothing closes early
            // Fed as a writer would: the program reads as the bytes come.
            for (size_t at = 0; rc == 0 && at < input->size();) {
                ssize_t n = ::write(inPipe[1], input->data() + at, input->size() - at);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
            ::close(inPipe[1]);
        }
        return rc == 0 ? pid : -1;
    }

    static int Wait(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    // Wait, for a run that may hang: killed once `bound` has passed (nullopt).
    static std::optional<int> WaitAtMost(pid_t pid, std::chrono::milliseconds bound)
    {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd entry{pidfd, POLLIN, 0};
        bool ended = pidfd >= 0 && ::poll(&entry, 1, static_cast<int>(bound.count())) > 0;
        if (pidfd >= 0)
            ::close(pidfd);
        if (!ended)
            ::kill(pid, SIGKILL);
        int status = Wait(pid);
        return ended ? std::optional<int>(status) : std::nullopt;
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
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        int rc = posix_spawn(&ownSimulator, SimPath.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string path;
        char c = 0;
        while (rc == 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            path += c;
        ::close(out[0]);
        return path;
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
    pid_t ownSimulator = -1;                // StartOwnSimulator's
};
