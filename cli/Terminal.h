// The few things vel52-cli needs from the terminal and the process: whether a
// stream is a terminal and how wide it is, Ctrl-C, SIGTERM and SIGHUP caught as a
// request to stop,
// and one line of the user's answer read from standard input.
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
    // Blocking reads of standard input return early on a signal.
    static void CatchInterrupt();
    static void ReleaseInterrupt();
    static unsigned InterruptCount();
    // The first of them that came (SIGINT when none did): the exit status is 128 + it.
    static int InterruptSignal();

    // Reads one line from standard input (without its line end). False at the end
    // of input, on an error, or when Ctrl-C interrupts the wait.
    static bool ReadAnswer(std::string& line);
};
