// Terminal devices and the simulator's pseudo-terminal behind SerialDevice.
#include "platform/SerialDevice.h"

#include "platform/Clock.h"
#include "platform/SerialInfoCalls.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

std::string SystemText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

SerialOpenError ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return SerialOpenError::NoSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS: return SerialOpenError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK: return SerialOpenError::Busy;
    default: return SerialOpenError::Failed;
    }
}

speed_t SpeedFor(uint32_t baud, bool& ok)
{
    ok = true;
    switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: ok = false; return B19200;
    }
}

// Raw bytes both ways: no echo, no line editing, no CR/LF translation, no
// software or hardware flow control, modem lines ignored (CLOCAL).
bool ApplySettings(int fd, const SerialLineSettings& settings)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    switch (settings.DataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    if (settings.StopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (settings.Parity == 'E' || settings.Parity == 'O') {
        tio.c_cflag |= PARENB;
        if (settings.Parity == 'O')
            tio.c_cflag |= PARODD;
    }
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    bool known = false;
    speed_t speed = SpeedFor(settings.Baud, known);
    if (!known)
        return false;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void SetRawNow(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio);
    }
}

// The lock file convention of the serial programs on this system:
//
//   /run/lock/LCK..ttyUSB0    the holder's PID as ten characters, right-aligned,
//   /run/lock/LCK..pts_5      and a line end ("      4242\n")
//
// The name is that of the device node, whatever link led to it: its path below
// /dev with '_' for '/' (a node elsewhere goes by its last component). So a
// /dev/serial/by-id link meets the lock a terminal program took on ttyUSB0, and
// two links called alike in two folders lock their own devices, not each other.
//
// A lock with a live PID means the port is busy, also for root (TIOCEXCL does not
// stop root). A lock whose PID is gone is stale and taken over. A directory that
// is missing or closed to us gives no lock: flock and TIOCEXCL still hold.
class UucpLock {
public:
    enum class Result : uint8_t { Held, Busy, NoLock };

    UucpLock() = default;
    ~UucpLock() { Release(); }
    UucpLock(UucpLock&& other) noexcept : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}
    UucpLock& operator=(UucpLock&& other) noexcept
    {
        if (this != &other) {
            Release();
            path_ = std::move(other.path_);
            held_ = std::exchange(other.held_, false);
        }
        return *this;
    }

    static std::string Directory()
    {
        const char* dir = std::getenv("VEL52_LOCK_DIR");
        return dir && *dir ? dir : "/run/lock";
    }

    static std::string FileName(const std::string& devicePath)
    {
        std::string node = NodePath(devicePath);
        std::string name;
        if (node.rfind("/dev/", 0) == 0) {
            name = node.substr(5);
            std::replace(name.begin(), name.end(), '/', '_');
        } else {
            name = node.substr(node.rfind('/') + 1);
        }
        return "LCK.." + name;
    }

    // The lock file this lock took or found taken.
    const std::string& Path() const { return path_; }

    Result Take(const std::string& devicePath, pid_t& holder)
    {
        path_ = Directory() + "/" + FileName(devicePath);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                char text[16];
                int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
                bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
                ::close(fd);
                if (!written) {
                    ::unlink(path_.c_str());
                    break;
                }
                held_ = true;
                return Result::Held;
            }
            if (errno != EEXIST)
                break;
            holder = HolderOf(path_);
            if (holder > 0 && (::kill(holder, 0) == 0 || errno == EPERM))
                return Result::Busy;
            ::unlink(path_.c_str()); // stale: its program is gone
        }
        path_.clear();
        return Result::NoLock;
    }

    // Removes the lock when it is still ours.
    void Release()
    {
        if (held_ && HolderOf(path_) == ::getpid())
            ::unlink(path_.c_str());
        held_ = false;
    }

private:
    // The device node behind links and relative paths; the path itself when it
    // cannot be resolved (the open that follows says why).
    static std::string NodePath(const std::string& path)
    {
        std::unique_ptr<char, decltype(&std::free)> node(::realpath(path.c_str(), nullptr), &std::free);
        return node ? std::string(node.get()) : path;
    }

    static pid_t HolderOf(const std::string& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -1;
        char text[32] = {};
        ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            return -1;
        // Binary locks of old programs hold a 4-byte PID instead of text.
        if (n == 4 && !std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != ' ') {
            int32_t binary = 0;
            std::memcpy(&binary, text, 4);
            return binary;
        }
        return static_cast<pid_t>(std::strtol(text, nullptr, 10));
    }

    std::string path_;
    bool held_ = false;
};

// The driver's low-latency setting (ASYNC_LOW_LATENCY). Without it a USB adapter
// holds what it receives until its latency timer runs out (16 ms on FTDI chips),
// so every reply of the programmer waits that long and an 8 KB read takes a fifth
// longer than its characters need. The setting belongs to the port and outlives
// our descriptor, so the close takes back what the open changed, and only that:
// other flags someone set meanwhile stay. It is one of the flags an ordinary user
// of the port may change.
class LowLatencySetting {
public:
    enum class State : uint8_t { Absent, On, Refused };

