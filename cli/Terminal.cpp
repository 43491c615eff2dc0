// The terminal and the SIGINT flag of vel52-cli.
#include "cli/Terminal.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read by the main flow.
volatile std::sig_atomic_t interruptCount = 0;
volatile std::sig_atomic_t firstSignal = 0;
// Ctrl-C, kill's default, and the terminal going away all ask the run to stop.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(StopSignals)] {};
bool caughtSignals[std::size(StopSignals)] = {};
bool caught = false;

extern "C" void OnInterrupt(int signal)
{
    // Nothing but the count: the operations stop at their next look at it.
    if (firstSignal == 0)
        firstSignal = signal;
    interruptCount = interruptCount + 1;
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
    caught = true;
}

void Terminal::ReleaseInterrupt()
{
    if (!caught)
        return;
    for (size_t i = 0; i < std::size(StopSignals); ++i)
        if (caughtSignals[i])
            sigaction(StopSignals[i], &previousActions[i], nullptr);
    caught = false;
}

unsigned Terminal::InterruptCount() { return static_cast<unsigned>(interruptCount); }

int Terminal::InterruptSignal() { return firstSignal != 0 ? static_cast<int>(firstSignal) : SIGINT; }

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
        // EINTR from anything but Ctrl-C (there is nothing else we catch) goes on.
        if (n < 0 && errno == EINTR && InterruptCount() == before)
            continue;
        return false;
    }
}
