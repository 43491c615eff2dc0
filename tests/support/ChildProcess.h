// A program run as a child process by a test or a benchmark: its arguments, its
// working directory and environment, where each of its standard streams goes
// (ours, /dev/null, a file, a pipe to us, a descriptor of ours, or a pseudo-terminal
// of its own), and its end. Every wait is bounded where the caller gives a bound,
// and a child still running when the object goes is killed and reaped, so a failed
// assertion never leaves a process behind.
//
//     ChildProcess simulator({SimPath, "--fast"}, ChildOptions().Out(ChildStream::Pipe()));
//     const std::string device = simulator.ReadLine(std::chrono::seconds(10));
//     ...
//     simulator.Stop();   // SIGTERM, then SIGKILL when it does not end in time
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where one standard stream of the child goes.
class ChildStream {
public:
    enum class Kind { Inherit, Null, File, Pipe, Descriptor, SameAsOutput };

    static ChildStream Inherit() { return ChildStream(Kind::Inherit); }
    static ChildStream Null() { return ChildStream(Kind::Null); }
    // Standard input reads the file; an output replaces it (mode 0600).
    static ChildStream File(std::string path) { return ChildStream(Kind::File, std::move(path)); }
    // A pipe whose other end the ChildProcess holds (Input(), Output(), Errors()).
    static ChildStream Pipe() { return ChildStream(Kind::Pipe); }
    // A descriptor of ours, which the child gets a copy of.
    static ChildStream Descriptor(int fd) { return ChildStream(Kind::Descriptor, {}, fd); }
    // Standard error only: wherever standard output goes.
    static ChildStream SameAsOutput() { return ChildStream(Kind::SameAsOutput); }

    Kind What() const { return kind_; }
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_; }

private:
    explicit ChildStream(Kind kind, std::string path = {}, int fd = -1) : kind_(kind), path_(std::move(path)), fd_(fd)
    {
    }
    Kind kind_;
    std::string path_;
    int fd_;
};

// How to start a child, set in a chain: ChildOptions().Out(ChildStream::Pipe()).
struct ChildOptions {
    std::string WorkingDirectory;                      // empty: ours
    std::optional<std::vector<std::string>> Variables; // NAME=VALUE, all of them; none: ours
    ChildStream InStream = ChildStream::Inherit();
    ChildStream OutStream = ChildStream::Inherit();
    ChildStream ErrStream = ChildStream::Inherit();
    bool Terminal = false;

    ChildOptions& Directory(std::string directory)
    {
        WorkingDirectory = std::move(directory);
        return *this;
    }
    ChildOptions& Environment(std::vector<std::string> variables)
    {
        Variables = std::move(variables);
        return *this;
    }
    ChildOptions& In(ChildStream stream)
    {
        InStream = std::move(stream);
        return *this;
    }
    ChildOptions& Out(ChildStream stream)
    {
        OutStream = std::move(stream);
        return *this;
    }
    ChildOptions& Err(ChildStream stream)
    {
        ErrStream = std::move(stream);
        return *this;
    }
    // All three streams on a pseudo-terminal of the child's own, which becomes its
    // controlling terminal (in a session of its own); ChildProcess::Terminal() is
    // the other side. The streams above are then not used.
    ChildOptions& OnTerminal()
    {
        Terminal = true;
        return *this;
    }
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts argv[0] (looked up in PATH when it holds no '/'). Started() tells
    // whether that worked, Error() why not.
    explicit ChildProcess(const std::vector<std::string>& argv, ChildOptions options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0 || status_.has_value(); }
    int Error() const { return error_; } // an errno, 0 when it started
    pid_t Pid() const { return pid_; }

    // Our ends of its pipes and of its terminal, -1 where there is none.
    int Input() const { return input_; }
    int Output() const { return output_; }
    int Errors() const { return errors_; }
    int Terminal() const { return terminal_; }
    // Writes all of `text` to its standard input (false when it stopped reading).
    bool Write(const std::string& text);
    void CloseInput();
    // One line of its standard output without the line end, read until the line
    // end, the end of the output or the limit.
    std::string ReadLine(std::chrono::milliseconds limit);
    // Its standard output (or the terminal) to the end, or until the limit.
    std::string ReadAll(std::chrono::milliseconds limit);
    // Its standard error (a pipe) to the end, or until the limit.
    std::string ReadErrors(std::chrono::milliseconds limit);

    bool Signal(int signal) const;
    // Whether it still runs (reaping it when it ended).
    bool Running();
    // Waits for its end: the exit code, or minus the signal that ended it; -1 for a
    // child that never started.
    int Wait();
    // The same, at most for `limit`: nothing when it still runs then.
    std::optional<int> WaitFor(std::chrono::milliseconds limit);
    // Asks it to end with `signal` and waits up to `limit`; then kills it. Its
    // status as Wait gives it.
    int Stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    void CloseOurEnds();
    static std::string ReadToEnd(int fd, std::chrono::milliseconds limit);
    void Start(const std::vector<std::string>& argv, const ChildOptions& options);

    pid_t pid_ = -1;
    int error_ = 0;
    std::optional<int> status_;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    int terminal_ = -1;
};

// Our environment without the variables `drop` names (a name ending in '_' drops
// every variable that begins with it: "VEL52_"), and `set` put in.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set,
                                         const std::vector<std::string>& drop = {});

// The full path of a program found on PATH, or nothing.
std::optional<std::string> FindOnPath(const std::string& program);
// Whether the program is on PATH.
inline bool OnPath(const std::string& program)
{
    return FindOnPath(program).has_value();
}

// Runs a program to its end, bounded by `limit` (killed after it): its exit code
// (as ChildProcess::Wait), -1 when it did not start or did not end in time.
int RunToEnd(const std::vector<std::string>& argv, ChildOptions options = {},
             std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace testsupport