    LowLatencySetting() = default;
    LowLatencySetting(const LowLatencySetting&) = delete;
    LowLatencySetting& operator=(const LowLatencySetting&) = delete;

    static constexpr int Flag = ASYNC_LOW_LATENCY;

    void Ask(int fd, SerialInfoCalls& driver)
    {
        serial_struct info{};
        if (driver.Get(fd, info) != 0) {
            state_ = State::Absent; // a pseudo-terminal, or a driver without it
            return;
        }
        state_ = State::On;
        if (info.flags & Flag)
            return;
        info.flags |= Flag;
        if (driver.Set(fd, info) != 0) {
            error_ = errno;
            state_ = State::Refused;
            return;
        }
        changedBy_ = &driver;
    }

    void Restore(int fd)
    {
        SerialInfoCalls* driver = std::exchange(changedBy_, nullptr);
        serial_struct info{};
        if (!driver || driver->Get(fd, info) != 0 || !(info.flags & Flag))
            return;
        info.flags &= ~Flag;
        driver->Set(fd, info);
    }

    bool On() const { return state_ == State::On; }

    std::string Text() const
    {
        switch (state_) {
        case State::On: return "low latency on";
        case State::Refused: return SystemText("low latency refused", error_);
        case State::Absent: break;
        }
        return "no low-latency setting";
    }

private:
    State state_ = State::Absent;
    int error_ = 0;
    SerialInfoCalls* changedBy_ = nullptr; // set while the flag is ours to take back
};

// A terminal device or a pty master. One class for both: they differ only in
// how they are opened and in the child process a simulator line owns.
class TtyDevice final : public SerialDevice {
public:
    TtyDevice(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~TtyDevice() override { Shut(); }

    void SetSavedSettings(const termios& saved)
    {
        saved_ = saved;
        haveSaved_ = true;
    }
    void SetChild(pid_t pid) { child_ = pid; }
    void SetTerminalLines(bool terminal) { terminal_ = terminal; }
    void SetLock(UucpLock lock) { lock_ = std::move(lock); }
    // Asks the driver for low latency; the answer in words, for the open detail.
    std::string AskLowLatency(SerialInfoCalls& driver)
    {
        lowLatency_.Ask(fd_, driver);
        return lowLatency_.Text();
    }

    size_t Read(uint8_t* data, size_t size) override
    {
        if (hungUp_ || size == 0)
            return 0;
        for (;;) {
            ssize_t n = ::read(fd_, data, size);
            if (n > 0)
                return static_cast<size_t>(n);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return 0;
            // 0 on a slave whose master went away, EIO on a master whose slave
            // closed, EIO on an unplugged adapter: the line is gone.
            hungUp_ = true;
            return 0;
        }
    }

    size_t Write(const uint8_t* data, size_t size) override
    {
        if (hungUp_)
            return size;
        for (;;) {
            ssize_t n = ::write(fd_, data, size);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            hungUp_ = true;
            return size;
        }
    }

    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override
    {
        Clock& clock = TheClock();
        for (;;) {
            if (hungUp_)
                return WaitResult::HungUp;
            uint64_t now = clock.NowMs();
            if (deadlineMs != NoDeadline && now >= deadlineMs)
                return WaitResult::Deadline;
            uint64_t remaining = deadlineMs == NoDeadline ? UINT64_MAX : deadlineMs - now;
            uint64_t slice = remaining;
            if (clock.IsVirtual())
                slice = std::min<uint64_t>(remaining, VirtualWaitGrace());
            int timeout = slice > INT_MAX ? -1 : static_cast<int>(slice);
            pollfd pfd{fd_, static_cast<short>(POLLIN | (wantRoom ? POLLOUT : 0)), 0};
            int rc = ::poll(&pfd, 1, timeout);
            if (rc < 0) {
                if (errno == EINTR)
                    continue;
                hungUp_ = true;
                return WaitResult::HungUp;
            }
            if (rc == 0) {
                if (clock.IsVirtual()) {
                    // Nothing came within the grace: the line is silent, so the
                    // rest of the wait passes in virtual time at once.
                    if (deadlineMs == NoDeadline)
                        continue;
                    clock.DelayMs(static_cast<uint32_t>(std::min<uint64_t>(remaining, UINT32_MAX)));
                    return WaitResult::Deadline;
                }
                continue; // the real clock decides whether the deadline has come
            }
            if (pfd.revents & POLLIN)
                return WaitResult::Ready;
            if (wantRoom && (pfd.revents & POLLOUT))
                return WaitResult::Ready;
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                hungUp_ = true;
                return WaitResult::HungUp;
            }
        }
    }

    bool HungUp() const override { return hungUp_; }

    bool Configure(const SerialLineSettings& settings) override
    {
        if (!ApplySettings(fd_, settings))
            return false;
        if (terminal_) {
            // Power for the programmer's line interface. A pty has no modem lines
            // and answers ENOTTY or EINVAL: nothing to raise there.
            int lines = TIOCM_DTR | TIOCM_RTS;
            ::ioctl(fd_, TIOCMBIS, &lines);
        }
        return true;
    }

