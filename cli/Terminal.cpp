// The terminal and the stop requests of vel52-cli.
#include "cli/Terminal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Written by the signal handler (and by the look at the outputs), read by the
// main flow and the threads of a gang: lock-free, so a handler may touch them.
std::atomic<unsigned> interruptCount{0};
std::atomic<int> firstSignal{0};
std::atomic<bool> outputClosed{false};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
// Ctrl-C, kill's default, and the terminal going away all ask the run to stop.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(StopSignals)]{};
bool caughtSignals[std::size(StopSignals)] = {};
struct sigaction previousPipeAction {};
std::atomic<bool> caught{false};

void Stop(int signal)
{
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    interruptCount.fetch_add(1);
}

extern "C" void OnInterrupt(int signal)
{
    // Nothing but the count: the operations stop at their next look at it.
    Stop(signal);
}

// The line asks for the count thousands of times a second while bytes come; a
// look at the outputs this often is as quick as a stop needs.
constexpr auto OutputLookInterval = std::chrono::milliseconds(20);
std::atomic<std::chrono::steady_clock::rep> nextOutputLook{0};

bool OutputLookDue()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (now < nextOutputLook.load())
        return false;
    nextOutputLook.store(now + std::chrono::steady_clock::duration(OutputLookInterval).count());
    return true;
}

// The writing end of a pipe whose reader has gone reports POLLERR: a write
// there fails with EPIPE. Seen once, it is one stop, as the signal would be.
void NoticeClosedOutput()
{
    if (!caught.load() || outputClosed.load() || !OutputLookDue())
        return;
    pollfd outputs[] = {{STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (::poll(outputs, std::size(outputs), 0) <= 0)
        return;
    for (const pollfd& output : outputs)
        if ((output.revents & POLLERR) && !outputClosed.exchange(true)) {
            Stop(SIGPIPE);
            return;
        }
}

} // namespace

bool Terminal::IsTerminal(std::FILE* stream)
{
    return stream && ::isatty(::fileno(stream)) == 1;
}

int Terminal::Width(std::FILE* stream)
{
    winsize size{};
    if (stream && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

void Terminal::CatchInterrupt()
{
    if (caught)
        return;
    for (size_t i = 0; i < std::size(StopSignals); ++i) {
        // A shell starting us in the background ignores SIGINT for us (Ctrl-C at
        // the terminal is not meant for background jobs), nohup ignores SIGHUP.
        struct sigaction current {};
        if (sigaction(StopSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a read of the user's answer ends at once
        caughtSignals[i] = sigaction(StopSignals[i], &action, &previousActions[i]) == 0;
    }
    // A write nobody reads fails with EPIPE instead of ending the process in the
    // middle of an exchange with the programmer, its port still locked.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipeAction);
    caught = true;
}

void Terminal::ReleaseInterrupt()
{
    if (!caught)
        return;
    for (size_t i = 0; i < std::size(StopSignals); ++i)
        if (caughtSignals[i])
            sigaction(StopSignals[i], &previousActions[i], nullptr);
    sigaction(SIGPIPE, &previousPipeAction, nullptr);
    caught = false;
}

unsigned Terminal::InterruptCount()
{
    NoticeClosedOutput();
    return interruptCount.load();
}

int Terminal::InterruptSignal()
{
    int signal = firstSignal.load();
    return signal != 0 ? signal : SIGINT;
}

std::string Terminal::InterruptName()
{
    switch (InterruptSignal()) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP (the terminal went away)";
    case SIGPIPE: return "SIGPIPE (the output's reader went away)";
    default: return "Ctrl-C (SIGINT)";
    }
}

bool Terminal::ReadAnswer(std::string& line)
{
    line.clear();
    unsigned before = InterruptCount();
    for (;;) {
        char c = 0;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) {
            if (c == '\n')
                return true;
            line.push_back(c);
            continue;
        }
        // EINTR from anything but a stop (there is nothing else we catch) goes on.
        if (n < 0 && errno == EINTR && InterruptCount() == before)
            continue;
        return false;
    }
}
