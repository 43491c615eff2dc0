// A programmer gone wrong on a pseudo-terminal, for the runs a stop must end
// whatever the line does: it answers the identification (OT, OS) as the
// programmer does, and from the first other command on it drips: one 'U' at
// once and then every 0.3 s (or as asked), never a line end, whatever else it is sent (a
// noisy or floating line, a wrong device). When the drip begins it calls the
// test's hook, so a signal or a closed pipe comes while a block is read.
#pragma once

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace clitest {

class DrippingPeer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto DripInterval = std::chrono::milliseconds(300);

    // `signature` is the reply to OS ("IS1E52FF": an AT89C52 at 12 V); `interval`
    // the time between two drops.
    DrippingPeer(std::function<void()> onDrip, std::string signature, std::chrono::milliseconds interval = DripInterval)
        : onDrip_(std::move(onDrip)), signature_(std::move(signature)), interval_(interval)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
            return;
        device_ = ::ptsname(master_);
        // Held open so that the program's closing its side is no hang-up here.
        slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DrippingPeer()
    {
        if (thread_.joinable()) {
            char stop = 0;
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {master_, slave_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    DrippingPeer(const DrippingPeer&) = delete;
    DrippingPeer& operator=(const DrippingPeer&) = delete;

    // The terminal the program opens ("/dev/pts/7"); empty when none could be made.
    const std::string& Device() const { return device_; }

    // The command lines received, in order, without their line ends.
    std::vector<std::string> Commands() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return commands_;
    }
    // When the drip began (and the hook was called).
    std::optional<Clock::time_point> DripStart() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return dripStart_;
    }

private:
    void Serve()
    {
        for (;;) {
            int timeout = -1;
            if (dripping_) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDrip_ - Clock::now()).count();
                timeout = static_cast<int>(left > 0 ? left : 0);
            }
            pollfd fds[2] = {{lineGone_ ? -1 : master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN)
                Receive();
            else if (fds[0].revents)
                lineGone_ = true;
            if (dripping_ && Clock::now() >= nextDrip_)
                Drip();
        }
    }

    void Receive()
    {
        char chunk[256];
        ssize_t n = ::read(master_, chunk, sizeof chunk);
        for (ssize_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c != '\r' && c != '\n') {
                if (partial_.size() < 1024)
                    partial_ += c;
                continue;
            }
            if (!partial_.empty())
                Answer(partial_);
            partial_.clear();
        }
    }

    void Answer(const std::string& command)
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            commands_.push_back(command);
        }
        if (dripping_)
            return;
        if (command.rfind("OT", 0) == 0)
            Send("IOVEL10\r\n");
        else if (command.rfind("OS", 0) == 0)
            Send(signature_ + "\r\n");
        else
            BeginDrip();
    }

    void BeginDrip()
    {
        dripping_ = true;
        Drip(); // the first byte of a reply that never ends is already in
        {
            std::lock_guard<std::mutex> hold(mutex_);
            dripStart_ = Clock::now();
        }
        if (onDrip_)
            onDrip_();
    }

    void Drip()
    {
        Send("U");
        nextDrip_ = Clock::now() + interval_;
    }

    // The line's buffer may be full once the program stopped reading: what does
    // not fit is lost, as on a real line.
    void Send(const std::string& text) { (void)!::write(master_, text.data(), text.size()); }

    std::function<void()> onDrip_;
    std::string signature_;
    std::chrono::milliseconds interval_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    std::string device_;
    std::thread thread_;
    // The serving thread's own.
    std::string partial_;
    bool dripping_ = false;
    bool lineGone_ = false;
    Clock::time_point nextDrip_{};
    // Shared with the test.
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::optional<Clock::time_point> dripStart_;
};

} // namespace clitest
