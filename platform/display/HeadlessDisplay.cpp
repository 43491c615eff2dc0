// The display without any window: only the wait matters here.
#include "platform/display/HeadlessDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

HeadlessDisplay::HeadlessDisplay()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (wakeRead_ >= 0)
        close(wakeRead_);
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
}

// The wake bytes carry no input of their own; the event driver holds what came.
void HeadlessDisplay::PumpInput()
{
    char buffer[64];
    while (wakeRead_ >= 0 && read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
}

void HeadlessDisplay::WaitInput(int timeoutMs)
{
    if (wakeRead_ < 0) {
        // Without a pipe the wait can only sleep to its deadline.
        if (timeoutMs > 0)
            poll(nullptr, 0, timeoutMs);
        return;
    }
    pollfd fd{wakeRead_, POLLIN, 0};
    int result = poll(&fd, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (result > 0)
        PumpInput();
}

// Only write(): this may run in a signal handler's thread or any other.
void HeadlessDisplay::Wake()
{
    if (wakeWrite_ < 0)
        return;
    char byte = 1;
    ssize_t written = write(wakeWrite_, &byte, 1);
    (void)written; // a full pipe already holds a wake
}