    void DiscardInput() override
    {
        tcflush(fd_, TCIFLUSH);
        uint8_t scratch[512];
        while (Read(scratch, sizeof scratch) > 0) {
        }
    }

    std::string Name() const override { return name_; }
    bool LowLatency() const override { return lowLatency_.On(); }

private:
    void Shut()
    {
        if (fd_ >= 0) {
            if (terminal_) {
                int lines = TIOCM_DTR | TIOCM_RTS;
                ::ioctl(fd_, TIOCMBIC, &lines);
                ::ioctl(fd_, TIOCNXCL);
                if (haveSaved_)
                    tcsetattr(fd_, TCSANOW, &saved_);
                lowLatency_.Restore(fd_);
            }
            ::close(fd_); // releases the flock too
            fd_ = -1;
        }
        lock_.Release();
        if (child_ > 0)
            ReapChild();
    }

    // The simulator sees the hang-up and ends by itself; one that does not within
    // two seconds is killed, so closing a port never hangs the program.
    void ReapChild()
    {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
        bool exited = false;
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            int rc;
            do {
                rc = ::poll(&pfd, 1, 2000);
            } while (rc < 0 && errno == EINTR);
            exited = rc > 0;
            ::close(pidfd);
        }
        if (!exited)
            ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }

    int fd_;
    std::string name_;
    bool hungUp_ = false;
    bool terminal_ = false;
    bool haveSaved_ = false;
    termios saved_{};
    pid_t child_ = -1;
    UucpLock lock_;
    LowLatencySetting lowLatency_;
};

SerialOpenResult Failure(SerialOpenError error, std::string detail)
{
    SerialOpenResult result;
    result.Error = error;
    result.Detail = std::move(detail);
    return result;
}

} // namespace

SerialOpenResult SerialDevice::OpenTerminal(const std::string& path)
{
    return OpenTerminal(path, SerialInfoCalls::System());
}

SerialOpenResult SerialDevice::OpenTerminal(const std::string& path, SerialInfoCalls& driver)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return Failure(ErrorFromErrno(error), SystemText(path, error));
    }
    if (!::isatty(fd)) {
        ::close(fd);
        return Failure(SerialOpenError::NotATerminal, path + ": not a terminal device");
    }
    // TIOCEXCL keeps other programs out (root is exempt from it), the flock
    // keeps out every process that plays by the same rule, root included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        return Failure(error == EWOULDBLOCK ? SerialOpenError::Busy : ErrorFromErrno(error), SystemText(path, error));
    }
    UucpLock lock;
    pid_t holder = 0;
    if (lock.Take(path, holder) == UucpLock::Result::Busy) {
        ::close(fd);
        return Failure(SerialOpenError::Busy,
                       path + ": locked by process " + std::to_string(holder) + " (" + lock.Path() + ")");
    }
    ::ioctl(fd, TIOCEXCL);
    termios saved{};
    bool haveSaved = tcgetattr(fd, &saved) == 0;
    auto device = std::make_unique<TtyDevice>(fd, path);
    device->SetLock(std::move(lock));
    device->SetTerminalLines(true);
    if (haveSaved)
        device->SetSavedSettings(saved);
    std::string latency = device->AskLowLatency(driver);
    if (!device->Configure(SerialLineSettings{})) {
        int error = errno;
        return Failure(SerialOpenError::Failed, SystemText(path + ": cannot set 19200 8N1", error));
    }
    SerialOpenResult result;
    result.Device = std::move(device);
    result.Detail = path + ": " + latency;
    return result;
}

SerialOpenResult SerialDevice::StartSimulator(const std::string& program, const std::vector<std::string>& arguments)
{
    if (InProcess())
        return InProcess()(arguments);
    if (program.empty() || ::access(program.c_str(), X_OK) != 0)
        return Failure(SerialOpenError::SimulatorMissing, program + ": cannot be run");
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return Failure(SerialOpenError::Failed, SystemText("pseudo-terminal", errno));
    // Raw at once, or the first bytes the simulator sends are echoed back to it.
    SetRawNow(master);
    char slaveName[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        int error = errno;
        ::close(master);
        return Failure(SerialOpenError::Failed, SystemText("pseudo-terminal", error));
    }
    int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        int error = errno;
        ::close(master);
        return Failure(SerialOpenError::Failed, SystemText(slaveName, error));
    }
    SetRawNow(slave);

    std::vector<std::string> words{program, "--fd", "3"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 3); // dup2 clears close-on-exec
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A process group of its own: a Ctrl-C at the terminal is meant for us, and we
    // still need the simulator to answer the closing exchange after it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds the slave now; our copy would hide its hang-up from us.
    ::close(slave);
    if (rc != 0) {
        ::close(master);
        return Failure(SerialOpenError::SimulatorMissing, SystemText(program, rc));
    }
    auto device = std::make_unique<TtyDevice>(master, std::string("simulator on ") + slaveName);
    device->SetChild(pid);
    SerialOpenResult result;
    result.Device = std::move(device);
    return result;
}
