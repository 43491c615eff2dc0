// Running another program in the foreground.
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// Starts a program with this process's environment and waits for it to end. The signal guard is in
// place before the spawn and undone on return, so neither key can end this process while it waits.
extern char** environ;

namespace {

// While the child runs, Ctrl-C and Ctrl-\ at the terminal are the child's: ignored
// here, back as they were afterwards.
class ForegroundSignals {
public:
    ForegroundSignals()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~ForegroundSignals()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    ForegroundSignals(const ForegroundSignals&) = delete;
    ForegroundSignals& operator=(const ForegroundSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

} // namespace

int RunForeground(const std::string& program)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    // Ignored signals stay ignored across exec; without this reset the child would not react to
    // Ctrl-C either.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    ForegroundSignals signals;
    pid_t child = 0;
    // The error number comes back as the result, not in errno. A name without a slash is searched
    // on PATH.
    const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error;
    int status = 0;
    // A signal handler may interrupt the wait; giving up then would leave the child running and
    // unreaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Zero says that the program was started and waited for, not that it succeeded.
    return 0;
}

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}
