// Runs a program of the build as a process for the end-to-end tests: its own working
// directory and environment additions, standard output (and error) collected, the
// exit code, and a generous limit after which a hung process is killed (a safety
// net, never a timing assertion). With `terminal`, the process gets a
// pseudo-terminal as its standard input and output, as from a shell.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int ExitCode = -1;    // -1 when it did not end by itself
    std::string Output;   // standard output and standard error
    bool TimedOut = false;
};

struct ProcessOptions {
    std::string WorkingDirectory;
    std::vector<std::pair<std::string, std::string>> Environment; // set in the child
    std::vector<std::string> Unset;                                // removed in the child
    bool Terminal = false;
    int LimitMs = 60000;
    std::string Input; // written to a terminal's input once the process runs
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {})
{
    ProcessResult result;
    int readFd = -1;
    pid_t pid = -1;
    int pipeFds[2] = {-1, -1};
    if (options.Terminal) {
        pid = forkpty(&readFd, nullptr, nullptr, nullptr);
    } else {
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return result;
        pid = fork();
        readFd = pipeFds[0];
    }
    if (pid < 0)
        return result;
    if (pid == 0) {
        if (!options.Terminal) {
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            int devNull = open("/dev/null", O_RDONLY);
            if (devNull >= 0)
                dup2(devNull, STDIN_FILENO);
        }
        if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : options.Environment)
            setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : options.Unset)
            unsetenv(name.c_str());
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (options.Terminal && !options.Input.empty()) {
        ssize_t written = write(readFd, options.Input.data(), options.Input.size());
        (void)written;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.LimitMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.TimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{readFd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = read(readFd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the end of its output (a terminal reports EIO once the process is gone)
        result.Output.append(buffer, static_cast<size_t>(n));
    }
    close(readFd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!result.TimedOut && WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}
