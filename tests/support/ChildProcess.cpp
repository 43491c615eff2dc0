// Child processes of the tests and benchmarks: posix_spawn with the streams' file
// actions, pidfd for bounded waits.
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because poll takes a negative timeout as "wait for ever". A deadline already past
// thus still gives one check without waiting.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whether `fd` becomes readable before the deadline (also at its end or on an error).
bool Readable(int fd, Clock::time_point deadline)
{
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        // The time left is worked out anew on each turn, so signals that interrupt poll cannot
        // stretch the wait beyond the deadline.
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// Folds both kinds of ending into one number: exit code 3 stays 3, while a child ended by SIGKILL
// (9) gives -9.
int StatusCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Marking the descriptor as closed makes a second call harmless; otherwise it could close an
    // unrelated file that had been given the same number.
    fd = -1;
}

// The pipes and files a child's streams need, as file actions; our ends of the
// pipes by stream (0, 1, 2), until the ChildProcess takes them.
class StreamActions {
public:
    StreamActions() { posix_spawn_file_actions_init(&actions_); }
    // The child's ends go once it has its copies; ours too unless the
    // ChildProcess took them (a failed start).
    ~StreamActions()
    {
        posix_spawn_file_actions_destroy(&actions_);
        for (int& fd : theirs_)
            CloseFd(fd);
        for (int& fd : ours_)
            CloseFd(fd);
    }
    StreamActions(const StreamActions&) = delete;
    StreamActions& operator=(const StreamActions&) = delete;

    posix_spawn_file_actions_t* Actions() { return &actions_; }
    int Ours(int stream) const { return ours_[stream]; }
    // Gives up ownership without closing, so the destructor skips this end and the ChildProcess
    // alone closes it.
    void Disown(int stream) { ours_[stream] = -1; }

    bool Add(int stream, const ChildStream& where)
    {
        switch (where.What()) {
        case ChildStream::Kind::Inherit: return true;
        case ChildStream::Kind::Null: return AddOpen(stream, "/dev/null");
        case ChildStream::Kind::File: return AddOpen(stream, where.Path());
        case ChildStream::Kind::Descriptor: return posix_spawn_file_actions_adddup2(&actions_, where.Fd(), stream) == 0;
        // File actions run in the order they were added, so descriptor 1 already has its final
        // target here only if stream 1 was added before this one.
        case ChildStream::Kind::SameAsOutput: return posix_spawn_file_actions_adddup2(&actions_, 1, stream) == 0;
        case ChildStream::Kind::Pipe: return AddPipe(stream);
        }
        return false;
    }

    bool AddTerminal(const std::string& slave)
    {
        // The child is a session leader without a terminal: its first open of the
        // slave (without O_NOCTTY) makes that its controlling terminal.
        return posix_spawn_file_actions_addopen(&actions_, 0, slave.c_str(), O_RDWR, 0) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, 0, 1) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, 0, 2) == 0;
    }

private:
    bool AddOpen(int stream, const std::string& path)
    {
        // The child opens the file itself. Input needs an existing file; an output is created or
        // emptied first.
        const int flags = stream == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
        return posix_spawn_file_actions_addopen(&actions_, stream, path.c_str(), flags, 0600) == 0;
    }

    bool AddPipe(int stream)
    {
        int fds[2];
        // O_CLOEXEC keeps the pipe's original descriptors out of this child and of others started
        // later. The child keeps only the copy that dup2 puts on its stream; a stray write end
        // elsewhere would hold back the end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const bool childReads = stream == 0;
        // The direction depends on the stream: for input we hold the write end fds[1] and the
        // child reads fds[0]; for output and errors it is the other way round.
        ours_[stream] = childReads ? fds[1] : fds[0];
        theirs_[stream] = childReads ? fds[0] : fds[1]; // closed here once the child has its copy
        return posix_spawn_file_actions_adddup2(&actions_, theirs_[stream], stream) == 0;
    }

    posix_spawn_file_actions_t actions_;
    int ours_[3] = {-1, -1, -1};
    int theirs_[3] = {-1, -1, -1};
};

