// The few things vel52-cli needs from the terminal and the process: whether a
// stream is a terminal and how wide it is, Ctrl-C, SIGTERM and SIGHUP caught as a
// request to stop, a reader of our output that went away (a closed pipe) taken
// as the same, and one line of the user's answer read from standard input.
#pragma once

#include <cstdio>
#include <string>

class Terminal {
public:
    static bool IsTerminal(std::FILE* stream);
    // Columns of the terminal behind the stream; 80 when it does not say.
    static int Width(std::FILE* stream);

    // From here on SIGINT, SIGTERM and SIGHUP only count: the operations see the count as an Esc
    // press and end in order (the closing exchange is sent, the port released).
    // Blocking reads of standard input return early on a signal. SIGPIPE is
    // ignored: a standard output or error whose reader is gone (`| head` has
    // seen enough) counts as a stop of its own, with SIGPIPE as its signal.
    static void CatchInterrupt();
    static void ReleaseInterrupt();
    // The stops so far. Looks at standard output and error first: the line
    // layer asks often while it waits, so a closed pipe ends the wait as soon
    // as a signal would.
    static unsigned InterruptCount();
    // The first of them that came (SIGINT when none did): the exit status is 128 + it.
    static int InterruptSignal();
    // How the run was stopped, for its last message ("Ctrl-C (SIGINT)").
    static std::string InterruptName();

    // Reads one line from standard input (without its line end). False at the end
    // of input, on an error, or when Ctrl-C interrupts the wait.
    static bool ReadAnswer(std::string& line);
};
