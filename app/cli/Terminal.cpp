// The terminal and the SIGINT flag of vel52-cli.
#include "app/cli/Terminal.h"

#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read by the main flow.
volatile std::sig_atomic_t interruptCount = 0;
struct sigaction previousAction {};
bool caught = false;

extern "C" void OnInterrupt(int)
{
    // Nothing but the count: the operations stop at their next look at it.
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
    // A shell starting us in the background ignores SIGINT for us: Ctrl-C at the
    // terminal is not meant for background jobs.
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a read of the user's answer ends at once
    sigaction(SIGINT, &action, &previousAction);
    caught = true;
}

void Terminal::ReleaseInterrupt()
{
    if (!caught)
        return;
    sigaction(SIGINT, &previousAction, nullptr);
    caught = false;
}

unsigned Terminal::InterruptCount() { return static_cast<unsigned>(interruptCount); }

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