// A pseudo-terminal's master, and the slave's path in `slave`; -1 on failure.
int OpenTerminal(std::string& slave)
{
    // O_NOCTTY keeps the terminal from becoming our own controlling terminal, and O_CLOEXEC keeps
    // the master out of the child.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
        ::close(master);
        return -1;
    }
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
    slave = name;
    return master;
}

// Builds the null-terminated array that the spawn calls expect. The pointers lead into the given
// strings, which must stay alive and unchanged until the spawn returns. An empty list gives just
// the null, which is a valid empty environment.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ChildOptions options)
{
    Start(argv, options);
}

// Collects everything the child needs as file actions and attributes, spawns it, and takes over
// our pipe ends only on success. On failure error_ is set, pid_ stays -1, and the StreamActions
// destructor closes both ends of every pipe.
void ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options)
{
    if (argv.empty()) {
        error_ = EINVAL;
        return;
    }
    StreamActions streams;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    bool ready = true;
    std::string slave;
    // Added before the streams, so relative file paths of the streams are opened from the new
    // working directory.
    if (!options.WorkingDirectory.empty())
        ready = posix_spawn_file_actions_addchdir_np(streams.Actions(), options.WorkingDirectory.c_str()) == 0;
    if (options.Terminal) {
        terminal_ = OpenTerminal(slave);
        // The new session has to exist before the child opens the slave, since only a session
        // leader can gain a controlling terminal that way.
        ready = ready && terminal_ >= 0 && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0 &&
                streams.AddTerminal(slave);
    } else {
        // Output is added before errors, which SameAsOutput relies on. The chain stops at the
        // first stream that fails.
        ready = ready && streams.Add(0, options.InStream) && streams.Add(1, options.OutStream) &&
                streams.Add(2, options.ErrStream);
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment;
    if (options.Variables)
        environment = *options.Variables;
    std::vector<char*> argvPointers = Pointers(arguments);
    std::vector<char*> envPointers = Pointers(environment);
    // Variables that are set but empty give the child an empty environment; only unset ones pass
    // ours on.
    char** envp = options.Variables ? envPointers.data() : environ;
    const bool searchPath = argv[0].find('/') == std::string::npos;
    // The spawn functions return their error number directly, so it goes straight into error_.
    error_ = !ready ? (errno ? errno : EINVAL)
             : searchPath
                 ? posix_spawnp(&pid_, argv[0].c_str(), streams.Actions(), &attributes, argvPointers.data(), envp)
                 : posix_spawn(&pid_, argv[0].c_str(), streams.Actions(), &attributes, argvPointers.data(), envp);
    posix_spawnattr_destroy(&attributes);
    if (error_ != 0) {
        pid_ = -1;
        CloseFd(terminal_);
        return;
    }
    input_ = streams.Ours(0);
    output_ = streams.Ours(1);
    errors_ = streams.Ours(2);
    // From here the ChildProcess owns these ends. Without this the StreamActions destructor would
    // close them on return.
    for (int stream = 0; stream < 3; ++stream)
        streams.Disown(stream);
}

ChildProcess::~ChildProcess()
{
    // SIGKILL cannot be caught or ignored, so the Wait that follows is sure to end, and it reaps
    // the child so that no zombie stays.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    CloseOurEnds();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
{
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this == &other)
        return *this;
    // A child this object still owns is ended first, as its pid would be lost by the assignment.
    // The move constructor comes through here too, but with pid_ at -1 it skips this.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    CloseOurEnds();
    // The source is left with no pid and no descriptors, so its destructor neither kills the child
    // nor closes the ends moved here.
    pid_ = std::exchange(other.pid_, -1);
    error_ = std::exchange(other.error_, 0);
    status_ = std::exchange(other.status_, std::nullopt);
    input_ = std::exchange(other.input_, -1);
    output_ = std::exchange(other.output_, -1);
    errors_ = std::exchange(other.errors_, -1);
    terminal_ = std::exchange(other.terminal_, -1);
    return *this;
}

void ChildProcess::CloseOurEnds()
{
    CloseFd(input_);
    CloseFd(output_);
    CloseFd(errors_);
    CloseFd(terminal_);
}

bool ChildProcess::Write(const std::string& text)
{
    // The pipe is preferred, the terminal is used when there is none. With neither, fd is -1 and
    // the result is false, even for an empty text.
    const int fd = input_ >= 0 ? input_ : terminal_;
    // A child that reads nothing closes early: that is an answer, not our death.
    std::signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the text, so the loop goes on from where the last one stopped.
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return fd >= 0;
}

// For a child that reads its input to the end, this is what lets it see the end of file. A
// terminal stays open.
void ChildProcess::CloseInput()
{
    CloseFd(input_);
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds limit)
{
    const int fd = output_ >= 0 ? output_ : terminal_;
    // One deadline covers the whole line, not each character. When it passes, what has been read
    // so far is returned.
    const auto deadline = Clock::now() + limit;
    std::string line;
    char c = 0;
    while (fd >= 0 && Readable(fd, deadline)) {
        // Read byte by byte, so nothing after the line end is taken and a later ReadLine or
        // ReadAll finds the rest.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    // A terminal normally turns a line feed into carriage return and line feed, so "ok\r\n" comes
    // back as "ok".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string ChildProcess::ReadAll(std::chrono::milliseconds limit)
{
    return ReadToEnd(output_ >= 0 ? output_ : terminal_, limit);
}

std::string ChildProcess::ReadErrors(std::chrono::milliseconds limit)
{
    return ReadToEnd(errors_, limit);
}

std::string ChildProcess::ReadToEnd(int fd, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::string text;
    char chunk[4096];
    while (fd >= 0 && Readable(fd, deadline)) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the end (a terminal says EIO once the child is gone)
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

bool ChildProcess::Signal(int signal) const
{
    // The check on pid_ matters: kill with -1 would signal every process we may signal.
    return pid_ > 0 && ::kill(pid_, signal) == 0;
}

bool ChildProcess::Running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs, and its pid once it has ended and been
    // reaped.
    if (::waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    status_ = StatusCode(status);
    pid_ = -1;
    return false;
}

int ChildProcess::Wait()
{
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = StatusCode(status);
        // After reaping, the system may give the pid to another process, so it is forgotten here.
        // Later calls answer from status_.
        pid_ = -1;
    }
    return status_.value_or(-1);
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return status_.value_or(-1);
    // A pidfd becomes readable when the process ends, which lets poll do the bounded wait. It does
    // not reap the child; the Wait below does.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    const bool ended = pidfd < 0 || Readable(pidfd, Clock::now() + limit);
    if (pidfd >= 0)
        ::close(pidfd);
    if (!ended)
        return std::nullopt;
    return Wait();
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds limit)
{
    // WaitFor gives an optional, so an exit code of 0 still counts as ended here. The child is
    // then already reaped and Wait only returns the stored status.
    if (Signal(signal) && WaitFor(limit))
        return Wait();
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    return Wait();
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set,
                                         const std::vector<std::string>& drop)
{
    // A name in `set` counts as dropped too, so the old value does not stand beside the new one.
    // Dropping "VEL52_" removes VEL52_ADAPTER, while "PATH" removes only PATH itself.
    const auto dropped = [&](const std::string& name) {
        for (const std::string& d : drop)
            if (d == name || (!d.empty() && d.back() == '_' && name.rfind(d, 0) == 0))
                return true;
        return set.count(name) != 0;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!dropped(variable.substr(0, variable.find('='))))
            environment.push_back(variable);
    }
    // Added last and not checked against `drop`, so a variable can be dropped by prefix and still
    // be given a new value.
    for (const auto& [name, value] : set)
        environment.push_back(name + "=" + value);
    return environment;
}

std::optional<std::string> FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH means the current directory, hence the ".".
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

int RunToEnd(const std::vector<std::string>& argv, ChildOptions options, std::chrono::milliseconds limit)
{
    ChildProcess child(argv, std::move(options));
    if (!child.Started())
        return -1;
    if (!child.WaitFor(limit)) {
        // The child had its time, so it is killed at once; Stop also reaps it, and its status
        // gives way to -1.
        child.Stop(SIGKILL, limit);
        return -1;
    }
    // WaitFor has already reaped the child, so this returns the stored status without waiting.
    return child.Wait();
}

} // namespace testsupport
