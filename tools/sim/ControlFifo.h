// The simulator's control channel: a named pipe it creates (mode 0600, never over
// an existing name, so nothing planted there is followed) and removes at exit.
// Whoever may write to it may change the chip, so only our own user can.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ControlFifo {
public:
    ControlFifo() = default;
    ~ControlFifo();
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;

    // Creates and opens the pipe; false with the reason in error.
    bool Create(const std::string& path, std::string& error);
    // The descriptor to poll for input, -1 before Create.
    int Fd() const { return readFd_; }
    // The complete lines that have arrived (without their line ends).
    std::vector<std::string> ReadLines();

private:
    std::string path_;
    int readFd_ = -1;
    int keepOpenFd_ = -1; // our own writer: the pipe never reports end of file
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::string partial_;
};
